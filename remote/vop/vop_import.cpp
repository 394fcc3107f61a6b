/*
 * Admits or refuses pushes from other stations and links the session's point exchanges to points
 * in the tree. The first import node created becomes the single instance and the push receiver,
 * until it is released. A push goes through ReceivePush, which reads the header, asks Admits and
 * only then hands the record to ReceiveExport. Exchange answers come in by path through
 * ExchangeStatus and ImportValue, which both find their point with PointAt, while NextPoint walks
 * a site's points in small steps.
 */
#include "remote/vop/vop_import.h"

#include <algorithm>

#include "kernel/lib/text_ops.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_import_lines.h"
#include "remote/vop/vop_import_texts.h"
#include "resources/ress_folder.h"
#include "web/gui/gui_menu.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"
#include "remote/vop/vop_message.h"

BRIXY_NOD_CLASS_DEFINE(TNodVOPImport, TNodFolder)

using namespace virtual_prop_classes;

namespace {

// Not owned here: set on create and cleared on release in Action, so it is null before the first
// and after the last of these.
TNodVOPImport* g_import = nullptr;

// Points looked at without Synchro before NextPoint gives up for this call.
constexpr int kNextPointLooks = 5;
constexpr uint16_t kImportMenuId = 0x0203;
constexpr uint8_t kImportMenuLevel = 3;

}  // namespace

void TNodVOPImport::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, kClassIdVOPImport, kIconFolder, kTextVOPImportFolder);
}

void RegisterVOPImportClass() { RegisterNodClass(TNodVOPImport::StaticClass()); }

TNodVOPImport* TNodVOPImport::Instance() { return g_import; }

const TPropTable<TNodVOPImport>& TNodVOPImport::Props() {
  using P = TProps<TNodVOPImport>;
  using T = TNodVOPImport;
  static constexpr P::Row kRows[] = {
      P::Text({kImportPropAllowList, kVString, kFlags, 0}, &T::allow_list_, kImportAllowListMax)
          .Named("AllowList"),
      P::Bool({kImportPropCreateSites, kVBool, kFlags, 0}, &T::create_sites_).Named("CreateSites"),
      P::Long({kImportPropSiteMax, kVLong, kFlags, 0}, &T::site_max_, 0, 100000).Named("SiteMax"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodVOPImport::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodFolder::PropertyName(index);
}

bool TNodVOPImport::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFolder::GetProperty(index, rec);
}

bool TNodVOPImport::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFolder::SetProperty(index, rec);
}

void TNodVOPImport::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      // A second import made while the first exists stays passive: it neither receives pushes nor
      // gets the menu entry, and its release leaves the first one registered.
      if (g_import == nullptr) {
        g_import = this;
        SetVOPPushReceiver(this);
      }
      break;
    case kActStart:
      // "Subscription", third entry of the second menu, for installers.
      if (g_import == this)
        RegisterGUIMenuItem(kImportMenuId, kImportMenuLevel, 0, int32_t(kTextVOPSubscription), this,
                            0, false, nullptr);
      break;
    case kActRelease:
      if (g_import == this) {
        g_import = nullptr;
        SetVOPPushReceiver(nullptr);
      }
      break;
    default:
      break;
  }
}

bool TNodVOPImport::OnAllowList(std::string_view identity) const {
  const std::string wanted = StrTrim(identity);
  // An empty identity never matches, so blank entries such as the middle one in "A;;B" admit
  // nobody.
  if (wanted.empty()) return false;
  std::string_view list = allow_list_;
  while (!list.empty()) {
    // With "North; south" and the identity "SOUTH", the first pass compares "North", drops it with
    // its semicolon, and the second trims " south" and matches. Without a further semicolon the
    // substring runs to the end and the loop stops.
    const size_t semi = list.find(';');
    if (StrSameText(StrTrim(list.substr(0, semi)), wanted)) return true;
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return false;
}

bool TNodVOPImport::Admits(const TVOPPushFrom& from, std::string_view site_key) const {
  // A logged-in user who may change the import (the session keeps the
  // user's level as it stands now).
  if (from.UserLevel >= 0 && from.UserLevel >= int32_t(EditLevel())) return true;
  // A listed station, pushing under the identity it gave in its Ping or
  // Pong: one listed station cannot push in another's name.
  return OnAllowList(from.PeerIdentity) && StrSameText(StrTrim(from.PeerIdentity), site_key);
}

uint8_t TNodVOPImport::ReceivePush(const TVOPPushFrom& from, const TVODRecord& record) {
  if (record.ValueType != kVtBLOB || record.Blob == nullptr) return kVOPOk;
  // The header's identity: what a listed station must push under.
  TVOPImportReader reader;
  TVOPImportHeader header;
  // Only the header is used at this point. ReceiveExport gets the record itself, not this reader,
  // and no line is applied before the check below has passed.
  reader.Start(record.Blob->View(), header);
  if (!Admits(from, header.SiteKey)) return kVOPNotPermiss;
  return ReceiveExport(from.Connexion, from.Socket, record);
}

// The walk follows tree order, so of two sites with the same caption the earlier one is found. An
// empty key returns null at once and so cannot match a site without a caption.
TNodRessIESiteTeleVOPImport* TNodVOPImport::FindSiteByCaption(std::string_view key) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || key.empty()) return nullptr;
  const TNodClass& cls = TNodRessIESiteTeleVOPImport::StaticClass();
  for (TNod* n = folder->NextInTreeOfClass(folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder, cls)) {
    auto* site = NodCast<TNodRessIESiteTeleVOPImport>(n);
    if (StrSameText(site->SiteCaption(), key)) return site;
  }
  return nullptr;
}

// Counts by walking the resource tree on each call; no total is kept that creating or deleting a
// site would have to update.
int32_t TNodVOPImport::SiteCount() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return 0;
  int32_t count = 0;
  const TNodClass& cls = TNodRessIESiteTeleVOPImport::StaticClass();
  for (TNod* n = folder->NextInTreeOfClass(folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder, cls))
    ++count;
  return count;
}

// The cursor is the ordinal of the next point to look at, not a pointer, so it stays harmless when
// points are deleted between calls. Null has two meanings: with a nonzero cursor the look limit
// was reached and the next call resumes there, with 0 the walk has ended.
TNodRessImportExport_* TNodVOPImport::NextPoint(TNodRessIESiteTeleVOPImport* site,
                                                int32_t& cursor) {
  if (site == nullptr) return nullptr;
  const TNodClass& cls = TNodRessImportExport_::StaticClass();
  int32_t ordinal = 0;
  int looks = 0;
  for (TNod* n = site->NextInTreeOfClass(site, cls); n != nullptr;
       n = n->NextInTreeOfClass(site, cls)) {
    // Points before the cursor are passed over without counting as looks. With cursor 7, ordinals
    // 1 to 6 are skipped; if 7 to 11 all lack Synchro, the call returns null with the cursor at
    // 12.
    if (++ordinal < cursor) continue;
    cursor = ordinal + 1;
    auto* point = NodCast<TNodRessImportExport_>(n);
    if (point->Synchro()) return point;
    if (++looks >= kNextPointLooks) return nullptr;
  }
  // Also reached when the cursor lies beyond the last point. The next call then starts again at
  // the first one, since no ordinal is below 0.
  cursor = 0;
  return nullptr;
}

// Without a blank the whole path is used; "site/p1 x" is looked up as "SITE/P1". Callers must
// expect null.
TNodRessImportExport_* TNodVOPImport::PointAt(std::string_view path) const {
  // Relative to the import, upper-cased, cut at the first blank.
  const std::string wanted = StrUpper(path.substr(0, path.find(' ')));
  return NodCast<TNodRessImportExport_>(
      FindByPathOfClass(wanted, TNodRessImportExport_::StaticClass()));
}

void TNodVOPImport::ExchangeStatus(std::string_view path, uint8_t status, bool import_side,
                                   uint16_t number) {
  TNodRessImportExport_* point = PointAt(path);
  if (point == nullptr) return;
  if (import_side) {
    // On the import side any status counts as a failure, 0 included; a successful import arrives
    // as a value through ImportValue.
    point->ImportFailed();
    point->SetImportStatus(status);
    return;
  }
  // A zero status alone does not complete an export: ExportDone must also accept the exchange
  // number before the site is told. The status is stored on the point either way.
  if (status != 0) {
    point->ExportFailed();
  } else if (point->ExportDone(number) && point->Site() != nullptr) {
    point->Site()->ExchangeDone();
  }
  point->SetExportStatus(status);
}

// The site is told of a finished exchange only if the point took the record under this number; an
// unknown path is ignored.
void TNodVOPImport::ImportValue(std::string_view path, const TVODRecord& rec, uint16_t number) {
  TNodRessImportExport_* point = PointAt(path);
  if (point != nullptr && point->StoreImportRecord(rec, number) && point->Site() != nullptr)
    point->Site()->ExchangeDone();
}
