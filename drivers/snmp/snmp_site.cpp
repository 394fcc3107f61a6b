/*
 * Keeps SNMP settings as properties in the resource tree, decides when points are due for import
 * and picks the journal events that become traps. Each class has a property table, and the setters
 * go through SetProperty so that its ranges and length limits apply. A site's Cycle copies the
 * peer address and, when its period is over, raises the poll flag and asks for imports. A trap set
 * then also scans the journal: ScanJournal parks one member event, and scanning stops until
 * TakeTrap collects it. Pointers to child nodes are filled on create and cleared in ChildRemoved.
 */
#include "drivers/snmp/snmp_site.h"

#include <algorithm>

#include "drivers/snmp/snmp_ber.h"
#include "drivers/snmp/snmp_ids.h"
#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "remote/core/ie_point.h"
#include "tree/core/node_props.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressSnmp, TNodPropIEAddress)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteSnmp, TNodRessIESite)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteTrapSnmp, TNodRessIESiteSnmp)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
// Journal events looked at in one cyclic run, so a long journal of other
// resources' events delays no tick.
constexpr int kEventsPerRun = 200;

std::string Setting(std::string_view key, std::string_view def) {
  THard* hard = Hard();
  // Without a THard the text is empty and, like a blank entry, gives way to the default below.
  // Either source is then cut to kSnmpTextMax.
  std::string value = hard != nullptr ? hard->IniReadString(kSnmpSettingsSection, key, def) : "";
  if (value.empty()) value.assign(def);
  return value.substr(0, kSnmpTextMax);
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodPropIEAddressSnmp

void TNodPropIEAddressSnmp::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 0);
}

const TPropTable<TNodPropIEAddressSnmp>& TNodPropIEAddressSnmp::Props() {
  using P = TProps<TNodPropIEAddressSnmp>;
  using T = TNodPropIEAddressSnmp;
  // A value outside a row's range is pulled to the nearest bound, so a kind of 12 is stored as 9.
  // A new OID clears next_oid_, because the place reached in a walk means nothing under another
  // OID.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSnmpAddrPropKind, &TNodPropVirtualSmall::StaticClass, kFlags, kTextSnmpKind},
               &T::kind_, 0, 9),
      P::Small({kSnmpAddrPropTextConvention, &TNodPropVirtualSmall::StaticClass, kFlags,
                kTextSnmpTextConvention},
               &T::text_convention_, 0, 1),
      P::Text({kSnmpAddrPropOid, &TNodPropVirtualString::StaticClass, kFlags, kTextSnmpOid},
              &T::oid_, kSnmpTextMax)
          .OnChange([](T& n) { n.next_oid_.clear(); }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressSnmp::Action(int action) {
  TNodPropIEAddress::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodPropIEAddressSnmp::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result is final, even when it holds false; an empty one passes the index on to the
  // base class. The other GetProperty and SetProperty methods here work the same way.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressSnmp::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

void TNodPropIEAddressSnmp::SetAddressText(std::string_view text) {
  TVODRecord rec;
  MakeValueString(rec, text);
  SetProperty(kSnmpAddrPropOid, rec);
}

void TNodPropIEAddressSnmp::SetKind(uint8_t kind) {
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(kind));
  SetProperty(kSnmpAddrPropKind, rec);
}

void TNodPropIEAddressSnmp::SetTextConvention(uint8_t convention) {
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(convention));
  SetProperty(kSnmpAddrPropTextConvention, rec);
}

uint8_t TNodPropIEAddressSnmp::TypeTag() const {
  return SnmpTypeTag(kind_);
}

bool TNodPropIEAddressSnmp::IsTable() const {
  return kind_ == kSnmpKindTable;
}

TNodPropIEAddressSnmp* SnmpAddressOf(const TNodRessImportExport_* point) {
  return point != nullptr ? NodCast<TNodPropIEAddressSnmp>(point->AddressProperty()) : nullptr;
}

// ---------------------------------------------------------------------------
// TNodRessIESiteSnmp

void TNodRessIESiteSnmp::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSnmpSite, kIconSnmpSite, kTextSnmpSiteLabel);
}

const TPropTable<TNodRessIESiteSnmp>& TNodRessIESiteSnmp::Props() {
  using P = TProps<TNodRessIESiteSnmp>;
  using T = TNodRessIESiteSnmp;
  static constexpr TPropRow<T> kRows[] = {
      P::Text(PropByHand(kSnmpSitePropAddress), &T::address_, kSnmpTextMax).ReadOnly(),
      P::Text({kSnmpSitePropCommunityR, &TNodPropVirtualString::StaticClass, kFlags,
               kTextSnmpCommunityR},
              &T::community_r_, kSnmpTextMax),
      P::Text({kSnmpSitePropCommunityW, &TNodPropVirtualString::StaticClass, kFlags,
               kTextSnmpCommunityW},
              &T::community_w_, kSnmpTextMax),
      P::Small({kSnmpSitePropVersion, &TNodPropVirtualSmall::StaticClass, kFlags, kTextSnmpVersion},
               &T::version_, 0, 2),
      P::Long({kSnmpSitePropPooling, &TNodPropVirtualLong::StaticClass, kFlags, kTextSnmpPooling},
              &T::pooling_, 1, 86400),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteSnmp::Action(int action) {
  TNodRessIESite::Action(action);
  if (action != kActCreate) return;
  community_r_ = Setting(kSnmpCommunityRKey, kSnmpDefaultCommunityR);
  community_w_ = Setting(kSnmpCommunityWKey, kSnmpDefaultCommunityW);
  NodDeclarePin(this, kSnmpSitePropAddress, TNodPropIOOutVirtualString::StaticClass(),
                kTextSnmpAddress, false, true, 20);
  Props().Declare(*this, kSnmpSitePropCommunityR, kSnmpSitePropVersion);
  // Asked during the create action and not in a constructor, where the override of a trap set
  // would not yet be in effect. In a trap set do_import_ therefore stays null.
  if (HasDoImport()) {
    do_import_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(this, kSnmpSitePropDoImport,
                                                            TNodPropIOInBoolean::StaticClass(),
                                                            kTextSnmpDoImport, false, true, 18));
  }
  Props().Declare(*this, kSnmpSitePropPooling, kSnmpSitePropPooling);
}

void TNodRessIESiteSnmp::ChildRemoved(TNod* child) {
  TNodRessIESite::ChildRemoved(child);
  if (child == do_import_) do_import_ = nullptr;
}

bool TNodRessIESiteSnmp::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteSnmp::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

void TNodRessIESiteSnmp::Changed(TNod* node) {
  // do_import_ can be null, and a null node would then compare equal, so the node is tested first.
  if (node != nullptr && node == do_import_) {
    // A change to false asks for imports only while the poll flag is still up; with the flag down
    // it does nothing. The pin's changes are not passed to the base class.
    if (do_import_->Value() || poll_flag_) ImportAll();
    return;
  }
  TNodRessIESite::Changed(node);
}

void TNodRessIESiteSnmp::Cycle() {
  TNodRessIESite::Cycle();
  if (auto* cnx = NodCast<TNodConnexionTCP>(Connexion())) {
    TVODRecord rec;
    if (cnx->GetProperty(kCnxPropDestIP, rec)) {
      StoreString(kSnmpSitePropAddress, ValueAsText(rec), address_, kSnmpTextMax);
    }
  }
  // next_poll_ starts at 0, so a new site polls in its first cycle. The next time is counted from
  // now, not from the time that was due: a poll at uptime 25 with a period of 10 sets 35, and a
  // late cycle brings no burst of extra polls.
  if (UptimeSecs() >= next_poll_) {
    poll_flag_ = true;
    ImportAll();
    next_poll_ = UptimeSecs() + std::max<int32_t>(pooling_, 1);
  }
}

const TNodClass& TNodRessIESiteSnmp::AddressClass() const {
  return TNodPropIEAddressSnmp::StaticClass();
}

void TNodRessIESiteSnmp::SetCommunities(std::string_view read, std::string_view write) {
  TVODRecord rec;
  MakeValueString(rec, read);
  SetProperty(kSnmpSitePropCommunityR, rec);
  MakeValueString(rec, write);
  SetProperty(kSnmpSitePropCommunityW, rec);
}

void TNodRessIESiteSnmp::SetVersion(int32_t version) {
  TVODRecord rec;
  // The clamp comes before the cast because 256 cast to int8_t would wrap to 0, a valid version.
  // Clamped to 127, it is then lowered to 2 by the table.
  MakeValueSmall(rec, int8_t(std::clamp(version, -128, 127)));
  SetProperty(kSnmpSitePropVersion, rec);
}

void TNodRessIESiteSnmp::SetPooling(int32_t seconds) {
  TVODRecord rec;
  MakeValueLong(rec, seconds);
  SetProperty(kSnmpSitePropPooling, rec);
  // A shorter period takes effect at once: at uptime 50 with the next poll due at 100, a period of
  // 3 moves it to 53. A longer one starts after the poll already due. pooling_ is read after the
  // store, so it is the clamped value.
  next_poll_ = std::min(next_poll_, UptimeSecs() + pooling_);
}

// ---------------------------------------------------------------------------
// TNodRessIESiteTrapSnmp

void TNodRessIESiteTrapSnmp::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSnmpTrapSet, kIconSnmpSite, kTextSnmpTrapSetLabel);
}

const TPropTable<TNodRessIESiteTrapSnmp>& TNodRessIESiteTrapSnmp::Props() {
  using P = TProps<TNodRessIESiteTrapSnmp>;
  using T = TNodRessIESiteTrapSnmp;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kSnmpTrapPropSetList, &TNodSet::StaticClass, kFlags, kTextSnmpSetList}),
      P::Long(PropByHand(kSnmpTrapPropCountIndex), &T::count_index_).ReadOnly(),
      P::Short({kSnmpTrapPropId, &TNodPropVirtualShort::StaticClass, kFlags, kTextSnmpId},
               &T::trap_id_, 0, 32767),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteTrapSnmp::Action(int action) {
  TNodRessIESiteSnmp::Action(action);
  // A restart makes the next scan place the cursor afresh instead of going on from the old one.
  if (action == kActStart) started_ = false;
  if (action != kActCreate) return;
  set_list_ = NodCast<TNodSet>(Props().Declare(*this, kSnmpTrapPropSetList));
  NodDeclarePin(this, kSnmpTrapPropCountIndex, TNodPropIOOutVirtualAnalog::StaticClass(),
                kTextSnmpCountIndex, false, true, 22);
  Props().Declare(*this, kSnmpTrapPropId, kSnmpTrapPropId);
  hold_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(
      this, kSnmpTrapPropHold, TNodPropIOInBoolean::StaticClass(), kTextSnmpHold, false, true, 24));
}

void TNodRessIESiteTrapSnmp::ChildRemoved(TNod* child) {
  TNodRessIESiteSnmp::ChildRemoved(child);
  if (child == set_list_) set_list_ = nullptr;
  if (child == hold_) hold_ = nullptr;
}

bool TNodRessIESiteTrapSnmp::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteSnmp::GetProperty(index, rec);
}

bool TNodRessIESiteTrapSnmp::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESiteSnmp::SetProperty(index, rec);
}

void TNodRessIESiteTrapSnmp::SetTrapId(int32_t id) {
  TVODRecord rec;
  MakeValueShort(rec, int16_t(std::clamp(id, 0, 32767)));
  SetProperty(kSnmpTrapPropId, rec);
}

void TNodRessIESiteTrapSnmp::Cycle() {
  TNodRessIESiteSnmp::Cycle();
  // While held, the cursor stays where it is, so events wait in the journal and are taken after
  // release. The polling of the base class goes on.
  if (hold_ == nullptr || !hold_->Value()) ScanJournal();
}

// The place counts the members that resolve, not the slots: with slots A, null, C the place of C
// is 2. Taking a member out lowers the places of those after it.
int32_t TNodRessIESiteTrapSnmp::MemberIndex(const TNod* node) const {
  if (set_list_ == nullptr || node == nullptr) return 0;
  int32_t place = 0;
  for (int32_t n = 1; n <= set_list_->MemberCount(); ++n) {
    const TNod* member = set_list_->Member(n);
    if (member == nullptr) continue;
    ++place;
    if (member == node) return place;
  }
  return 0;
}

void TNodRessIESiteTrapSnmp::ScanJournal() {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  // Leaves before started_ is set, so the cursor is placed in a later cycle, once the journal has
  // loaded.
  if (jrnl == nullptr || !jrnl->Loaded()) return;
  if (!started_) {
    // From the oldest event since the station started, that one included.
    started_ = true;
    // In the time the journal stamps its events with.
    const int32_t start = (jrnl->DateRecGMT() ? UTCNow() : LocalNow()) - UptimeSecs();
    // The scan below takes events after the cursor, so the cursor goes one below the oldest event:
    // with ID 41 it becomes 40, and 41 comes first. With no such event it goes to the last ID, and
    // only newer events count.
    cursor_ = jrnl->FindOldestEvent(nullptr, uint32_t(std::max(start, 0)), 0)
                  ? jrnl->CurrentEvent().EventID - 1
                  : jrnl->LastId();
    jrnl->EndScan();
    return;
  }
  if (trap_pending_) return;
  TJrnlMemberSet all;
  all.fill(0xFF);
  for (int i = 0; i < kEventsPerRun; ++i) {
    JrnlEvent ev;
    if (!jrnl->NextEventForGroups(all, cursor_, ev, false, 0)) return;
    // Moves past every event read, member or not, so none is read twice. 450 foreign events ahead
    // of a member event take two full runs of 200, and the third run reaches it. An event read
    // before its resource joined the set is not taken later.
    cursor_ = ev.EventID;
    TNod* node = jrnl->NodeOfId(ev.SourceNod);
    if (MemberIndex(node) == 0) continue;
    // The id is kept rather than the pointer, because the resource can be deleted before TakeTrap
    // runs.
    event_node_ = ev.SourceNod;
    trap_pending_ = true;
    StoreLong(kSnmpTrapPropCountIndex, count_index_ + 1, count_index_);
    return;
  }
}

TNod* TNodRessIESiteTrapSnmp::TakeTrap(int32_t& index) {
  index = 0;
  if (!trap_pending_) return nullptr;
  // Cleared before the lookup, so an event whose resource has gone or has left the set is dropped
  // and the next scan can go on. The place is worked out anew here, since the set may have changed
  // since the scan.
  trap_pending_ = false;
  TNodJrnl* jrnl = TNodJrnl::Instance();
  TNod* node = jrnl != nullptr ? jrnl->NodeOfId(event_node_) : nullptr;
  index = MemberIndex(node);
  return index != 0 ? node : nullptr;
}

std::string SnmpTrapOid(int32_t set_id, int32_t index) {
  return "1.3.6.1.4.1." + std::to_string(kSnmpEnterprise) + "." + std::to_string(set_id) + "." +
         std::to_string(index);
}
