/*
 * Holds the state that a group of import/export points shares: the connection, the date and count
 * of exchanges, and how many points are pending. ExchangeDone raises Connected and Cycle lowers it
 * once the disconnect delay passes without another exchange. A build runs in order: ResetPointList
 * opens a list, AddBuiltPoint fills it, and FinishBuild sorts the listed points and deletes the
 * unlisted ones among the direct children. ExportAll and ImportAll pass a request to every point
 * below the site, and PTCKind reports the state to the attached device.
 */
#include "remote/core/ie_site.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_device_exchange.h"
#include "resources/ress_ids.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddress, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESite, TNodRess)

namespace {

constexpr uint8_t kFlagsProcedure = 0xA7;
constexpr uint8_t kFlagsAlias = kPropFlagsStored;
// The format of DateExchange's text.

}  // namespace

// Visits the points below root in tree order, a parent before its children; root itself is not
// passed to f. The walk goes on from the visited node after f returns, so f must not delete or
// move it.
void ForEachIEPoint(TNod* root, const std::function<void(TNodRessImportExport_*)>& f) {
  for (TNod* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* point = NodCast<TNodRessImportExport_>(c)) f(point);
    ForEachIEPoint(c, f);
  }
}

// ---------------------------------------------------------------------------
// TNodPropIEAddress

void TNodPropIEAddress::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

// The property keeps no value here: reads and writes both go through the address text.
bool TNodPropIEAddress::GetValue(TVODRecord& rec) {
  MakeValueString(rec, AddressText());
  return true;
}

bool TNodPropIEAddress::SetValue(const TVODRecord& rec) {
  SetAddressText(ValueAsText(rec));
  return true;
}

// ---------------------------------------------------------------------------
// TNodRessIESite

void TNodRessIESite::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteBase, kIconIESite, kTextIESiteLabel);
}

const TPropTable<TNodRessIESite>& TNodRessIESite::Props() {
  using P = TProps<TNodRessIESite>;
  using T = TNodRessIESite;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kIESitePropConnected), &T::connected_),
      P::Computed(PropByHand(kIESitePropDateExchange),
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(n.date_exchange_, kCompactDate));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // The written text is turned into seconds and stored as a long; reading
                    // formats those seconds again with the same kCompactDate.
                    TVODRecord secs;
                    MakeValueLong(secs, ParseSecs(ValueAsText(rec), kCompactDate));
                    n.PutLong(index, secs, n.date_exchange_);
                    return true;
                  }),
      P::Long(PropByHand(kIESitePropCountExchange), &T::count_exchange_, 0, kIECountMax),
      // Only the points change it: a written value is accepted and ignored.
      P::Bool(PropByHand(kIESitePropNeedExport), &T::need_export_)
          .WrittenBy([](T&, int32_t, const TVODRecord&) { return true; }),
      P::Bool({kIESitePropBuild, kBool, kFlags, kTextIEBuild}, &T::build_),
      P::Bool({kIESitePropBuildBySrc, kBool, kFlags, kTextIEBuildBySrc}, &T::build_by_src_)
          .OnlyIf([](const T& n) { return (n.site_flags_ & kIESiteBuildBySrc) != 0; }),
      P::Computed({kIESitePropBuildAll, kBool, kFlagsProcedure, kTextIEBuildAll},
                  [](T&, TVODRecord& rec) {
                    MakeValueBoolean(rec, false);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // Works as a command: writing true starts the rebuild, writing false does
                    // nothing, and it reads back as false.
                    if (ValueAsBoolean(rec)) n.BuildAll();
                    return true;
                  }),
      P::Declared({kIESitePropConnexion, &TNodAlias::StaticClass, kFlagsAlias, kTextIEConnexion}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESite::Action(int action) {
  TNodRess::Action(action);
  if (action == kActStart) {
    // Without a point the count stays as it is and Synchro is merely set from it again.
    SynchroChanged(nullptr, false);
    // A Connected still true from before the start is thereby dropped on the first cycle, unless
    // an exchange comes first.
    exchanged_ = false;
    witness_primed_ = false;
    return;
  }
  if (action == kActRelease) {
    point_list_.reset();
    return;
  }
  if (action != kActCreate) return;
  disconnect_delay_ = kIEDisconnectDelayDefault;
  SetActivationTextId(kTextIEIfUnconnected);
  NodSetPinState(this, kRessPropFault, false, true, 8);
  NodSetPinState(this, kRessPropSynchro, false, true, 10);
  NodDeclarePin(this, kIESitePropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                kTextIEConnected, false, true, 14);
  NodDeclarePin(this, kIESitePropDateExchange, TNodPropIOOutVirtualString::StaticClass(),
                kTextIEDateExchange, false, true, 16);
  NodDeclarePin(this, kIESitePropCountExchange, TNodPropIOOutVirtualAnalog::StaticClass(),
                kTextIECountExchange, false, true, 18);
  // The optional pins are declared just at creation, so site_flags_ must have its value by then.
  if (site_flags_ & kIESiteNeedExport) {
    NodDeclarePin(this, kIESitePropNeedExport, TNodPropIOOutVirtualDigital::StaticClass(),
                  kTextIENeedExport, false, true, 6);
  }
  Props().Declare(*this, kIESitePropBuild, kIESitePropBuildAll);
  if (site_flags_ & kIESiteDoExport) {
    NodDeclarePin(this, kIESitePropDoExport, TNodPropIOInBoolean::StaticClass(), kTextIEDoExport,
                  false, true, 16);
  }
  if (site_flags_ & kIESiteDoImport) {
    NodDeclarePin(this, kIESitePropDoImport, TNodPropIOInBoolean::StaticClass(), kTextIEDoImport,
                  false, true, 18);
  }
  connexion_ = NodCast<TNodAlias>(Props().Declare(*this, kIESitePropConnexion));
  if (connexion_ != nullptr) connexion_->SetTargetClass(TNodConnexion::StaticClass());
}

void TNodRessIESite::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The connection methods test connexion_ for null, so it is cleared as soon as the alias goes.
  if (child == connexion_) connexion_ = nullptr;
}

bool TNodRessIESite::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessIESite::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessIESite::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    if (index == kIESitePropDoExport || index == kIESitePropDoImport) {
      TVODRecord rec;
      // A pin that goes back to false requests nothing. Either way the change ends here and does
      // not reach the base class.
      if (node->GetValue(rec) && ValueAsBoolean(rec)) {
        if (index == kIESitePropDoExport) ExportAll();
        if (index == kIESitePropDoImport) ImportAll();
      }
      return;
    }
    // The witness shows a lost connection: it is on while the site runs unconnected.
    if (index == kIESitePropConnected) SetWitnessInput(Running() && !connected_);
  }
  TNodRess::Changed(node);
}

void TNodRessIESite::Cycle() {
  // Counted on the uptime: a clock change moves no deadline (see the header).
  if (connected_ && (!exchanged_ || UptimeSecs() - exchange_uptime_ > disconnect_delay_))
    MarkDisconnected();
  // Changed sets the witness when Connected changes, so a site that starts unconnected and stays
  // so needs this one call. It comes after the test above to use the state of this cycle.
  if (!witness_primed_) {
    witness_primed_ = true;
    SetWitnessInput(!connected_);
  }
}

std::string TNodRessIESite::ValueText() {
  std::string text(GetLangText(connected_ ? kTextIEConnectedText : kTextIEUnconnectedText));
  if (!status_text_.empty()) text += " (" + status_text_ + ")";
  return text.substr(0, 255);
}

void TNodRessIESite::SynchroChanged(TNodRessImportExport_* point, bool flag) {
  // This is a count, not a list of points: a point must report true once when it becomes pending
  // and false once when it is done. The floor of 0 absorbs a surplus false.
  if (point != nullptr) pending_points_ = std::max(0, pending_points_ + (flag ? 1 : -1));
  SetSynchro(pending_points_ > 0);
}

void TNodRessIESite::ExchangeDone() {
  // Both are set before Connected is raised, because Cycle judges a connected site by them.
  exchanged_ = true;
  exchange_uptime_ = UptimeSecs();
  StoreBoolean(kIESitePropConnected, true, connected_);
  // The local time is for display; the disconnect delay uses the uptime taken above. The date is
  // assigned directly, so its pin has to be notified by hand.
  date_exchange_ = LocalNow();
  if (TNod* pin = PropertyNode(kIESitePropDateExchange)) pin->NotifyChange();
  // The count stops at kIECountMax instead of wrapping.
  if (count_exchange_ < kIECountMax)
    StoreLong(kIESitePropCountExchange, count_exchange_ + 1, count_exchange_);
}

void TNodRessIESite::MarkDisconnected() { StoreBoolean(kIESitePropConnected, false, connected_); }

void TNodRessIESite::SetStatusText(std::string_view text) {
  status_text_ = std::string(text.substr(0, kIEStatusTextMax));
}

void TNodRessIESite::ResetStatistics() {
  count_exchange_ = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* point = NodCast<TNodRessImportExport_>(c)) point->ResetImportStats();
}

void TNodRessIESite::DeleteInvalidPoints() {
  TNod* c = LastChild();
  while (c != nullptr) {
    // Taken before the deletion, after which c can no longer be asked for its neighbour. Enabled
    // points and those marked kIEPointKeep stay.
    TNod* previous = c->PrevSibling();
    auto* point = NodCast<TNodRessImportExport_>(c);
    if (point != nullptr && !point->Enabled() && (point->PointFlags() & kIEPointKeep) == 0)
      DeleteChild(point);
    c = previous;
  }
}

void TNodRessIESite::ExportAll() {
  ForEachIEPoint(this, [](TNodRessImportExport_* p) { p->RequestExport(); });
}

void TNodRessIESite::ImportAll() {
  ForEachIEPoint(this, [](TNodRessImportExport_* p) { p->RequestImport(); });
}

void TNodRessIESite::SetNeedExport(bool flag) {
  StoreBoolean(kIESitePropNeedExport, flag, need_export_);
}

// ---------------------------------------------------------------------------
// Build protocol

void TNodRessIESite::BuildAll() {
  // Clears the site's direct point children from the last to the first, then sets Build so that
  // they are made again.
  TNod* c = LastChild();
  while (c != nullptr) {
    TNod* previous = c->PrevSibling();
    if (NodCast<TNodRessImportExport_>(c) != nullptr) DeleteChild(c);
    c = previous;
  }
  StoreBoolean(kIESitePropBuild, true, build_);
}

void TNodRessIESite::ResetPointList() {
  // Without a build request there is no list, and AddBuiltPoint, ForgetBuiltPoint and FinishBuild
  // then do nothing. With one, a list left from an unfinished run is emptied and used again.
  if (!BuildRequested()) {
    point_list_.reset();
    build_ = false;
    return;
  }
  if (point_list_ == nullptr) point_list_ = std::make_unique<std::vector<TNodRessImportExport_*>>();
  point_list_->clear();
}

void TNodRessIESite::AddBuiltPoint(TNodRessImportExport_* point) {
  if (point_list_ == nullptr || point == nullptr) return;
  // A point added twice keeps its first place and counts once towards the number FinishBuild
  // expects.
  if (std::find(point_list_->begin(), point_list_->end(), point) == point_list_->end())
    point_list_->push_back(point);
}

// The list holds plain pointers, so a point deleted during a build must be taken out before
// FinishBuild reads its parent.
void TNodRessIESite::ForgetBuiltPoint(TNodRessImportExport_* point) {
  if (point_list_ == nullptr) return;
  std::erase(*point_list_, point);
}

void TNodRessIESite::FinishBuild(int32_t expected) {
  if (point_list_ == nullptr) return;
  // The list goes in every case; a wrong count leaves Build set for another run.
  const std::unique_ptr<std::vector<TNodRessImportExport_*>> list = std::move(point_list_);
  // An expected count of 0 skips the test, and with an empty list every direct point child is then
  // deleted. With 5 expected and 4 listed, nothing is moved or deleted.
  if (expected != 0 && size_t(expected) != list->size()) return;
  build_ = false;
  MoveListedPoints(*list);
  TNod* c = LastChild();
  while (c != nullptr) {
    TNod* previous = c->PrevSibling();
    auto* point = NodCast<TNodRessImportExport_>(c);
    // Compares addresses among the site's direct children; points deeper in the tree are not
    // deleted by this loop.
    if (point != nullptr && std::find(list->begin(), list->end(), point) == list->end())
      DeleteChild(point);
    c = previous;
  }
}

void TNodRessIESite::MoveListedPoints(const std::vector<TNodRessImportExport_*>& list) {
  // The first point stays where it is and each later one follows its predecessor: children in the
  // order C, A, B with the list A, B, C become A, B, C.
  for (size_t i = 1; i < list.size(); ++i) {
    TNod* moved = list[i];
    // After the previous point, or after its ancestor that shares the moved
    // point's parent (the climb stops at the site's children).
    TNod* after = list[i - 1];
    // Example: the previous point lies in a folder of the site and the moved one directly under
    // the site. The climb ends at the folder, and the point goes after it.
    while (after != nullptr && after->Parent() != moved->Parent() && after->Parent() != this)
      after = after->Parent();
    // Without a common parent the point keeps its place. The climb can also end at the moved point
    // itself, when the previous one lies inside it.
    if (after != nullptr && after->Parent() == moved->Parent() && after != moved)
      moved->MoveAfter(after);
  }
}

TNodRessImportExport_* TNodRessIESite::PointByNumber(int32_t n) {
  if (n < 0) return nullptr;
  TNodRessImportExport_* found = nullptr;
  // The walk cannot be stopped early, so found is tested to keep the first match in tree order.
  ForEachIEPoint(this, [&](TNodRessImportExport_* p) {
    if (found == nullptr && p->VNNumber() == n) found = p;
  });
  return found;
}

// ---------------------------------------------------------------------------
// Connection

TNodConnexion* TNodRessIESite::Connexion() const {
  // Gives null for an unset alias and also for a target that is not a connection, so callers must
  // test the result.
  return connexion_ != nullptr ? NodCast<TNodConnexion>(connexion_->Target()) : nullptr;
}

std::string TNodRessIESite::ConnexionText() const {
  TNod* target = connexion_ != nullptr ? connexion_->Target() : nullptr;
  // Follow chains of aliases (bounded).
  for (int hops = 0; hops < 16; ++hops) {
    auto* alias = NodCast<TNodAlias>(target);
    if (alias == nullptr) break;
    target = alias->Target();
  }
  return target != nullptr ? target->GetCaption() : std::string("---");
}

void TNodRessIESite::SetConnexion(TNod* connection) {
  if (connexion_ != nullptr && connection != nullptr) {
    // The alias is given a path, not the node; a null connection leaves the present target in
    // place.
    connexion_->SetTargetPath(connection->FullPath());
  }
}

void InstallIESiteConnexionNote() {
  SetConnexionSubscriberNote([](TNod& owner, THTMLBuffer& page) {
    // The note is called with owners of any class; those that are not sites are passed over.
    if (auto* site = NodCast<TNodRessIESite>(&owner)) site->ExportHook(page);
  });
}

// ---------------------------------------------------------------------------
// Reflection

bool TNodRessIESite::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCSite) {
    commandable = false;
    return true;
  }
  return TNodRess::AcceptsPTClass(class_id, commandable);
}

void TNodRessIESite::CreatePTC() {
  if (TRessDeviceExchange* device = RessDeviceExchange(PTChild())) device->SetDeviceLabel("");
}

int32_t TNodRessIESite::PTCKind() {
  TRessDeviceExchange* device = RessDeviceExchange(PTChild());
  if (device == nullptr) return kRessPTCRefreshSecs;
  TRessSiteReport report;
  report.Mode = CommandKind();
  report.Connected = connected_;
  // The site keeps the local time it shows; the data centre takes UTC.
  report.ExchangeTime = date_exchange_ != 0 ? LocalToUTC(date_exchange_) : 0;
  report.CountExchange = count_exchange_;
  report.Fault = Fault();
  report.Synchro = Synchro();
  device->ReportSite(report);
  return kRessPTCRefreshSecs;
}
