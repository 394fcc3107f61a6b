/*
 * Keeps the level and lighting parameters of one DALI sector and turns changes to them into queued
 * frames. Property writes and input pins are held to the limits, then leave a bit in a request
 * mask: the sector's own mask when it holds a group, the masks of its connected ballasts
 * otherwise. BuildCommands later empties the sector's mask into the queue, reading the values at
 * that moment, so several changes made before a send go out as one. CountBallasts and Cycle feed
 * the counts and the lamp-fault byte from which the fault, the witness and the status text are
 * derived.
 */
#include "meters/dali/dali_sector.h"

#include <algorithm>

#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "meters/dali/dali_ballast.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessSecteurDali, TNodDaliSectorBase)

void TNodRessSecteurDali::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdDaliSector, 4172018, kTextDaliSectorLabel);
}

namespace {

// Each ballast of the module whose sector is s.
template <class F>
void ForEachOwnBallast(TNodRessSecteurDali& s, F&& visit) {
  // Ballasts are numbered from 1 and the walk ends at the first null. A node of another class is
  // skipped without ending it. Without a module nothing is visited, so callers need no test of
  // their own.
  TNodRessTAVELDali* m = s.Module();
  if (m == nullptr) return;
  for (int32_t n = 1; TNodDaliBallastBase* base = m->Ballast(n); ++n) {
    auto* b = NodCast<TNodBallastDali>(base);
    if (b != nullptr && b->Sector() == &s) visit(*b);
  }
}

}  // namespace

// ---- Properties ----------------------------------------------------------------------

bool TNodRessSecteurDali::ClampedLevel(int32_t index, const TVODRecord& rec, int8_t& field) {
  // Zero passes through even below the minimum, because it means off. With limits 20..80, 10
  // becomes 20, 95 becomes 80 and 0 stays 0. The result is true only when the stored value
  // changed, which callers use to avoid sending a frame for nothing.
  const int32_t v = ValueAsLong(rec);
  const int32_t kept = v == 0 ? 0 : std::clamp<int32_t>(v, min_, max_);
  if (field == kept) return false;
  field = static_cast<int8_t>(kept);
  NotifyChildChange(index);
  return true;
}

bool TNodRessSecteurDali::WriteMax(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec) {
  // The current minimum is the lower bound, so min_ <= max_ holds after the write; the std::clamp
  // calls on these two fields depend on that order.
  const int8_t v = static_cast<int8_t>(std::clamp<int32_t>(ValueAsLong(rec), s.min_, 100));
  if (v != s.max_) {
    s.max_ = v;
    s.NotifyChildChange(index);
    s.RequestMax();
  }
  return true;
}

bool TNodRessSecteurDali::WriteMin(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec) {
  // The physical minimum is capped at max_ so that the lower bound can't pass the upper one, which
  // std::clamp requires. With lowest_min_ 10 and max_ 80, a write of 5 gives 10 and a write of 90
  // gives 80.
  const int32_t low = std::min<int32_t>(s.lowest_min_, s.max_);
  const int8_t v = static_cast<int8_t>(std::clamp<int32_t>(ValueAsLong(rec), low, s.max_));
  if (v != s.min_) {
    s.min_ = v;
    s.NotifyChildChange(index);
    s.RequestMin();
  }
  return true;
}

bool TNodRessSecteurDali::WriteLevel(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec) {
  // One writer serves two properties: the index picks the field here and the matching request bit
  // below, and both choices must stay in step.
  int8_t& field = index == kDaliSectorPropPwOnLevel ? s.power_on_ : s.failure_;
  if (s.ClampedLevel(index, rec, field)) {
    s.RequestSettings(DaliBit(index == kDaliSectorPropPwOnLevel ? kDaliReqPowerOn
                                                                : kDaliReqFailure));
  }
  return true;
}

bool TNodRessSecteurDali::WriteManualVal(TNodRessSecteurDali& s, int32_t index,
                                         const TVODRecord& rec) {
  if (s.ClampedLevel(index, rec, s.manual_val_)) s.RequestLevel();
  return true;
}

bool TNodRessSecteurDali::ReadManualVal(TNodRessSecteurDali& s, TVODRecord& rec) {
  MakeValueDouble(rec, s.manual_val_);
  return true;
}

bool TNodRessSecteurDali::ReadCount(TNodRessSecteurDali& s, TVODRecord& rec) {
  MakeValueDouble(rec, s.count_);
  return true;
}

bool TNodRessSecteurDali::ReadCountOk(TNodRessSecteurDali& s, TVODRecord& rec) {
  MakeValueDouble(rec, s.count_ok_);
  return true;
}

const TPropTable<TNodRessSecteurDali>& TNodRessSecteurDali::Props() {
  using T = TNodRessSecteurDali;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kStored = kPropFlagsStored;
  // Rows with a WrittenBy writer have no bounds here, because their limits depend on the current
  // min_ and max_. A new row between SyncSector and ManualVal also falls in the range that Action
  // declares on creation.
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kDaliSectorPropCount), &T::ReadCount),
      P::Computed(PropByHand(kDaliSectorPropCountOk), &T::ReadCountOk),
      P::Bool({kDaliSectorPropSyncSector, kVBool, kStored, kTextDaliPropSyncSector},
              &T::sync_sector_)
          .OnChange(&T::SyncChanged),
      P::Small({kDaliSectorPropGroupDali, kVSmall, kStored, kTextDaliPropGroupDali}, &T::group_,
               0, kDaliNoGroup),
      P::Small({kDaliSectorPropMaxLevel, kVSmall, kStored, kTextDaliPropMaxLevel}, &T::max_)
          .WrittenBy(&T::WriteMax),
      P::Small({kDaliSectorPropMinLevel, kVSmall, kStored, kTextDaliPropMinLevel}, &T::min_)
          .WrittenBy(&T::WriteMin),
      P::Small({kDaliSectorPropFadeTime, kVSmall, kStored, kTextDaliPropFadeTime}, &T::fade_, 0,
               kDaliFadeChoices - 1)
          .OnChange(&T::RequestFade),
      P::Small({kDaliSectorPropPwOnLevel, kVSmall, kStored, kTextDaliPropPwOnLevel},
               &T::power_on_)
          .WrittenBy(&T::WriteLevel),
      P::Small({kDaliSectorPropDefLevel, kVSmall, kStored, kTextDaliPropDefLevel}, &T::failure_)
          .WrittenBy(&T::WriteLevel),
      P::Small({kDaliSectorPropManual, kVSmall, kStored, kTextDaliPropManual}, &T::manual_, 0, 2)
          .OnChange(&T::RequestLevel),
      P::Small({kDaliSectorPropManualVal, kVSmall, kStored, kTextDaliPropManualVal}, &T::manual_val_)
          .ReadBy(&T::ReadManualVal)
          .WrittenBy(&T::WriteManualVal),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessSecteurDali::PropertyName(int32_t index) const {
  return TNodDaliSectorBase::PropertyName(index);
}

bool TNodRessSecteurDali::GetProperty(int32_t index, TVODRecord& rec) {
  // The table is asked first; an index it doesn't serve, such as the Set and SetPoint pins, goes
  // on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodDaliSectorBase::GetProperty(index, rec);
}

bool TNodRessSecteurDali::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodDaliSectorBase::SetProperty(index, rec);
}

// ---- Lifecycle -------------------------------------------------------------------------

void TNodRessSecteurDali::Action(int action) {
  TNodDaliSectorBase::Action(action);
  switch (action) {
    case kActCreate:
      // The mode numbers must match the cases of FaultNow, which switches on WMode.
      AddWitnessMode(0, kTextDaliWhenBallastGone, true);
      AddWitnessMode(1, kTextDaliWhenLampFault, false);
      AddWitnessMode(2, kTextDaliWhenEither, false);
      NodDeclarePin(this, kDaliSectorPropSet, TNodPropIOInBoolean::StaticClass(), kTextDaliPropSet,
                    false, true, 11);
      NodDeclarePin(this, kDaliSectorPropSetPoint, TNodPropIOInInteger::StaticClass(),
                    kTextDaliPropSetPoint, true, true, 13);
      NodDeclarePin(this, kDaliSectorPropCount, TNodPropIOOutVirtualAnalog::StaticClass(),
                    kTextDaliModCount, false, true, 11);
      NodDeclarePin(this, kDaliSectorPropCountOk, TNodPropIOOutVirtualAnalog::StaticClass(),
                    kTextDaliModCountOk, false, true, 13);
      Props().Declare(*this, kDaliSectorPropSyncSector, kDaliSectorPropManualVal);
      return;
    case kActStart:
      // The group is taken before the recount is asked for. A sector that already holds one keeps
      // it, so its ballasts' membership stays valid across a start.
      if (sync_sector_ && !HasGroup()) StoreGroup(FreeGroup());
      if (TNodRessTAVELDali* m = Module()) m->RequestRecount();
      return;
    default:
      return;
  }
}

void TNodRessSecteurDali::AfterCopy(TNod* from) {
  TNodDaliSectorBase::AfterCopy(from);
  // The copied number belongs to the source sector. It is cleared before FreeGroup runs, so the
  // copy neither keeps it nor counts it as its own.
  group_ = kDaliNoGroup;
  if (sync_sector_) StoreGroup(FreeGroup());
}

void TNodRessSecteurDali::RunStateChanged() {
  TNodDaliSectorBase::RunStateChanged();
  // Only the stop is handled. Disconnected ballasts are then passed over by RequestSettings and
  // left out of CountOk at the next count.
  if (Running()) return;
  ForEachOwnBallast(*this, [](TNodBallastDali& b) { b.SetConnected(false); });
}

TNodRessTAVELDali* TNodRessSecteurDali::Module() const {
  return NodCast<TNodRessTAVELDali>(Parent());
}

// ---- Inputs and settings -------------------------------------------------------------

bool TNodRessSecteurDali::SetPointInput(int32_t& value) const {
  // Without the pin, value is left untouched and false is returned; SectorLevel relies on this by
  // starting from 0.
  auto* pin = NodCast<TNodPropIOInInteger>(PropertyNode(kDaliSectorPropSetPoint));
  if (pin == nullptr) return false;
  value = pin->Value();
  return true;
}

bool TNodRessSecteurDali::SetInput() const {
  auto* pin = NodCast<TNodPropIOInBoolean>(PropertyNode(kDaliSectorPropSet));
  return pin != nullptr && pin->Value();
}

uint8_t TNodRessSecteurDali::SectorLevel() {
  // A forced value bypasses the set point and is held to 0..100 here; the sector's own limits are
  // applied when ManualVal is written.
  if (manual_ != 0) return static_cast<uint8_t>(std::clamp<int32_t>(manual_val_, 0, 100));
  int32_t set_point = 0;
  SetPointInput(set_point);
  // Zero is tested before the clamp, which would otherwise lift it to min_ and keep the lamps lit.
  // With limits 20..80, a set point of 5 gives 20, 90 gives 80, and 0 or less gives 0.
  if (set_point <= 0) return 0;
  return static_cast<uint8_t>(std::clamp<int32_t>(set_point, min_, max_));
}

TDaliSettings TNodRessSecteurDali::Settings() {
  TDaliSettings s;
  s.Level = SectorLevel();
  s.MaxLevel = static_cast<uint8_t>(max_);
  s.MinLevel = static_cast<uint8_t>(min_);
  s.FadeChoice = static_cast<uint8_t>(fade_);
  s.PowerOnLevel = static_cast<uint8_t>(power_on_);
  s.FailureLevel = static_cast<uint8_t>(failure_);
  return s;
}

void TNodRessSecteurDali::RequestSettings(uint16_t bits) {
  // With a group the bits gather in the sector's mask until BuildCommands sends them once to the
  // group address. Without one, ballasts that aren't connected don't receive the request.
  if (HasGroup()) {
    requests_ |= bits;
    return;
  }
  ForEachOwnBallast(*this, [&](TNodBallastDali& b) {
    if (b.IsConnected()) b.AddRequests(bits);
  });
}

bool TNodRessSecteurDali::RaiseMinimum(uint8_t percent) {
  // This floor only rises, and WriteMin uses it for later writes. With limits 10..30, a report of
  // 40 moves both min_ and max_ to 40, which keeps them in order.
  lowest_min_ = std::max(lowest_min_, percent);
  if (min_ >= percent) return false;
  min_ = static_cast<int8_t>(std::min<int32_t>(percent, 100));
  if (max_ < min_) max_ = min_;
  NotifyChildChange(kDaliSectorPropMinLevel);
  return true;
}

void TNodRessSecteurDali::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this) {
    switch (node->PropertyIndex()) {
      case kDaliSectorPropSet:
        // Only a true input asks for a send; its return to false does nothing.
        if (SetInput()) RequestLevel();
        return;
      case kDaliSectorPropSetPoint:
        // While forced, the level comes from ManualVal, so a new set point would not alter what is
        // sent.
        if (manual_ == 0) RequestLevel();
        return;
      default:
        break;
    }
  }
  TNodDaliSectorBase::Changed(node);
}

// ---- Groups ----------------------------------------------------------------------------

void TNodRessSecteurDali::StoreGroup(uint8_t group) {
  if (group_ == int8_t(group)) return;
  group_ = int8_t(group);
  NotifyChildChange(kDaliSectorPropGroupDali);
}

uint8_t TNodRessSecteurDali::FreeGroup() {
  uint16_t taken = 0;
  if (TNodRessTAVELDali* m = Module()) {
    // The sector itself is part of this walk, so a group it still holds counts as taken. With
    // groups 0, 1 and 3 held, taken is binary 1011 and the result is 2.
    for (int32_t n = 1; TNodDaliSectorBase* other = m->Sector(n); ++n) {
      auto* s = NodCast<TNodRessSecteurDali>(other);
      if (s != nullptr && s->HasGroup()) taken |= DaliBit(s->Group());
    }
  } else if (HasGroup()) {
    taken |= DaliBit(Group());
  }
  for (uint8_t g = 0; g < kDaliNoGroup; ++g) {
    if ((taken >> g & 1) == 0) return g;
  }
  // With the 16 groups taken, the option is switched off as a side effect, and the sector goes on
  // commanding its ballasts one by one.
  StoreBoolean(kDaliSectorPropSyncSector, false, sync_sector_);
  return kDaliNoGroup;
}

void TNodRessSecteurDali::SyncChanged() {
  if (sync_sector_) {
    if (HasGroup()) return;
    const uint8_t group = FreeGroup();
    StoreGroup(group);
    if (group == kDaliNoGroup) return;
    // Connected ballasts are marked for synchronisation only once the new group is stored.
    ForEachOwnBallast(*this, [](TNodBallastDali& b) {
      if (b.IsConnected()) b.NeedSync();
    });
    return;
  }
  if (!HasGroup()) return;
  // The mask is taken while the group is still held. Clearing the group first would lose the
  // number the ballasts have to be removed from.
  const uint16_t group = DaliBit(Group());
  ForEachOwnBallast(*this, [&](TNodBallastDali& b) {
    if (b.IsConnected()) b.RemoveGroups(group);
  });
  StoreGroup(kDaliNoGroup);
}

// ---- Cycle and commands -------------------------------------------------------------

void TNodRessSecteurDali::CountBallasts() {
  // Counting in locals means a change is reported once, with the final figure, and not for each
  // ballast passed.
  uint8_t count = 0;
  uint8_t ok = 0;
  ForEachOwnBallast(*this, [&](TNodBallastDali& b) {
    ++count;
    if (b.IsConnected()) ++ok;
  });
  if (count != count_) {
    count_ = count;
    NotifyChildChange(kDaliSectorPropCount);
  }
  if (ok != count_ok_) {
    count_ok_ = ok;
    NotifyChildChange(kDaliSectorPropCountOk);
  }
  // The fault follows the counts at once, not at the next second: the
  // status never reads a fault the counts no longer show.
  UpdateFault();
}

void TNodRessSecteurDali::Cycle() {
  const int32_t second = Root() != nullptr ? Root()->CurrentSecond() : 0;
  // The body runs at most once per value of the root's second, however often Cycle is called.
  // Starting last_second_ at -1 lets the first call through.
  if (second == last_second_) return;
  last_second_ = second;
  TNodRessTAVELDali* m = Module();
  if (m != nullptr && m->BallastFolder() != nullptr) {
    // The byte is rebuilt from zero at each pass, so a lamp fault clears once no ballast reports
    // it. The statuses are OR-ed together and the mask then keeps the one bit that FaultNow tests
    // for non-zero.
    lamp_fault_ = 0;
    ForEachOwnBallast(*this, [&](TNodBallastDali& b) {
      b.Tick();
      lamp_fault_ |= b.Status();
    });
    lamp_fault_ &= 0x02;
  }
  UpdateFault();
}

bool TNodRessSecteurDali::FaultNow() {
  // With Count 4, CountOk 3 and no lamp fault, modes 0 and 2 give a fault and mode 1 doesn't. A
  // mode other than 0 or 1 is treated as "either".
  const bool missing = count_ != count_ok_;
  switch (WMode()) {
    case 0:
      return missing;
    case 1:
      return lamp_fault_ != 0;
    default:
      return missing || lamp_fault_ != 0;
  }
}

void TNodRessSecteurDali::UpdateFault() {
  const bool fault = FaultNow();
  SetFault(fault);
  SetWitnessInput(fault);
}

bool TNodRessSecteurDali::BuildCommands(TDaliQueue& queue) {
  TNodRessTAVELDali* m = Module();
  if (m == nullptr || m->BallastFolder() == nullptr) return true;
  const int32_t count = m->BallastCount();
  // The cursor survives between calls, so a walk cut short by a full queue resumes at the next
  // ballast. With 5 ballasts and a stop after the third, this call returns false; the next does 4
  // and 5, resets the cursor and returns true. The ballast list may have shrunk meanwhile, hence
  // the restart.
  if (cursor_ > count) cursor_ = 0;
  bool done = false;
  bool any_connected = false;
  for (;;) {
    ++cursor_;
    if (cursor_ > count) {
      cursor_ = 0;
      done = true;
      break;
    }
    auto* b = NodCast<TNodBallastDali>(m->Ballast(cursor_));
    if (b != nullptr && b->Sector() == this) {
      b->BuildCommands(queue);
      if (b->IsConnected()) any_connected = true;
    }
    // The fill is tested after a ballast has queued its frames, so the queue can pass the
    // threshold by what that ballast added.
    if (queue.Bytes() >= kDaliSectorQueueBytes) break;
  }
  if (!any_connected || !HasGroup()) return done;
  // The group waits for its own pending frames as a ballast does.
  const uint8_t base = DaliGroupAddressByte(Group());
  // Leaving here keeps the bits in requests_, so the settings are sent by a later call.
  if (queue.SentTo(base)) return done;
  const TDaliSettings s = Settings();
  // The order matters: limits and fade are queued ahead of the level. Each bit is cleared as its
  // frame is queued, so a request made afterwards sets it again and is sent anew.
  for (uint8_t bit : {kDaliReqMax, kDaliReqMin, kDaliReqFade, kDaliReqLevel, kDaliReqPowerOn,
                      kDaliReqFailure}) {
    if ((requests_ & DaliBit(bit)) == 0) continue;
    requests_ &= uint16_t(~DaliBit(bit));
    DaliQueueRequest(queue, bit, base, s);
  }
  return done;
}

// ---- Texts -----------------------------------------------------------------------------

std::string TNodRessSecteurDali::ValueText() {
  if (!Running()) return Lang(kTextDaliInhibited);
  const bool missing = count_ != count_ok_;
  const bool lamp = lamp_fault_ != 0;
  std::string text = Lang(kTextDaliNormal);
  if (FaultNow()) {
    const uint8_t mode = static_cast<uint8_t>(WMode());
    text = Lang(kTextDaliFault);
    // A cause is named only if the mode counts it, so mode 2 can show both. With 3 of 4 ballasts
    // answering, the text gains "(3/4)" and the no-answer wording.
    if (missing && mode != 1) {
      text += " (" + std::to_string(count_ok_) + "/" + std::to_string(count_) + ") (" +
              Lang(kTextDaliNoAnswer) + ")";
    }
    if (lamp && mode != 0) text += " (" + Lang(kTextDaliLampFault) + ")";
  }
  if (manual_ != 0) text += " (" + Lang(kTextDaliManual) + ")";
  return text;
}

// Registers the ballast class along with the sector, so one call makes both node types known to
// the registry.
void RegisterMetersDaliClasses() {
  RegisterNodClass(TNodRessSecteurDali::StaticClass());
  RegisterNodClass(TNodBallastDali::StaticClass());
}
