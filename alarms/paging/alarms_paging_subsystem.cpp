#include "alarms/paging/alarms_paging_subsystem.h"

#include "alarms/paging/espa_agent.h"
#include "alarms/paging/pager_agents.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_serial", "alarms_core", "alarms_phone"};

void Register() {
  RegisterEspaAgent();
  RegisterPagerAgents();
}

}  // namespace

constinit const TSubsystem kAlarmsPagingSubsystem{"alarms_paging", kNeeds, &Register};
