#include "alarms/core/alarms_core_subsystem.h"

#include "alarms/core/alarm_services.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_users", "tree_journal", "links_core", "web_gui",
                                       "web_pages"};

void Register() {
  RegisterNodClass(TNodFolderTelegestion::StaticClass());
  // Before any user is made: a diffusion entry declares its Agent property
  // only once the agent property class is known.
  RegisterAlarmServices();
}

void Start(TNodRoot* root) {
  (void)root;
  if (TNodFolderTelegestion* folder = TelegestionFolder()) folder->RegisterMenuEntry();
}

}  // namespace

constinit const TSubsystem kAlarmsCoreSubsystem{"alarms_core", kNeeds, &Register,
                                                &RegisterTelePages, &Start};
