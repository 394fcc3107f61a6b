#include "trends/graphs/trends_graphs_subsystem.h"

#include "trends/graphs/grapher_service.h"
#include "trends/graphs/graph_actor_services.h"
#include "trends/graphs/graph_folder.h"
#include "trends/graphs/graph_prep.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_ria", "resources_core", "trends_traces",
                                       "synoptics"};

void Register() {
  RegisterGrapherClasses();
  RegisterGraphPrepClasses();
  RegisterGraphFolderClasses();
  InstallGraphActorServices();
}

}  // namespace

constinit const TSubsystem kTrendsGraphsSubsystem{"trends_graphs", kNeeds, &Register};
