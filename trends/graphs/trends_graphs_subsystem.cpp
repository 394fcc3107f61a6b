#include "trends/graphs/trends_graphs_subsystem.h"

#include "trends/graphs/grapher_service.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_ria", "resources_core", "trends_traces"};

}  // namespace

constinit const TSubsystem kTrendsGraphsSubsystem{"trends_graphs", kNeeds,
                                                  &RegisterGrapherClasses};
