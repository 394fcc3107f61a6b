/*
 * Builds the application's folder skeleton under one node and serves that node's six options. The
 * create action publishes the node in g_process, declares the options, then the folders of the
 * table, and runs the hook before the last folder; stop or release withdraws the pointer. Property
 * reads and writes try the option table first and fall back to TNodFolder. The row number in that
 * table doubles as the slot in options_, so the two must stay in step.
 */
#include "tree/system/process_node.h"

#include "tree/core/node_props.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_ids.h"
#include "tree/values/typed_props.h"

namespace {

// Refers to the node without owning it.
TNodProcess* g_process = nullptr;


// A standard folder: a name (or a text id naming it), its class name and
// class id for the registry, and its flag byte.
struct TFolderDecl {
  int32_t Index;
  // Used only when Text is 0.
  std::string_view Name;
  uint32_t Text;
  // Empty means that the registry is not asked.
  std::string_view ClassName;
  // 0 leaves the class name as the only way to find a registered class.
  int32_t ClassId;
  uint8_t Flags;
};
// The row order is the order in which the children are declared.
constexpr TFolderDecl kFoldersBeforeHook[] = {
    {kProcFolderExplore, "Explore", 0, "TNodFolderExplore", 546, kPropFlagsStored},
    {kProcFolderLink, "LINK", 0, "", 0, kPropFlagsHidden},
    {kProcFolderEKey, "EKey", 0, "TNodEKeyFolder", 14, kPropFlagsStored},
    {kProcFolderJrnl, "JRNL", 0, "TNodJrnlRAM", 0, kPropFlagsStored},
    {kProcFolderGraph, "GRAPH", 0, "TNodGraphFolder", 0, kPropFlagsHidden},
    {kProcFolderRIA, "", kTextFolderRIA, "TNodRIAServer", 0, kPropFlagsStored},
    {kProcFolderRess, "RESS", 0, "TNodFolderRessource", 0, kPropFlagsStored},
    {kProcFolderSet, "", kTextFolderSet, "TNodFolderSet", 0, kPropFlagsStored},
    {kProcFolderSyn, "SYN", 0, "TNodFolderSynoptique", 0, kPropFlagsStored},
    {kProcFolderDashboard, "Dashboard", 0, "TNodDashboard", 699, kPropFlagsStored},
    {kProcFolderVOPExport, "VOPExport", 0, "TNodVOPExport", 426, kPropFlagsStored},
    {kProcFolderVOPImport, "VOPImport", 0, "TNodVOPImport", 427, kPropFlagsStored},
    {kProcFolderTelegestion, "Telegestion", 0, "TNodFolderTelegestion", 112, kPropFlagsStored},
    {kProcFolderLib, "LIB", 0, "", 0, kPropFlagsStored},
    {kProcFolderVEPServer, "VEPServer", 0, "TNodVDC_VEPFrontal", 0, kPropFlagsStored},
    {kProcFolderVDCServer, "VDCServer", 0, "TNodVDC_Server", 0, kPropFlagsStored},
};
// Kept out of the table so that CreateHook can run before it.
constexpr TFolderDecl kFolderGUI = {kProcFolderGUI, "GUI", 0, "TNodGUI", 0, kPropFlagsStored};

const TNodClass& FolderClass(const TFolderDecl& decl) {
  // Tested first because the link row has an empty class name too and would otherwise become a
  // plain folder.
  if (decl.Index == kProcFolderLink) return TNodFolderLink::StaticClass();
  if (decl.ClassName.empty()) return TNodFolder::StaticClass();
  return StandardNodeClass(decl.ClassName, decl.ClassId);
}

TNod* DeclareFolder(TNod* owner, const TFolderDecl& decl) {
  const TNodClass& cls = FolderClass(decl);
  if (decl.Text != 0) return owner->DeclareProperty(decl.Index, cls, decl.Flags, decl.Text);
  return owner->DeclareNamedChild(decl.Index, cls, decl.Flags, decl.Name);
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderLink, TNodFolder)
BRIXY_NOD_CLASS_DEFINE(TNodProcess, TNodFolder)

void TNodProcess::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, kClassIdProcess); }

TNodProcess* ProcessNode() { return g_process; }

// The options in their order of declaration; row n serves options_[n].
const TPropTable<TNodProcess>& TNodProcess::Props() {
  using P = TProps<TNodProcess>;
  using T = TNodProcess;
  using namespace virtual_prop_classes;
  // The rows are not sorted by index: 38 stands before 26. A new row goes with the options_
  // element of the same number.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kProcOptVumoNet, kVBool, kPropFlagsStored, kTextOptVumoNet},
              [](T& n) -> bool& { return n.options_[0]; }),
      P::Bool({kProcOptVNProtocol, kVBool, kPropFlagsStored, kTextOptVNProtocol},
              [](T& n) -> bool& { return n.options_[1]; }),
      P::Bool({kProcOptVNTrsIILF, kVBool, kPropFlagsStored, kTextOptVNTrsIILF},
              [](T& n) -> bool& { return n.options_[2]; }),
      P::Bool({kProcOptSIATransInUser, kVBool, kPropFlagsStored, kTextOptSIATransInUser},
              [](T& n) -> bool& { return n.options_[3]; }),
      P::Bool({kProcOptLockKeyBox, kVBool, kPropFlagsStored, kTextOptLockKeyBox},
              [](T& n) -> bool& { return n.options_[4]; }),
      P::Bool({kProcOptReverseLedDI, kVBool, kPropFlagsStored, kTextOptReverseLedDI},
              [](T& n) -> bool& { return n.options_[5]; }),
  };
  // Catches a row or an array element added alone, but not a row bound to the wrong element.
  static_assert(std::size(kRows) == sizeof(T::options_) / sizeof(bool));
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// Searches the rows, so index 38 gives slot 4 and 26 gives slot 5, while 5, a folder index, gives
// -1.
int TNodProcess::OptionSlot(int32_t index) {
  const auto rows = Props().Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Decl.Index == index) return int(i);
  }
  return -1;
}

bool TNodProcess::Option(int32_t index) const {
  const int slot = OptionSlot(index);
  // The slot is tested first, so -1 never reaches the array.
  return slot >= 0 && options_[slot];
}

void TNodProcess::ClearReference() {
  // If another node has been published since, its pointer stays.
  if (g_process == this) g_process = nullptr;
}

void TNodProcess::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate: {
      // Published before any child is declared, so that code run during the steps below can
      // already find the node through ProcessNode.
      g_process = this;
      for (bool& option : options_) option = false;
      Props().Declare(*this);
      for (const TFolderDecl& decl : kFoldersBeforeHook) DeclareFolder(this, decl);
      // Virtual, so a derived class adds its own children here.
      CreateHook();
      DeclareFolder(this, kFolderGUI);
      break;
    }
    // Both actions may reach the same node; the second finds the pointer already withdrawn and
    // does nothing.
    case kActStop:
    case kActRelease:
      ClearReference();
      break;
    default:
      break;
  }
}

bool TNodProcess::GetProperty(int32_t index, TVODRecord& rec) {
  // An index served by the table ends here even when the result is false; the base is asked only
  // when no row serves it.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFolder::GetProperty(index, rec);
}

bool TNodProcess::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFolder::SetProperty(index, rec);
}
