// TNodProcess: child 4 "brix" of the root, the one node under which the
// station's application lives. Its create action builds the application's
// folder skeleton, in this order: "Explore", "LINK" (the link chooser),
// "EKey", "JRNL", "GRAPH", "RIA", "RESS", "Set", "SYN", "Dashboard",
// "VOPExport", "VOPImport", "Telegestion", "LIB", "VEPServer", "VDCServer"
// and "GUI"; the folders then load their content from the structure file.
// It also carries six process-wide Boolean options, which the subsystems
// that the names speak of read.
//
// Each folder is made with the class registered for it (standard_classes.h),
// a plain folder until its subsystem provides one; "LIB" is always a plain
// folder and "LINK" is a TNodFolderLink.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node.h"
#include "tree/core/prop_table.h"

// Option property indexes.
enum : int32_t {
  kProcOptVumoNet = 1,
  kProcOptVNProtocol = 2,
  kProcOptVNTrsIILF = 3,
  kProcOptSIATransInUser = 4,
  kProcOptReverseLedDI = 26,
  kProcOptLockKeyBox = 38,
};

// Folder property indexes.
enum : int32_t {
  kProcFolderExplore = 5,
  kProcFolderLink = 6,
  kProcFolderEKey = 7,
  kProcFolderRIA = 13,
  kProcFolderJrnl = 14,
  kProcFolderGraph = 15,
  kProcFolderRess = 16,
  kProcFolderSet = 17,
  kProcFolderSyn = 18,
  kProcFolderDashboard = 19,
  kProcFolderVOPExport = 21,
  kProcFolderVOPImport = 22,
  kProcFolderTelegestion = 23,
  kProcFolderLib = 27,
  kProcFolderVEPServer = 32,
  kProcFolderVDCServer = 33,
  kProcFolderGUI = 40,
};

inline constexpr std::string_view kProcessNodeName = "brix";

// The link chooser: the page through which link editors let a user pick
// the node a link, an alias or a form field points at. A folder; its page
// comes with the web toolkit.
class TNodFolderLink : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderLink)

 protected:
  TNodFolderLink() = default;
};

class TNodProcess : public TNodFolder {
  BRIXY_NOD_CLASS(TNodProcess)

 public:
  // No value, class id 12, icon 4201, no label.
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int8_t ViewLevel() const override { return 1; }
  int8_t EditLevel() const override { return 3; }

  // Called during the create action, after "VDCServer" and before "GUI".
  virtual void CreateHook() {}

  // The option of that index (1, 2, 3, 4, 26 or 38); false for others.
  bool Option(int32_t index) const;
  // The folders "LIB", "JRNL" and "LINK" (looked up, so never stale).
  TNod* Library() const { return PropertyNode(kProcFolderLib); }
  TNod* Journal() const { return PropertyNode(kProcFolderJrnl); }
  TNod* LinkChooser() const { return PropertyNode(kProcFolderLink); }

 protected:
  TNodProcess() = default;

 private:
  // Position of the option in options_, -1 for other indexes.
  static int OptionSlot(int32_t index);
  void ClearReference();

  bool options_[6] = {};

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodProcess>& Props();
};

// The process node of the running tree, nil when there is none.
TNodProcess* ProcessNode();
