// What the attribute model, the zones and the node sets see of the
// resources, which are built above this library.
//
// Resources are recognised by their persistent class ids: a resource is a
// node of the class that the class-id factory knows under id 62 (TNodRess),
// once the resources register it; until then there is none. The properties
// that every resource declares keep their numbers (4 Group, 5 Equipment,
// 7 Class, 17 WZone), so they are read here as plain properties.
//
// TGroupsResources. The resources register one implementation at start
// (SetGroupsResources); GroupsResources() is nil while none is registered,
// and the groups then behave as a station without resources: the states are
// not refreshed and resource filters find nothing.
// - ResourcesFolder: the resources folder; nil when there is none;
// - StateSets: for the alarm state (0..kAlarmStateCount-1), the groups and
//   the equipment that hold at least one running resource in that state
//   (both empty for a state out of range or without a folder).
// A resource's own part in its zone is TZoneResource (zone_resource.h).
#pragma once

#include <cstdint>

#include "tree/users/rights_set.h"

class TNod;
class TNodClass;

inline constexpr int kAlarmStateCount = 6;

class TGroupsResources {
 public:
  virtual ~TGroupsResources() = default;
  virtual TNod* ResourcesFolder() = 0;
  virtual void StateSets(int state, TAttribSet& groups, TAttribSet& equipment) = 0;
};

void SetGroupsResources(TGroupsResources* resources);
TGroupsResources* GroupsResources();

// The resources folder; nil without resources.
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
