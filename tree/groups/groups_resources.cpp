/*
 * Keeps one pointer to the resources' implementation, which it never frees, and reads single
 * resources through class ids and property numbers. Each reader has an answer for what is absent:
 * a nil folder or class, an empty set, -1 or false.
 */
#include "tree/groups/groups_resources.h"

#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/groups/groups_ids.h"

namespace {

TGroupsResources* g_resources = nullptr;

}  // namespace

void SetGroupsResources(TGroupsResources* resources) { g_resources = resources; }
TGroupsResources* GroupsResources() { return g_resources; }

TNod* GroupsResourcesFolder() {
  return g_resources != nullptr ? g_resources->ResourcesFolder() : nullptr;
}

const TNodClass* RegisteredClassOf(int32_t class_id) {
  // The id is checked first because the factory answers an unknown id with TNod, and IsResource
  // would then accept every node.
  return NodClassKnown(class_id) ? &NodClassByID(class_id) : nullptr;
}

const TNodClass* ResourceClass() { return RegisteredClassOf(kClassIdRess); }
const TNodClass* ScriptResourceClass() { return RegisteredClassOf(kClassIdRessScript); }
const TNodClass* FunctionBlockClass() { return RegisteredClassOf(kClassIdFnct); }
const TNodClass* SiteClass() { return RegisteredClassOf(kClassIdRessIESite); }

bool IsResource(const TNod* node) {
  const TNodClass* ress = ResourceClass();
  return node != nullptr && ress != nullptr && node->IsA(*ress);
}

void ResourceGroups(TNod* resource, TAttribSet& out) {
  // Cleared before any test, so a caller that reuses one set never sees the groups of the resource
  // before.
  AttribSetClear(out);
  if (resource == nullptr) return;
  if (auto* set = NodCast<TNodPropAttribSet>(resource->PropertyNode(kRessPropGroup))) {
    set->GetSet(out);
  }
}

namespace {

int16_t ShortProperty(TNod* resource, int32_t index) {
  TNod* property = resource != nullptr ? resource->PropertyNode(index) : nullptr;
  // The -1 stands both for an absent property and for a stored -1.
  return property != nullptr ? property->AsShort() : int16_t(-1);
}

}  // namespace

int16_t ResourceClassNumber(TNod* resource) { return ShortProperty(resource, kRessPropClass); }
int16_t ResourceEquipment(TNod* resource) { return ShortProperty(resource, kRessPropEquipment); }

bool ResourceWatchesZone(TNod* resource) {
  TNod* property = resource != nullptr ? resource->PropertyNode(kRessPropWZone) : nullptr;
  return property != nullptr && property->AsBoolean();
}
