// THTMLPublicVarTree: the tree of selectable nodes of the explorer window.
// Its branches are chosen by 32 branch flags (the "SET" value every picker
// hands to the explorer); a selectable item has the node's full path as
// key, a container an empty key. Generic branches offer only published
// nodes (flag 0x40).
#pragma once

#include <cstdint>

#include "web/toolkit/html_tree.h"

class TNod;
class TGridActorContext;

enum : uint32_t {
  kPVTResources = 0x1,
  kPVTResourceFolders = 0x2,
  kPVTPins = 0x4,
  kPVTTraces = 0x8,
  kPVTKinds = 0x10,
  kPVTHistories = 0x20,
  kPVTGroups = 0x40,
  kPVTClasses = 0x80,
  kPVTEquipment = 0x100,
  kPVTZones = 0x200,
  kPVTUsers = 0x400,
  kPVTSynoptics = 0x800,
  kPVTSystem = 0x1000,
  kPVTNetwork = 0x2000,
  kPVTSets = 0x4000,
  kPVTOthers = 0x8000,
  kPVTClassTree = 0x10000,
  kPVTCustomGraph = 0x20000,
  kPVTSmartview = 0x80000,
  // The variable explorer, and the same with traces.
  kPVTVariables = 0xEFFC7,
  kPVTVariablesTraces = 0xEFFCF,
};

class THTMLPublicVarTree : public THTMLTree {
 public:
  // class_id 0: every resource class.
  THTMLPublicVarTree(THTMLBuffer* page, TNod* node, int32_t class_id, uint32_t flags,
                     TGridActorContext* context);

 private:
  void AddResourceBranch(int32_t class_id, uint32_t flags);
  void AddRessChain(TTreeItem* parent, TNod* first, const TNodClass& cls, uint32_t flags);
  void ScanChildren(TTreeItem* item, TNod* node, const TNodClass& cls, uint32_t flags);
  void AddHistories();
  void AddChildrenBranch(uint32_t caption, TNod* folder, const TNod* skip1, const TNod* skip2,
                         const TNod* skip3);
  void AddMemberFolder(TNod* folder, const TNodClass& member);
  void AddClassTree();
};
