/*
 * Connects the resource classes to the rest of the tree: class registration, a groups service that
 * answers from the resource folder, and the journal's questions about a node. The folder singleton
 * is fetched and nodes are cast at the time of each call, so no pointer into the tree is kept
 * here. A node of another class or an absent folder gives an empty, zero or false answer.
 */
#include "resources/ress_registry.h"

#include "resources/ress_actor.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/groups/groups_resources.h"
#include "tree/system/standard_classes.h"

namespace {

// The groups reach the resources through the folder singleton, while there
// is one.
class TRessGroupsResources : public TGroupsResources {
 public:
  TNod* ResourcesFolder() override { return TNodFolderRessource::Instance(); }
  void StateSets(int state, TAttribSet& groups, TAttribSet& equipment) override {
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    // Both sets are written on either path, so the caller never reads what they held before the
    // call.
    if (folder == nullptr || state < 0 || state >= kRessStateCount) {
      AttribSetClear(groups);
      AttribSetClear(equipment);
      return;
    }
    groups = folder->GroupsByState(state);
    equipment = folder->EquipmentsByState(state);
  }
};

}  // namespace

void RegisterResourceGroupsService() {
  // The service is registered by address, so it must outlive this call; it has no state, and
  // registering it again hands over the same object.
  static TRessGroupsResources resources;
  SetGroupsResources(&resources);
}

void RegisterResourcesCoreClasses() {
  RegisterNodClass(TNodRess::StaticClass());
  RegisterNodClass(TNodRessFolder::StaticClass());
  RegisterStandardNodeClass(TNodFolderRessource::StaticClass());
  RegisterResourceGroupsService();
  // Synoptic actors bound to a node in a resource reach it through these.
  RegisterResourceActorService();
}

bool TRessJrnlLinks::LastAppearanceId(TNod* node, int32_t& id) {
  auto* resource = NodCast<TNodRess>(node);
  // An id of 0 alone is ambiguous; the return value tells whether the node was a resource at all.
  id = resource != nullptr ? resource->LastAppearanceEventId() : 0;
  return resource != nullptr;
}

void TRessJrnlLinks::SetLastAppearanceId(TNod* node, int32_t id) {
  if (auto* resource = NodCast<TNodRess>(node)) resource->SetLastAppearanceEventId(id);
}

TNod* TRessJrnlLinks::RemoteSiteOf(TNod* node) {
  const TNodClass* site = RegisteredClassOf(kClassIdRessIESiteBase);
  if (node == nullptr || site == nullptr) return nullptr;
  // A node that is itself a site is its own answer; its ancestors are searched only otherwise.
  return node->IsA(*site) ? node : node->AncestorOfClass(*site);
}

std::string TRessJrnlLinks::SiteLabel(TNod* site) {
  return site != nullptr ? site->GetCaption() : std::string();
}

bool TRessJrnlLinks::HasRemoteSites() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  return folder != nullptr && folder->HasSites();
}
