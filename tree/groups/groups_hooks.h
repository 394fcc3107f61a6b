// What the attribute model, the zones and the node sets need from the
// resources and from the key access, which are built above this library.
//
// Resources are recognised by their persistent class ids: a resource is a
// node of the class that the class-id factory knows under id 62 (TNodRess),
// once the resources register it; until then there is none. The properties
// that every resource declares keep their numbers (4 Group, 5 Equipment,
// 7 Class, 17 WZone), so they are read here as plain properties.
//
// The operations of the resources and of the key access are hooks that
// those layers fill in when they start; an empty hook means that the service
// is not there (no resources folder: the states are not refreshed and
// resource filters find nothing; no key access: no key is cancelled).
//
// One process-wide set, behind GroupsHooks(); tests reset it to {}.
#pragma once

#include <cstdint>
#include <functional>

#include "tree/users/rights_set.h"

class TNod;
class TNodClass;

inline constexpr int kAlarmStateCount = 6;

struct TGroupsHooks {
  // ---- Resources folder
  // The resources folder; nil when there is none.
  std::function<TNod*()> resources_folder;
  // For the alarm state s (0..5): the groups, and the equipment, that hold
  // at least one running resource in that state.
  std::function<void(int state, TAttribSet& groups, TAttribSet& equipment)> state_sets;

  // ---- One resource, for its zone
  // (its own alarm condition or its witness) and the resource is running.
  std::function<bool(TNod* resource)> zone_alarm_active;
  // Reads and clears the resource's latch of a new appearance.
  std::function<bool(TNod* resource)> take_zone_new_event;

  // ---- Key access
  // Cancels every key record bound to the zone.
  std::function<void(TNod* zone)> cancel_zone_keys;
};

TGroupsHooks& GroupsHooks();

// The resources folder through the hook; nil without one.
TNod* GroupsResourcesFolder();

// ---- Resources by class id -------------------------------------------------

// The registered class of a persistent class id; nil when the id is not
// registered (the factory would give TNod).
const TNodClass* RegisteredClassOf(int32_t class_id);
const TNodClass* ResourceClass();        // TNodRess
const TNodClass* ScriptResourceClass();  // TNodRessScript
const TNodClass* FunctionBlockClass();   // TNodFnct
const TNodClass* SiteClass();            // TNodRessIESite
bool IsResource(const TNod* node);

// Resource property numbers shared by every resource.
enum : int32_t {
  kRessPropGroup = 4,
  kRessPropEquipment = 5,
  kRessPropZone = 6,
  kRessPropClass = 7,
  kRessPropWZone = 17,
};

// The resource's group set (empty without the property).
void ResourceGroups(TNod* resource, TAttribSet& out);
// Class and equipment numbers; -1 without the property.
int16_t ResourceClassNumber(TNod* resource);
int16_t ResourceEquipment(TNod* resource);
// WZone: the witness acts on the resource's zone.
bool ResourceWatchesZone(TNod* resource);
