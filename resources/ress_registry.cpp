#include "resources/ress_registry.h"

#include "resources/ress_actor.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_hooks.h"
#include "tree/core/class_registry.h"
#include "tree/groups/groups_hooks.h"
#include "tree/system/standard_classes.h"

TRessHooks& RessHooks() {
  static TRessHooks hooks;
  return hooks;
}

void InstallResourceGroupsHooks() {
  TGroupsHooks& hooks = GroupsHooks();
  hooks.resources_folder = []() -> TNod* { return TNodFolderRessource::Instance(); };
  hooks.state_sets = [](int state, TAttribSet& groups, TAttribSet& equipment) {
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (folder == nullptr || state < 0 || state >= kRessStateCount) {
      AttribSetClear(groups);
      AttribSetClear(equipment);
      return;
    }
    groups = folder->GroupsByState(state);
    equipment = folder->EquipmentsByState(state);
  };
  hooks.zone_alarm_active = [](TNod* node) {
    auto* resource = NodCast<TNodRess>(node);
    return resource != nullptr && resource->ZoneAlarmActive();
  };
  hooks.take_zone_new_event = [](TNod* node) {
    auto* resource = NodCast<TNodRess>(node);
    return resource != nullptr && resource->TakeZoneNewEvent();
  };
}

void RegisterResourcesCoreClasses() {
  RegisterNodClass(TNodRess::StaticClass());
  RegisterNodClass(TNodRessFolder::StaticClass());
  RegisterStandardNodeClass(TNodFolderRessource::StaticClass());
  InstallResourceGroupsHooks();
  // Synoptic actors bound to a node in a resource reach it through these.
  InstallResourceActorHooks();
}

bool TRessJrnlLinks::LastAppearanceId(TNod* node, int32_t& id) {
  auto* resource = NodCast<TNodRess>(node);
  id = resource != nullptr ? resource->LastAppearanceEventId() : 0;
  return resource != nullptr;
}

void TRessJrnlLinks::SetLastAppearanceId(TNod* node, int32_t id) {
  if (auto* resource = NodCast<TNodRess>(node)) resource->SetLastAppearanceEventId(id);
}

bool TRessJrnlLinks::HasRemoteSites() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  return folder != nullptr && folder->HasSites();
}
