#include "trends/dashboards/trends_dashboards_subsystem.h"

#include "tree/core/class_registry.h"
#include "trends/dashboards/dashboard_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "web_gui"};

// The process node makes its "Dashboard" child by class id 699.
void Register() { RegisterNodClass(TNodDashboard::StaticClass()); }

}  // namespace

constinit const TSubsystem kTrendsDashboardsSubsystem{"trends_dashboards", kNeeds, &Register};
