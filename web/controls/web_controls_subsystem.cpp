#include "web/controls/web_controls_subsystem.h"

#include "web/controls/actor_controls.h"
#include "web/controls/grid_pref.h"
#include "web/controls/node_explorer.h"
#include "web/server/http_dispatch.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_server"};

void Register() {
  RegisterWebControlsClasses();
  // Node-bound actors get the standard controls from every node.
  InstallDefaultActorControl();
}

void RegisterPages() {
  // "?Explore" requests show the node explorer.
  SetHttpExplorePage(&ExploreNod);
}

}  // namespace

constinit const TSubsystem kWebControlsSubsystem{"web_controls", kNeeds, &Register, &RegisterPages};
