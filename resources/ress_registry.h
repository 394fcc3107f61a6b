// Registration of the resource core with the class-id factory, the tree's
// standard classes, the attribute groups and the journal.
#pragma once

#include <cstdint>
#include <string>

#include "tree/journal/jrnl_links.h"

// Enters TNodRess (62) and TNodRessFolder (651) under their class ids, makes
// TNodFolderRessource the class of the process node's "RESS" folder, and
// registers the groups' resources service (RegisterResourceGroupsService)
// and the synoptic actor controls' service (RegisterResourceActorService).
// The station assembly and the tests call it before the tree is built;
// calling it again changes nothing.
void RegisterResourcesCoreClasses();

// The groups' resources service (TGroupsResources): the resource folder and
// its per-state sets. A resource's zone part is TNodRess's TZoneResource.
void RegisterResourceGroupsService();

// What the journal asks of the resources: a resource's last appearance id,
// whether the folder holds remote sites and which site a node belongs to. The station assembly installs
// these links (or derives its own from them) with SetJrnlLinks.
class TRessJrnlLinks : public TJrnlLinks {
 public:
  bool LastAppearanceId(TNod* node, int32_t& id) override;
  void SetLastAppearanceId(TNod* node, int32_t id) override;
  bool HasRemoteSites() override;
  // The remote site (class 544 and its kinds) at or above the node.
  TNod* RemoteSiteOf(TNod* node) override;
  std::string SiteLabel(TNod* site) override;
};
