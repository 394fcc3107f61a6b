/*
 * Shares one network's polls among the sites below the folder and turns them into figures.
 * NextSite moves current_ along the children; when it passes the last one, TurnComplete publishes
 * the tallies of that turn and times the lap. Changed counts are only flagged there: Cycle sends
 * their notifications later and drives the witness from the published values. CountPoints,
 * EnableInputs and EnableOutputs work apart from the polling and walk the whole subtree, choosing
 * resources by class id.
 */
#include "fieldbus/kelbus/kelbus_folder.h"

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint16_t kLoopWindowMs = 10000;

// The kind of a point by its class id (DI, DO, AI, AO, SV, FP: 0..5), -1
// for any other; the two-output point counts twice.
int PointKind(int32_t class_id, int& weight) {
  // Set before the switch, so the caller gets a defined weight even with -1.
  weight = 1;
  switch (class_id) {
    case 565:
    case 225:
    case 350:
      return 0;
    case 561:
      weight = 2;
      return 1;
    case 566:
    case 226:
    case 229:
      return 1;
    case 567:
    case 227:
      return 2;
    case 568:
    case 574:
    case 228:
    case 231:
      return 3;
    case 507:
    case 570:
    case 230:
    case 232:
      return 4;
    case 575:
    case 233:
    case 234:
      return 5;
    default:
      return -1;
  }
}

// These are the ids to which PointKind gives kinds 0 and 2. A new input class must go in both
// places, or the counts and the switching will disagree.
bool IsInputClass(int32_t id) {
  return id == 225 || id == 227 || id == 350 || id == 565 || id == 567;
}

// These are the ids of PointKind's kinds 1, 3, 4 and 5. The range starts at 228 because 227 is an
// input.
bool IsOutputClass(int32_t id) {
  return id == 226 || (id >= 228 && id <= 234) || id == 507 || id == 561 || id == 566 ||
         id == 568 || id == 570 || id == 574 || id == 575;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusFolder, TNodRess)

void TNodRessKelBusFolder::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusFolder, kIconRess, kTextKelBusFolderLabel);
}

const TPropTable<TNodRessKelBusFolder>& TNodRessKelBusFolder::Props() {
  using T = TNodRessKelBusFolder;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kKelBusFolderPropConnected), &T::connected_),
      P::Long(PropByHand(kKelBusFolderPropCount), &T::count_).ReadOnly(),
      P::Long(PropByHand(kKelBusFolderPropCountOk), &T::count_ok_).ReadOnly(),
      P::Long({kKelBusFolderPropLoopAverage, kVLong, kPropFlagsShown, 0}, &T::loop_average_)
          .ReadOnly()
          .Named("LoopAverage"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBusFolder::PropertyName(int32_t index) const {
  switch (index) {
    case kKelBusFolderPropCount:
      return TNodName("Count");
    case kKelBusFolderPropCountOk:
      return TNodName("CountOk");
    default:
      break;
  }
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessKelBusFolder::GetProperty(int32_t index, TVODRecord& rec) {
  // A served index ends here even when the result is false; only an index the table does not know
  // goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessKelBusFolder::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessKelBusFolder::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePin(this, kKelBusFolderPropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextKelBusConnectedPin, false, true, 15);
      NodDeclarePinNamed(this, kKelBusFolderPropCount, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Count", false, true, 11);
      NodDeclarePinNamed(this, kKelBusFolderPropCountOk, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "CountOk", false, true, 13);
      // Only LoopAverage is declared through the table, as the other three properties have just
      // been declared as pins.
      Props().Declare(*this, kKelBusFolderPropLoopAverage, kKelBusFolderPropLoopAverage);
      NodSetPinState(this, kRessPropWitness, false, true, 2);
      SetActivationTextId(kTextKelBusWhenUnitDisappears);
      return;
    case kActStart:
      // Written directly, so nothing is notified here; the next SetConnected(true) is then a
      // change and does notify.
      connected_ = false;
      return;
    default:
      return;
  }
}

void TNodRessKelBusFolder::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // Otherwise the next NextSite would go through a pointer to a site that has left the folder.
  if (child == current_) current_ = nullptr;
}

std::string TNodRessKelBusFolder::ValueText() {
  if (!Value()) return Lang(kTextKelBusInhibited);
  if (!connected_) return Lang(kTextKelBusUnconnected);
  return Lang(kTextKelBusConnected) + " (" + std::to_string(count_ok_) + "/" +
         std::to_string(count_) + ")";
}

void TNodRessKelBusFolder::Cycle() {
  // The flag is cleared before the notification, so a change flagged while it runs is kept for the
  // next cycle.
  if (count_changed_) {
    count_changed_ = false;
    NotifyChildChange(kKelBusFolderPropCount);
  }
  if (count_ok_changed_) {
    count_ok_changed_ = false;
    NotifyChildChange(kKelBusFolderPropCountOk);
  }
  // Compares complete turns only, so a turn in progress cannot raise the witness. With 5 sites
  // visited and 4 connected it is on, unless the folder is inhibited.
  SetWitnessInput(Value() && count_ != count_ok_);
}

void TNodRessKelBusFolder::SetConnected(bool on) {
  if (connected_ == on) return;
  connected_ = on;
  NotifyChildChange(kKelBusFolderPropConnected);
}

TNodRessKelBusSite* TNodRessKelBusFolder::SiteAfter(TNod* node) const {
  TNod* n = node == nullptr ? FirstChild() : node->NextSibling();
  for (; n != nullptr; n = n->NextSibling()) {
    if (auto* site = NodCast<TNodRessKelBusSite>(n); site != nullptr && !site->DeletePending()) {
      return site;
    }
  }
  return nullptr;
}

TNodRessKelBusSite* TNodRessKelBusFolder::SiteOfVID(uint32_t vid) const {
  for (TNod* n = FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (auto* site = NodCast<TNodRessKelBusSite>(n);
        site != nullptr && !site->DeletePending() && site->VID() == vid) {
      return site;
    }
  }
  return nullptr;
}

void TNodRessKelBusFolder::DeleteSites() {
  for (TNod* n = FirstChild(); n != nullptr; n = n->NextSibling()) {
    // The loop still reads this node's NextSibling afterwards, so it relies on the deletion being
    // deferred.
    if (NodCast<TNodRessKelBusSite>(n) != nullptr) n->DeleteLater(true);
  }
  current_ = nullptr;
}

TNodRessKelBusFolder::TPointCounts TNodRessKelBusFolder::CountPoints() const {
  TPointCounts counts;
  for (TNod* n = NextInTree(this, false); n != nullptr; n = n->NextInTree(this, false)) {
    auto* ress = NodCast<TNodRess>(n);
    if (ress == nullptr) continue;
    int weight = 1;
    const int kind = PointKind(ress->ClassID(), weight);
    if (kind < 0) continue;
    // A disabled resource of class 561 adds 2 to Total[1] and nothing to Enabled[1].
    counts.Total[kind] += weight;
    if (ress->AsBoolean()) counts.Enabled[kind] += weight;
  }
  return counts;
}

void TNodRessKelBusFolder::EnableInputs(bool on) {
  for (TNod* n = NextInTree(this, false); n != nullptr; n = n->NextInTree(this, false)) {
    if (NodCast<TNodRess>(n) != nullptr && IsInputClass(n->ClassID())) n->SetBoolean(on);
  }
}

void TNodRessKelBusFolder::EnableOutputs(bool on) {
  for (TNod* n = NextInTree(this, false); n != nullptr; n = n->NextInTree(this, false)) {
    if (NodCast<TNodRess>(n) != nullptr && IsOutputClass(n->ClassID())) n->SetBoolean(on);
  }
}

// Drops an unfinished turn without publishing it: Count and CountOk keep the figures of the last
// complete one.
void TNodRessKelBusFolder::ResetPolling() {
  current_ = nullptr;
  turn_count_ = 0;
  turn_ok_ = 0;
  loop_started_ = false;
}

void TNodRessKelBusFolder::TurnComplete() {
  if (count_ != turn_count_) {
    count_ = turn_count_;
    count_changed_ = true;
  }
  if (count_ok_ != turn_ok_) {
    count_ok_ = turn_ok_;
    count_ok_changed_ = true;
  }
  turn_count_ = 0;
  turn_ok_ = 0;
  // Taken on every turn, even when the statistics are starting afresh; that first lap enters
  // neither extreme.
  const int32_t lap = MsTimerLap(lap_stamp_);
  if (loop_started_) {
    // A lap of 0 or 0xFFFF is left out of the extremes, but its turn still counts in the average.
    if (lap != 0 && lap != 0xFFFF) {
      loop_min_ = static_cast<uint16_t>(std::min<int32_t>(loop_min_, lap));
      loop_max_ = static_cast<uint16_t>(std::max<int32_t>(loop_max_, lap));
    }
    ++window_turns_;
    if (MsTimerDone(window_timer_)) {
      // The turn was counted just above, so the divisor is at least 1. With 40 turns in the window
      // the result is 10000 / 40 = 250 ms; fractions are dropped.
      loop_average_ = static_cast<int32_t>(kLoopWindowMs / window_turns_);
      NotifyChildChange(kKelBusFolderPropLoopAverage);
      window_turns_ = 0;
      MsTimerStart(window_timer_, kLoopWindowMs);
    }
  } else {
    // Opposite extremes, so the first usable lap replaces both. The average reads 100 until the
    // first window closes.
    loop_min_ = 0xFFFF;
    loop_max_ = 0;
    loop_started_ = true;
    window_turns_ = 0;
    loop_average_ = 100;
    NotifyChildChange(kKelBusFolderPropLoopAverage);
    MsTimerStart(window_timer_, kLoopWindowMs);
  }
}

TNodRessKelBusSite* TNodRessKelBusFolder::NextSite(TKelBusStats& bus) {
  // The caller has been counting in bus since the last call, so the error figures go back to that
  // site before bus is overwritten below.
  if (current_ != nullptr && bus.Valid != 0) {
    TKelBusStats& s = current_->Stats();
    s.Frame = bus.Frame;
    s.Parity = bus.Parity;
    s.Overload = bus.Overload;
    s.CRC = bus.CRC;
    s.Len = bus.Len;
    s.DelayMax = bus.DelayMax;
  }
  // A site that holds the bus is returned again without being counted twice, and bus stays as the
  // caller passed it.
  if (current_ != nullptr && current_->Hold()) return current_;
  TNodRessKelBusSite* next = SiteAfter(current_);
  // With sites A, B and C, the first three calls after a reset return them in order. The fourth
  // finds nothing after C, publishes Count = 3, and returns A as the first site of the new turn.
  if (next == nullptr) {
    TurnComplete();
    next = SiteAfter(nullptr);
  }
  current_ = next;
  if (current_ == nullptr) {
    KelBusStatsClear(0, bus);
    return nullptr;
  }
  bus = current_->Stats();
  ++turn_count_;
  if (current_->Connected()) ++turn_ok_;
  return current_;
}
