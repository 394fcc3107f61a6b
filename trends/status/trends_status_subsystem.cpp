#include "trends/status/trends_status_subsystem.h"

#include "resources/ress_folder.h"
#include "resources/ress_plugin_classes.h"
#include "trends/status/status_actors.h"
#include "trends/status/status_page.h"
#include "trends/status/status_pref.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_grid", "synoptics", "trends_explorer"};

void Register() {
  RegisterRessClass(TRessClassSlot::StatusGridPrefs, TNodPropGridPrefGRS::StaticClass());
  // The status actors; the folder's other widgets go on to the resource list.
  SetRessFolderActorControl(&GRSActorRequest);
}

}  // namespace

constinit const TSubsystem kTrendsStatusSubsystem{"trends_status", kNeeds, &Register,
                                                  &RegisterStatusPages};
