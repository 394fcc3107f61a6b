#include "web/controls/web_controls_subsystem.h"

#include "web/controls/actor_controls.h"
#include "web/controls/grid_pref.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_toolkit"};

void Register() {
  RegisterWebControlsClasses();
  // Node-bound actors get the standard controls from every node.
  InstallDefaultActorControl();
}

}  // namespace

constinit const TSubsystem kWebControlsSubsystem{"web_controls", kNeeds, &Register};
