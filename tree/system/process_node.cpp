#include "tree/system/process_node.h"

#include "tree/system/standard_classes.h"
#include "tree/system/system_ids.h"
#include "tree/values/typed_props.h"

namespace {

TNodProcess* g_process = nullptr;

constexpr uint8_t kFlagsStored = 183;
constexpr uint8_t kFlagsHidden = 135;

// Options in their order of declaration, with the slot each takes.
struct TOptionDecl {
  int32_t Index;
  uint32_t Text;
};
constexpr TOptionDecl kOptions[] = {
    {kProcOptVumoNet, kTextOptVumoNet},       {kProcOptVNProtocol, kTextOptVNProtocol},
    {kProcOptVNTrsIILF, kTextOptVNTrsIILF},   {kProcOptSIATransInUser, kTextOptSIATransInUser},
    {kProcOptLockKeyBox, kTextOptLockKeyBox}, {kProcOptReverseLedDI, kTextOptReverseLedDI},
};

// A standard folder: a name (or a text id naming it), its class name and
// class id for the registry, and its flag byte.
struct TFolderDecl {
  int32_t Index;
  std::string_view Name;
  uint32_t Text;
  std::string_view ClassName;
  int32_t ClassId;
  uint8_t Flags;
};
constexpr TFolderDecl kFoldersBeforeHook[] = {
    {kProcFolderExplore, "Explore", 0, "TNodFolderExplore", 546, kFlagsStored},
    {kProcFolderLink, "LINK", 0, "", 0, kFlagsHidden},
    {kProcFolderEKey, "EKey", 0, "TNodEKeyFolder", 14, kFlagsStored},
    {kProcFolderJrnl, "JRNL", 0, "TNodJrnlRAM", 0, kFlagsStored},
    {kProcFolderGraph, "GRAPH", 0, "TNodGraphFolder", 0, kFlagsHidden},
    {kProcFolderRIA, "", kTextFolderRIA, "TNodRIAServer", 0, kFlagsStored},
    {kProcFolderRess, "RESS", 0, "TNodFolderRessource", 0, kFlagsStored},
    {kProcFolderSet, "", kTextFolderSet, "TNodFolderSet", 0, kFlagsStored},
    {kProcFolderSyn, "SYN", 0, "TNodFolderSynoptique", 0, kFlagsStored},
    {kProcFolderDashboard, "Dashboard", 0, "TNodDashboard", 699, kFlagsStored},
    {kProcFolderVOPExport, "VOPExport", 0, "TNodVOPExport", 426, kFlagsStored},
    {kProcFolderVOPImport, "VOPImport", 0, "TNodVOPImport", 427, kFlagsStored},
    {kProcFolderTelegestion, "Telegestion", 0, "TNodFolderTelegestion", 112, kFlagsStored},
    {kProcFolderLib, "LIB", 0, "", 0, kFlagsStored},
    {kProcFolderVEPServer, "VEPServer", 0, "TNodVDC_VEPFrontal", 0, kFlagsStored},
    {kProcFolderVDCServer, "VDCServer", 0, "TNodVDC_Server", 0, kFlagsStored},
};
constexpr TFolderDecl kFolderGUI = {kProcFolderGUI, "GUI", 0, "TNodGUI", 0, kFlagsStored};

const TNodClass& FolderClass(const TFolderDecl& decl) {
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

int TNodProcess::OptionSlot(int32_t index) {
  for (int i = 0; i < 6; ++i) {
    if (kOptions[i].Index == index) return i;
  }
  return -1;
}

bool TNodProcess::Option(int32_t index) const {
  const int slot = OptionSlot(index);
  return slot >= 0 && options_[slot];
}

void TNodProcess::ClearReference() {
  if (g_process == this) g_process = nullptr;
}

void TNodProcess::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate: {
      g_process = this;
      for (bool& option : options_) option = false;
      for (const TOptionDecl& option : kOptions) {
        DeclareProperty(option.Index, TNodPropVirtualBoolean::StaticClass(), kFlagsStored,
                        option.Text);
      }
      for (const TFolderDecl& decl : kFoldersBeforeHook) DeclareFolder(this, decl);
      CreateHook();
      DeclareFolder(this, kFolderGUI);
      break;
    }
    case kActStop:
    case kActRelease:
      ClearReference();
      break;
    default:
      break;
  }
}

bool TNodProcess::GetProperty(int32_t index, TVODRecord& rec) {
  const int slot = OptionSlot(index);
  if (slot < 0) return TNodFolder::GetProperty(index, rec);
  MakeValueBoolean(rec, options_[slot]);
  return true;
}

bool TNodProcess::SetProperty(int32_t index, const TVODRecord& rec) {
  const int slot = OptionSlot(index);
  if (slot < 0) return TNodFolder::SetProperty(index, rec);
  PutBoolean(index, rec, options_[slot]);
  return true;
}
