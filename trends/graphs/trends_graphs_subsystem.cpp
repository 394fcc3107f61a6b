/*
 * Bundles the registration of the grapher, preparation and folder classes with the installation of
 * the graph actor services and curve graphs, and names the subsystems it needs.
 */
#include "trends/graphs/trends_graphs_subsystem.h"

#include "trends/graphs/grapher_service.h"
#include "trends/graphs/graph_actor_services.h"
#include "trends/graphs/graph_folder.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/ress_curve_graph.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_ria", "resources_core", "resources_pages",
                                       "trends_traces", "synoptics"};

void Register() {
  RegisterGrapherClasses();
  RegisterGraphPrepClasses();
  RegisterGraphFolderClasses();
  InstallGraphActorServices();
  InstallRessCurveGraphs();
}

}  // namespace

// Constant initialization makes the descriptor complete before any dynamic initializer runs.
constinit const TSubsystem kTrendsGraphsSubsystem{"trends_graphs", kNeeds, &Register};
