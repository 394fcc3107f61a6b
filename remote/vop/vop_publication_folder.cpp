/*
 * Passes journal lines and relayed values to the publications registered with one live folder
 * node, and moves an older folder's settings into a publication. The journal comes in through the
 * free functions at the end, which find the folder by the pointer that start sets and stop or
 * release clears. Publications are held as plain pointers that the folder does not own, so each
 * has to unregister before it is destroyed. A moved setting takes a separate path: its index is
 * translated, the value is stored in the publication, and the folder's own property is deleted.
 */
#include "remote/vop/vop_publication_folder.h"

#include <algorithm>

#include "remote/core/ie_stored_flags.h"
#include "remote/vop/remote_vop_texts.h"
#include "remote/vop/vop_publication.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodVOPExport, TNodVarBoolean)

namespace {

TNodVOPExport* g_folder = nullptr;


// Where each setting of an older folder goes in the publication.
int32_t PublicationIndexOf(int32_t folder_index) {
  switch (folder_index) {
    case kPubFolderPropList:
      return kPubPropItemList;
    case kPubFolderPropWatchDog:
      return kPubPropPushWatchDog;
    case kPubFolderPropJrnl:
      return kPubPropPushJrnl;
    case kPubFolderPropIERoute:
      return kPubPropPushRoute;
    case kPubFolderPropConnexion:
      return kPubPropPushCnx;
    default:
      // Zero means the index is not a moved setting, and SetProperty then leaves the write to the
      // base class.
      return 0;
  }
}

}  // namespace

void TNodVOPExport::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdVOPExportFolder, kIconRess, kTextVOPPublicationFolder);
}

void RegisterVOPPublicationFolderClass() { RegisterNodClass(TNodVOPExport::StaticClass()); }

TNodVOPExport* TNodVOPExport::Instance() { return g_folder; }

TNodName TNodVOPExport::PropertyName(int32_t index) const {
  switch (index) {
    case kPubFolderPropList:
      return TNodName("List");
    case kPubFolderPropWatchDog:
      return TNodName("WatchDog");
    case kPubFolderPropJrnl:
      return TNodName("Jrnl");
    case kPubFolderPropIERoute:
      return TNodName("IERoute");
    case kPubFolderPropConnexion:
      return TNodName("Connexion");
    default:
      return TNodVarBoolean::PropertyName(index);
  }
}

void TNodVOPExport::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      // RouteEnabled reads this value, so a new folder routes until it is switched off.
      SetBoolean(true);
      DeclareProperty(kPubFolderPropList, TNodPropBLOB::StaticClass(), kFlags, 0);
      DeclareProperty(kPubFolderPropWatchDog, TNodPropLong::StaticClass(), kFlags, 0);
      DeclareProperty(kPubFolderPropJrnl, TNodPropBoolean::StaticClass(), kFlags, 0);
      DeclareProperty(kPubFolderPropIERoute, TNodPropBoolean::StaticClass(), kFlags, 0);
      DeclareProperty(kPubFolderPropConnexion, TNodAlias::StaticClass(), kFlags, 0);
      break;
    case kActStart:
      // A second folder started while one is live does not replace it.
      if (g_folder == nullptr) g_folder = this;
      break;
    case kActStop:
    case kActRelease:
      // The comparison keeps a second folder's stop from cutting off the live one. The list is
      // emptied in either case, so after a restart publications have to register again.
      if (g_folder == this) g_folder = nullptr;
      publications_.clear();
      break;
    default:
      break;
  }
}

// Returns null without a resources folder, or when none is found and make is false, so callers
// must test the result.
TNodRessVOPExport* TNodVOPExport::FirstPublication(bool make) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  TNod* found = folder->NextInTreeOfClass(folder, TNodRessVOPExport::StaticClass());
  if (found == nullptr && make)
    found = folder->AddChild(TNodRessVOPExport::StaticClass(), "RVOPExport", true);
  return NodCast<TNodRessVOPExport>(found);
}

bool TNodVOPExport::SetProperty(int32_t index, const TVODRecord& rec) {
  const int32_t target = PublicationIndexOf(index);
  if (target == 0) return TNodVarBoolean::SetProperty(index, rec);
  const bool list = index == kPubFolderPropList;
  TNodRessVOPExport* publication =
      FirstPublication(list && !ValueAsText(rec).empty());
  if (publication != nullptr) {
    // The connection is an alias node, so its target path is set instead of a value being written.
    if (target == kPubPropPushCnx) {
      auto* alias = NodCast<TNodAlias>(publication->PropertyNode(kPubPropPushCnx));
      if (alias != nullptr) alias->SetTargetPath(ValueAsText(rec));
    } else {
      publication->SetProperty(target, rec);
    }
  }
  // Handed on: an older structure's setting is not kept here.
  if (TNod* property = PropertyNode(index); property != nullptr && property != this)
    property->DeleteLater(true);
  return true;
}

void TNodVOPExport::Register(TNodRessVOPExport* publication) {
  // A publication entered twice would receive each line twice.
  if (std::find(publications_.begin(), publications_.end(), publication) == publications_.end())
    publications_.push_back(publication);
}

void TNodVOPExport::Unregister(TNodRessVOPExport* publication) {
  std::erase(publications_, publication);
}

void TNodVOPExport::Route(TNod* node, std::string_view value, int32_t date, uint8_t type) {
  if (!RouteEnabled()) return;
  // The loop runs over the live list, so AddRouted must not lead to Register or Unregister.
  for (TNodRessVOPExport* publication : publications_) {
    if (publication->Running() && publication->RoutesValues())
      publication->AddRouted(node, value, date, type);
  }
}

void TNodVOPExport::JournalEvent(const TAttribSet& groups, std::string_view line) {
  if (!RouteEnabled()) return;
  for (TNodRessVOPExport* publication : publications_) {
    if (!publication->Running() || !publication->PublishesJournal()) continue;
    TAttribSet own;
    publication->GetGroupSet(own);
    // One shared group is enough: groups 1 and 2 against an event of group 2 pass, against group 3
    // they do not.
    if (AttribSetOverlaps(own, groups)) publication->AddJournalLine(line, false);
  }
}

// Does not look at PushJrnl, so true can still mean that no publication takes the line.
bool VOPJournalExportEnabled() {
  TNodVOPExport* folder = TNodVOPExport::Instance();
  return folder != nullptr && folder->RouteEnabled() && !folder->Publications().empty();
}

// The pointer comes without a length, so the caller must supply a complete encoded set.
void VOPJournalExport(std::string_view line, const uint8_t* group_bytes) {
  if (TNodVOPExport* folder = TNodVOPExport::Instance())
    folder->JournalEvent(AttribSetFromBytes(group_bytes), line);
}
