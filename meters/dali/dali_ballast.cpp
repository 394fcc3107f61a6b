/*
 * Keeps the state of one DALI ballast and works out which frames it needs. Changes of sector,
 * connection or wink set bits in requests_; BuildCommands turns these into queued frames, and
 * ApplyAnswer takes in the replies. Before the sector's settings go out, the ballast's group
 * membership is checked: NeedSync asks for it, Tick starts the group query, ApplyGroups compares
 * the answer, and synchronised_ then opens the way. Tick must run regularly, since it drives the
 * timers for wink, synchronisation and connection.
 */
#include "meters/dali/dali_ballast.h"

#include <algorithm>

#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "meters/dali/dali_sector.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodBallastDali, TNodDaliBallastBase)

void TNodBallastDali::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdDaliBallast, 4177191, kTextDaliBallastLabel);
}

bool TNodBallastDali::WriteAddress(TNodBallastDali& b, int32_t index, const TVODRecord& rec) {
  (void)index;
  const int32_t v = ValueAsLong(rec);
  // kDaliNoAddress is let through before clamping, as it stands for no address. Other values are
  // forced into the range, so -5 becomes 0, whereas SetAddress ignores a value above the maximum.
  b.SetAddress(v == kDaliNoAddress ? kDaliNoAddress
                                   : static_cast<uint8_t>(std::clamp<int32_t>(v, 0, kDaliAddressMax)));
  return true;
}

const TPropTable<TNodBallastDali>& TNodBallastDali::Props() {
  using T = TNodBallastDali;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The OnChange handlers of Connected and Wink are the ones SetConnected and ToggleWink call, so
  // a write through the property has the same effects.
  static constexpr P::Row kRows[] = {
      P::Short({kDaliBallastPropAddress, kVShort, kPropFlagsStored, kTextDaliPropAddress},
               &T::address_)
          .WrittenBy(&T::WriteAddress),
      P::Bool({kDaliBallastPropConnected, kVBool, kPropFlagsHidden, kTextDaliPropConnected},
              &T::connected_)
          .OnChange(&T::ConnectedChanged),
      P::Text({kDaliBallastPropLibelle, kVString, kPropFlagsStored, kTextDaliPropLibelle},
              &T::libelle_, 63),
      P::Small({kDaliBallastPropFaultID, kVSmall, kPropFlagsHidden, kTextDaliPropFaultID},
               &T::fault_id_),
      P::Bool({kDaliBallastPropWink, kVBool, kPropFlagsHidden, kTextDaliPropWink}, &T::wink_)
          .OnChange(&T::WinkChanged),
      P::Declared({kDaliBallastPropSector, &TNodAlias::StaticClass, kPropFlagsStored,
                   kTextDaliPropSector}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodBallastDali::PropertyName(int32_t index) const {
  return TNodDaliBallastBase::PropertyName(index);
}

bool TNodBallastDali::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodDaliBallastBase::GetProperty(index, rec);
}

bool TNodBallastDali::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodDaliBallastBase::SetProperty(index, rec);
}

// The module is the grandparent node. The result is null while the ballast hangs elsewhere, so
// callers test it.
TNodRessTAVELDali* TNodBallastDali::Module() const {
  return Parent() != nullptr ? NodCast<TNodRessTAVELDali>(Parent()->Parent()) : nullptr;
}

TNodAlias* TNodBallastDali::SectorAlias() const {
  return NodCast<TNodAlias>(PropertyNode(kDaliBallastPropSector));
}

TNodDaliSectorBase* TNodBallastDali::Sector() {
  TNodAlias* alias = SectorAlias();
  return alias != nullptr ? NodCast<TNodDaliSectorBase>(alias->Target()) : nullptr;
}

// Narrower than Sector: a ballast can be assigned to another kind of TNodDaliSectorBase, and this
// then gives null. Code that needs settings or a group must use this one.
TNodRessSecteurDali* TNodBallastDali::OwnSector() {
  return NodCast<TNodRessSecteurDali>(Sector());
}

std::string TNodBallastDali::SectorPath() {
  TNodAlias* alias = SectorAlias();
  return alias != nullptr ? alias->TargetPathText() : std::string();
}

void TNodBallastDali::SetSectorPath(std::string_view path) {
  TNodAlias* alias = SectorAlias();
  if (alias == nullptr) return;
  if (path.empty()) {
    // With neither a target nor a pending path there is nothing to drop, and returning here avoids
    // a needless recount.
    if (alias->HeldTarget() == nullptr && alias->PendingPath().empty()) return;
    alias->DropTarget();
    alias->NotifyChange();
    SectorChanged();
    return;
  }
  alias->SetTargetPath(path);
}

void TNodBallastDali::SetLegend(std::string_view text) {
  StoreString(kDaliBallastPropLibelle, text.substr(0, 63), libelle_, 63);
}

std::string TNodBallastDali::GetCaption() const {
  return libelle_.empty() ? std::string(GetName().View()) : libelle_;
}

void TNodBallastDali::Action(int action) {
  TNodDaliBallastBase::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      libelle_ = std::string(GetName().View());
      return;
    case kActStart:
      if (TNodRessTAVELDali* m = Module()) m->RequestRecount();
      // The fields are set directly at start, without the change handlers. Tick sets the
      // connection later, and assigned_ takes the present state so that SectorChanged does not see
      // an assignment that already existed as new.
      connected_ = false;
      wink_ = false;
      needs_sync_ = true;
      synchronised_ = false;
      SecTimerStart(status_timer_, kDaliStatusSecs);
      assigned_ = Sector() != nullptr;
      return;
    case kActRelease:
      if (TNodRessTAVELDali* m = Module()) {
        m->RequestRecount();
        // The module's wink address is cleared only if it is still this ballast's; another one may
        // have taken it over.
        if (wink_ && m->WinkAddress() == Address()) m->SetWinkAddress(kDaliNoAddress);
      }
      return;
    default:
      return;
  }
}

void TNodBallastDali::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this &&
      node->PropertyIndex() == kDaliBallastPropSector) {
    SectorChanged();
    return;
  }
  TNodDaliBallastBase::Changed(node);
}

// ---- State changes ----------------------------------------------------------------

void TNodBallastDali::SetAddress(uint8_t address) {
  if (address != kDaliNoAddress && address > kDaliAddressMax) return;
  StoreShort(kDaliBallastPropAddress, address, address_);
}

void TNodBallastDali::SetConnected(bool on) {
  if (StoreBoolean(kDaliBallastPropConnected, on, connected_)) ConnectedChanged();
}

void TNodBallastDali::ToggleWink() {
  if (StoreBoolean(kDaliBallastPropWink, !wink_, wink_)) WinkChanged();
}

void TNodBallastDali::QueryStatusNow() {
  // BuildCommands tests this timer before it asks for the status, so the query still waits for its
  // turn there.
  status_timer_ = 0;
}

void TNodBallastDali::NeedSync() {
  // Tick picks up needs_sync_, and until the check is over the cleared synchronised_ holds back
  // the settings frames in BuildCommands.
  needs_sync_ = true;
  synchronised_ = false;
}

void TNodBallastDali::RemoveGroups(uint16_t groups) {
  // Replaces the mask, while ApplyGroups adds to it.
  groups_to_remove_ = groups;
  requests_ |= DaliBit(kDaliReqRemoveGroups);
}

void TNodBallastDali::ConnectedChanged() {
  if (TNodRessTAVELDali* m = Module()) m->RequestRecount();
  if (connected_) {
    // These only mark the requests; the frames wait in BuildCommands until the ballast is
    // synchronised.
    requests_ |= kDaliBitsSettings | DaliBit(kDaliReqPhysMin);
  } else {
    NeedSync();
    SecTimerStart(status_timer_, kDaliStatusUnconnectedSecs);
  }
}

void TNodBallastDali::WinkChanged() {
  TNodRessTAVELDali* m = Module();
  if (wink_) {
    SecTimerStart(wink_timer_, kDaliWinkSecs);
    if (m != nullptr) m->SetWinkAddress(Address());
    return;
  }
  // After the wink the ballast is brought back to its normal state: level and fade are requested
  // again and, if its sector has a group, so is the membership. group_to_add_ must be set along
  // with its bit, because BuildCommands copies it into the settings.
  if (m != nullptr) m->SetWinkAddress(kDaliNoAddress);
  requests_ |= DaliBit(kDaliReqLevel) | DaliBit(kDaliReqFade);
  if (TNodRessSecteurDali* s = OwnSector(); s != nullptr && s->HasGroup()) {
    group_to_add_ = s->Group();
    requests_ |= DaliBit(kDaliReqAddGroup);
  }
}

void TNodBallastDali::AssignedChanged() {
  if (address_ == kDaliNoAddress) return;
  if (assigned_) requests_ |= DaliBit(kDaliReqLevel);
  NeedSync();
}

void TNodBallastDali::SectorChanged() {
  if (TNodRessTAVELDali* m = Module()) m->RequestRecount();
  const bool assigned = Sector() != nullptr;
  // Moving from one sector to another leaves the assigned state true, so only this block notices
  // it and requests the new settings. Losing the sector skips this block and is handled by the
  // next one.
  if (assigned && address_ != kDaliNoAddress) {
    requests_ |= kDaliBitsSettings;
    NeedSync();
  }
  if (assigned != assigned_) {
    // Updated before the calls below, as AssignedChanged reads it to decide whether to request the
    // level.
    assigned_ = assigned;
    SetBoolean(assigned);
    AssignedChanged();
  }
}

// ---- Tick and frames ------------------------------------------------------------------

void TNodBallastDali::Tick() {
  TNodRessTAVELDali* m = Module();
  if (connected_ && m != nullptr && m->WinkAddress() != kDaliNoAddress) {
    // While a wink is on, BuildCommands holds back most traffic, so answers may fail to come.
    // Renewing the timer keeps connected ballasts from being taken for lost.
    SecTimerStart(alive_timer_, kDaliAliveSecs);
  }
  if (!wink_) {
    if (needs_sync_) {
      // The flag is used up even without a sector path; no query is made then. During a wink it
      // stays set and is handled afterwards.
      needs_sync_ = false;
      if (!SectorPath().empty()) {
        // ApplyGroups collects with "or" over two answers, so the mask must start empty.
        groups_to_remove_ = 0;
        requests_ |= DaliBit(kDaliReqGroups);
        sync_wait_ = true;
        SecTimerStart(sync_timer_, kDaliSyncSecs);
      }
    }
    if (sync_wait_ && SecTimerDone(sync_timer_)) {
      // If the group query brings no result in time, the ballast counts as synchronised anyway, so
      // that its settings are not held back for good.
      synchronised_ = true;
      sync_wait_ = false;
    }
  } else if (SecTimerDone(wink_timer_)) {
    ToggleWink();
  }
  // Connected means that the alive timer is running. This comes last so that the renewal above
  // already counts.
  SetConnected(!SecTimerDone(alive_timer_));
}

void TNodBallastDali::BuildCommands(TDaliQueue& queue) {
  if (address_ == kDaliNoAddress) return;
  const uint8_t base = DaliShortAddressByte(Address());
  TNodRessTAVELDali* m = Module();
  // A ballast that already has a frame in this queue gets no more in this round; its requests stay
  // pending.
  if (queue.SentTo(base)) return;
  // During a wink in the module only a ballast with a pending fade request may go on.
  if (m != nullptr && m->WinkAddress() != kDaliNoAddress &&
      (requests_ & DaliBit(kDaliReqFade)) == 0) {
    return;
  }
  TNodRessSecteurDali* sector = OwnSector();
  TDaliSettings s = sector != nullptr ? sector->Settings() : TDaliSettings{};
  s.Winking = wink_;
  s.GroupToAdd = group_to_add_;
  s.GroupsToRemove = groups_to_remove_;
  auto handle = [&](uint8_t bit) {
    if ((requests_ & DaliBit(bit)) == 0) return false;
    // The bit is cleared as the frame is queued, so a request goes out once unless something sets
    // it again. The result tells whether it was pending.
    requests_ &= uint16_t(~DaliBit(bit));
    DaliQueueRequest(queue, bit, base, s);
    return true;
  };
  if (!connected_) {
    // An unconnected ballast is only polled for its status. A good answer starts the alive timer,
    // Tick then connects it, and the requests kept in requests_ can follow.
    if (sector != nullptr && SecTimerDone(status_timer_)) {
      DaliQueueRequest(queue, kDaliReqStatus, base, s);
      SecTimerStart(status_timer_, kDaliStatusUnconnectedSecs);
    }
    return;
  }
  if (synchronised_) {
    // Level frames need the sector's settings; without a sector they wait.
    for (uint8_t bit : {kDaliReqMax, kDaliReqMin, kDaliReqFade, kDaliReqLevel}) {
      if (sector != nullptr) handle(bit);
    }
    handle(kDaliReqPhysMin);
    for (uint8_t bit : {kDaliReqPowerOn, kDaliReqFailure}) {
      if (sector != nullptr) handle(bit);
    }
    if (SecTimerDone(status_timer_)) requests_ |= DaliBit(kDaliReqStatus);
    if (handle(kDaliReqStatus)) SecTimerStart(status_timer_, kDaliStatusSecs);
  }
  // Outside the synchronised block, because the answer to this query is what leads to
  // synchronisation.
  handle(kDaliReqGroups);
  for (uint8_t bit : {kDaliReqRemoveGroups, kDaliReqAddGroup}) {
    if (handle(bit)) {
      // Once a group correction is queued the check counts as done, without waiting for a reply.
      // The settings follow at a later call, as their test lies above.
      synchronised_ = true;
      sync_wait_ = false;
    }
  }
}

// ---- Answers ------------------------------------------------------------------------------

void TNodBallastDali::ApplyGroups(uint8_t command, uint8_t answer) {
  // The low answer covers groups 0 to 7, the high one 8 to 15. A high answer of 0x05 becomes
  // 0x0500, groups 8 and 10. If the sector's group is 10, only 8 is marked for removal; if it is
  // 9, both are, and 9 is to be added.
  const uint8_t first = command == kDaliCmdQueryGroupsLow ? 0 : 8;
  const uint16_t half = uint16_t(0xFF << first);
  const uint16_t groups = uint16_t(answer << first);
  TNodRessSecteurDali* sector = OwnSector();
  if (sector != nullptr) {
    int kept = -1;
    // Only the half that contains the sector's group can tell whether it is missing; the other
    // half must not request an addition.
    if (assigned_ && sector->HasGroup() && (half >> sector->Group() & 1) != 0) {
      kept = sector->Group();
    }
    const uint16_t keep = kept >= 0 ? DaliBit(uint8_t(kept)) : 0;
    groups_to_remove_ |= uint16_t(groups & ~keep);
    if ((groups_to_remove_ & half) != 0) requests_ |= DaliBit(kDaliReqRemoveGroups);
    if (kept >= 0 && (groups & keep) == 0) {
      group_to_add_ = uint8_t(kept);
      requests_ |= DaliBit(kDaliReqAddGroup);
    }
  }
  // Only the high half closes the check, and only if no correction is pending; otherwise
  // BuildCommands sets the flag when it queues the correction.
  if (command == kDaliCmdQueryGroupsHigh &&
      (requests_ & (DaliBit(kDaliReqAddGroup) | DaliBit(kDaliReqRemoveGroups))) == 0) {
    synchronised_ = true;
  }
}

void TNodBallastDali::ApplyAnswer(uint8_t address, uint8_t command, uint8_t code,
                                  uint8_t answer) {
  // An odd address byte marks a command in DALI, an even one a direct level, which brings no
  // answer to evaluate.
  if ((address & 1) != 0) {
    last_result_ = code;
    if (code == 255) {
      switch (command) {
        case kDaliCmdQueryStatus:
          status_ = answer;
          // Only the lowest two status bits form the fault value, so 0x07 gives 3, and the change
          // is announced only when that value differs.
          if (fault_id_ != int8_t(answer & 0x03)) {
            fault_id_ = int8_t(answer & 0x03);
            NotifyChildChange(kDaliBallastPropFaultID);
          }
          break;
        case kDaliCmdQueryPhysMin:
          phys_min_ = DaliArcToPercent(answer);
          // If this ballast's physical minimum raises the sector's minimum, the new limit has to
          // be sent.
          if (TNodRessSecteurDali* s = OwnSector(); s != nullptr && s->RaiseMinimum(phys_min_)) {
            requests_ |= DaliBit(kDaliReqMin);
          }
          break;
        case kDaliCmdQueryGroupsLow:
        case kDaliCmdQueryGroupsHigh:
          ApplyGroups(command, answer);
          break;
        default:
          break;
      }
    }
  }
  // For an even address last_result_ still holds the result of the last command, and that decides
  // here.
  if (last_result_ == 255) SecTimerStart(alive_timer_, kDaliAliveSecs);
}

// ---- Texts ------------------------------------------------------------------------------

namespace {

// " (" texts joined by "," ")", or nothing without texts.
std::string Bracketed(const std::string& joined) {
  // The last character is dropped unseen, so a non-empty list must end with its comma: "a,b,"
  // gives " (a,b)".
  if (joined.empty()) return {};
  return " (" + joined.substr(0, joined.size() - 1) + ")";
}

}  // namespace

std::string TNodBallastDali::StatusText() {
  TNodRessSecteurDali* sector = OwnSector();
  // Without a sector of the own kind the connection state is not shown at all.
  if (sector == nullptr) return Lang(kTextDaliInhibited);
  std::string list;
  if (connected_) {
    if ((status_ & 0x01) != 0) list += Lang(kTextDaliBallastFault) + ",";
    if ((status_ & 0x02) != 0) list += Lang(kTextDaliLampFault) + ",";
    std::string text = Lang(kTextDaliConnected) + Bracketed(list);
    if (sector->Manual()) text += " (" + Lang(kTextDaliManual) + ")";
    return text;
  }
  static constexpr uint32_t kBitTexts[8] = {kTextDaliErrCol,   kTextDaliErrBusShort,
                                            kTextDaliErrNoRx,  kTextDaliErrNoAnswer,
                                            0,                 kTextDaliErrFrame,
                                            kTextDaliErrBit,   kTextDaliErrMisc};
  // 255 has all bits set but means success, so it must not be read as a list of errors. For 0x12,
  // bits 1 and 4, only bit 1 adds a text, since entry 4 is 0.
  if (last_result_ != 255) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((last_result_ >> bit & 1) != 0 && kBitTexts[bit] != 0) list += Lang(kBitTexts[bit]) + ",";
    }
  }
  return Lang(kTextDaliUnconnected) + Bracketed(list);
}
