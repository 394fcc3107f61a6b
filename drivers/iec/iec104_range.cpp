/*
 * Ties a block of information objects to pins: input pins feed monitored values to the master, and
 * the master's commands drive output pins. A pin change enters through Changed(), is tested in
 * RecordChange() and, for kinds 1 to 5, stored with its time in a ring that NextChange() reads in
 * order. Ring positions come from running counters, so a change of record size or ring length must
 * rebuild the ring and reset the counters. Cycle() adds forced records at period boundaries.
 * ApplyCommand() goes the other way, from a received element to the outputs.
 */
#include "drivers/iec/iec104_range.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drivers/iec/iec_ids.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEC104AddRange, TNodRess)

namespace {

// 2^24 - 1, the largest address that fits the three octets of an IOA.
constexpr int32_t kIoaMax = 16777215;
constexpr int32_t kFifoMax = 50000;
constexpr int32_t kCommandWitnessSecs = 2;

// Each row holds the element size in octets, the pins per object, the most objects, the type for
// each time mode, whether the kind is monitored, and the pin kind (0 boolean, 1 integer, 2
// analog). For a kind with a FIFO the size must match what ElementOf() builds, or RecordChange()
// drops the record. Kind 6 has 16 pins for each of up to 2 objects, so 32 pins.
constexpr TIec104KindInfo kKinds[11] = {
    {1, 1, 32, {1, 2, 30}, true, 0},     // (0 reads as 1)
    {1, 1, 32, {1, 2, 30}, true, 0},     // 1 single point, SIQ
    {5, 32, 1, {7, 8, 33}, true, 0},     // 2 bitstring of 32 bits
    {3, 1, 32, {11, 12, 35}, true, 1},   // 3 scaled value
    {5, 1, 32, {13, 14, 36}, true, 2},   // 4 short float
    {5, 1, 32, {15, 16, 37}, true, 1},   // 5 integrated total
    {5, 16, 2, {20, 20, 20}, true, 0},   // 6 packed single points with status
    {1, 1, 32, {45, 45, 45}, false, 0},  // 7 single command
    {3, 1, 32, {49, 49, 49}, false, 1},  // 8 set point, scaled
    {5, 1, 32, {50, 50, 50}, false, 2},  // 9 set point, short float
    {4, 32, 1, {51, 51, 51}, false, 0},  // 10 bitstring command
};

// Seconds by period index; 0 means no period. Ranges store the index, not the seconds, so an entry
// inserted in the middle would change the period of saved ranges.
constexpr int32_t kPeriodSecs[22] = {0,    1,    2,    5,     10,    15,    30,     60,
                                     120,  300,  600,  900,   1800,  3600,  7200,   14400,
                                     21600, 28800, 43200, 86400, 172800, 604800};

void AppendLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

uint32_t ReadLe(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  // Octets beyond the end of the view count as zero instead of being read. The octets 34 12 give
  // 0x1234.
  for (int i = 0; i < bytes && at + size_t(i) < b.size(); ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
  return v;
}

int32_t ClampToInt32(double v) {
  // NaN and infinities become 0. The clamp comes before the cast because converting a double
  // outside the int32 range is undefined; 2.5 rounds to 3.
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

const TIec104KindInfo& Iec104KindInfo(int kind) {
  // An unknown kind falls back to row 0, a copy of the single point, so callers get a valid row
  // whatever the number.
  return kKinds[kind >= 1 && kind <= 10 ? kind : 0];
}

int32_t Iec104PeriodSecs(int index) { return index >= 1 && index <= 21 ? kPeriodSecs[index] : 0; }

void TNodRessIEC104AddRange::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdIec104Range, kIconIecRange, kTextIec104RangeLabel);
}

const TPropTable<TNodRessIEC104AddRange>& TNodRessIEC104AddRange::Props() {
  using P = TProps<TNodRessIEC104AddRange>;
  using T = TNodRessIEC104AddRange;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  // The bounds apply to the stored fields, and OnChange names the method that brings the dependent
  // state back in line. The threshold has none because RecordChange() reads it afresh each time.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kIec104RangePropType, kSmall, kPropFlagsStored, kTextIec104Type}, &T::kind_, 1, 10)
          .OnChange(&T::TypeChanged),
      P::Small({kIec104RangePropDate, kSmall, kPropFlagsStored, kTextIec104Date}, &T::date_, 0, 2)
          .OnChange(&T::TypeChanged),
      P::Long({kIec104RangePropAddress, kLong, kPropFlagsStored, kTextIecAddress}, &T::address_, 0, kIoaMax)
          .OnChange(&T::CheckOverlap),
      P::Small({kIec104RangePropCount, kSmall, kPropFlagsStored, kTextIecCount}, &T::count_, 1, 32)
          .OnChange(&T::CountChanged),
      P::Double({kIec104RangePropThreshold, &TNodPropVirtualDouble::StaticClass, kPropFlagsStored,
                 kTextIec104Threshold},
                &T::threshold_, 0, 100),
      P::Long({kIec104RangePropRamChgMax, kLong, kPropFlagsStored, kTextIec104RamChgMax}, &T::ram_chg_max_,
              1, kFifoMax)
          .OnChange(&T::FifoSizeChanged),
      P::Long({kIec104RangePropChgCountMax, kLong, kPropFlagsStored, kTextIec104ChgCountMax},
              &T::chg_count_max_, 1, kFifoMax)
          .OnChange(&T::FifoSizeChanged),
      P::Small({kIec104RangePropTopPeriod, kSmall, kPropFlagsStored, kTextIec104TopPeriod}, &T::top_period_,
               0, 21)
          .OnChange(&T::TopPeriodChanged),
      P::Bool({kIec104RangePropChanged, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored,
               kTextIec104Changed},
              &T::changed_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEC104AddRange::Action(int action) {
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptNoJrnl));
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      MakePins();
      break;
    case kActStart:
      ClearWitnessModes();
      AddWitnessMode(0, Info().Monitor ? kTextIec104WitnessFull : kTextIec104WitnessOutputs, true);
      if (!(Root() != nullptr && Root()->Loading())) MakePins();
      MakeFifo();
      // The pin values at start become the reference for the threshold, so later changes are
      // measured from them.
      TakeLastSent();
      NextSnapshotTime();
      CheckOverlap();
      break;
    case kActStop:
      // RecordChange() and NextChange() both return early on an empty FIFO, so a stopped range
      // neither stores nor delivers changes.
      fifo_.clear();
      fifo_.shrink_to_fit();
      break;
    case kActClockChanged:
      // After the clock is set back, the old boundary would lie in the future and hold up
      // snapshots until time caught up with it.
      NextSnapshotTime();
      break;
    default:
      break;
  }
}

bool TNodRessIEC104AddRange::GetProperty(int32_t index, TVODRecord& rec) {
  if (index >= kIec104RangePropOutFirst && index < kIec104RangePropOutFirst + kIec104PinsMax) {
    // Pins are numbered from 1, so slot 0 of the pin arrays is not used here.
    const int32_t pin = index - kIec104RangePropOutFirst + 1;
    const float v = output_values_[size_t(pin)];
    switch (Info().PinKind) {
      case 0: MakeValueBoolean(rec, v != 0.0f); return true;
      case 1: MakeValueLong(rec, ClampToInt32(v)); return true;
      default: MakeValueDouble(rec, double(v)); return true;
    }
  }
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessIEC104AddRange::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index >= kIec104RangePropOutFirst && index < kIec104RangePropOutFirst + kIec104PinsMax) {
    return false;  // the outputs follow the master's commands only
  }
  if (index == kIec104RangePropChgCountMax) {
    // ChgCountMax stays within RAMChgMax.
    TVODRecord clamped;
    // FifoSizeChanged() applies the same limit again, for the case where RAMChgMax is lowered
    // below the current size.
    MakeValueLong(clamped, std::clamp<int32_t>(ValueAsLong(rec), 1, ram_chg_max_));
    return *Props().Set(*this, index, clamped);
  }
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessIEC104AddRange::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The arrays hold plain pointers to child pins; a removed one must be cleared before
  // InputValue() or SetOutput() uses it again.
  for (auto& p : inputs_) {
    if (p == child) p = nullptr;
  }
  for (auto& p : outputs_) {
    if (p == child) p = nullptr;
  }
}

uint8_t TNodRessIEC104AddRange::TypeId() const {
  // Kind 4 gives 13, 14 or 36 by time mode. Kinds without a time mode repeat one type in all three
  // places.
  return Info().Types[std::clamp<int>(date_, 0, 2)];
}

void TNodRessIEC104AddRange::TypeChanged() {
  // Runs for a new time mode too, so either change empties the FIFO and drops the changes still
  // waiting in it. Records of the old kind could not be read with the new element size.
  if (kind_ > 5 && date_ != 0) date_ = 0;
  count_ = int8_t(std::clamp<int>(count_, 1, Info().MaxObjects));
  MakePins();
  MakeFifo();
  ResetCounters();
  status_words_ = {};
}

void TNodRessIEC104AddRange::CountChanged() {
  // The limit depends on the kind, which the property's own 1..32 bounds do not know: a bitstring
  // is cut to 1, packed single points to 2.
  count_ = int8_t(std::clamp<int>(count_, 1, Info().MaxObjects));
  MakePins();
  CheckOverlap();
}

void TNodRessIEC104AddRange::FifoSizeChanged() {
  // The slot of a record is its number modulo this size, so a new size moves every slot and the
  // counters must restart from 0.
  chg_count_max_ = std::clamp(chg_count_max_, 1, ram_chg_max_);
  if (State() == kNodRunning) MakeFifo();
  ResetCounters();
}

void TNodRessIEC104AddRange::TopPeriodChanged() { NextSnapshotTime(); }

void TNodRessIEC104AddRange::ResetCounters() {
  recorded_ = sent_ = confirmed_ = 0;
}

void TNodRessIEC104AddRange::MakeFifo() {
  if (kind_ > 5) {  // kind 6 and the outputs keep no FIFO
    fifo_.clear();
    fifo_.shrink_to_fit();
    return;
  }
  fifo_.assign(size_t(chg_count_max_) * RecordSize(), 0);
}

void TNodRessIEC104AddRange::MakePins() {
  const TIec104KindInfo& info = Info();
  // Two objects of kind 6 want 2 * 16 = 32 pins; one object wants 16, and the loop below removes
  // pins 17 to 32.
  const int32_t wanted = std::min<int32_t>(int32_t(count_) * info.PinsPerObject, kIec104PinsMax);
  const TNodClass* in_class = &TNodPropIOInBoolean::StaticClass();
  const TNodClass* out_class = &TNodPropIOOutVirtualDigital::StaticClass();
  if (info.PinKind == 1) {
    in_class = &TNodPropIOInInteger::StaticClass();
    out_class = &TNodPropIOOutVirtualInteger::StaticClass();
  } else if (info.PinKind == 2) {
    in_class = &TNodPropIOInAnalog::StaticClass();
    out_class = &TNodPropIOOutVirtualAnalog::StaticClass();
  }
  // Walks all possible pins on both sides, not only the wanted ones, so that leftovers of a former
  // kind or a larger count are removed.
  for (int32_t n = 1; n <= kIec104PinsMax; ++n) {
    const std::string digits = IntToTextPadded(n, 2);
    struct Side {
      int32_t Index;
      std::string Name;
      const TNodClass* Class;
      bool Wanted;
      TNodPropIO** Slot;
    };
    const Side sides[2] = {
        {kIec104RangePropInFirst + n - 1, "InLink" + digits, in_class, info.Monitor && n <= wanted,
         &inputs_[size_t(n)]},
        {kIec104RangePropOutFirst + n - 1, "Output" + digits, out_class,
         !info.Monitor && n <= wanted, &outputs_[size_t(n)]},
    };
    for (const Side& side : sides) {
      TNod* existing = PropertyNode(side.Index);
      // The class must match exactly; a pin of a derived class is replaced as well. A pin that
      // still fits is not deleted.
      if (existing != nullptr && (!side.Wanted || !existing->IsA(*side.Class) ||
                                  &existing->Class() != side.Class)) {
        *side.Slot = nullptr;
        // The slot is cleared first so that it never points at a deleted pin, and the call repeats
        // until it reports nothing left to delete.
        while (DeleteProperty(side.Index, TNod::StaticClass())) {
        }
        existing = nullptr;
      }
      if (!side.Wanted) continue;
      *side.Slot = NodDeclarePinNamed(this, side.Index, *side.Class, side.Name, false, true,
                                      int16_t(n + 2));
    }
  }
}

double TNodRessIEC104AddRange::InputValue(int32_t pin) {
  TNodPropIO* p = inputs_[size_t(pin)];
  // A missing pin reads as 0, so callers may ask for any pin number up to kIec104PinsMax.
  if (p == nullptr) return 0;
  if (auto* b = NodCast<TNodPropIOInBoolean>(p)) return b->Value() ? 1 : 0;
  if (auto* i = NodCast<TNodPropIOInInteger>(p)) return i->Value();
  if (auto* a = NodCast<TNodPropIOInAnalog>(p)) return a->Value();
  return 0;
}

void TNodRessIEC104AddRange::TakeLastSent() {
  for (int32_t n = 1; n <= kIec104PinsMax; ++n) last_sent_[size_t(n)] = InputValue(n);
  status_words_ = {};
  if (kind_ == 2 || kind_ == 6) {
    for (int32_t n = 1; n <= kIec104PinsMax; ++n) {
      if (InputValue(n) == 0) continue;
      // Rebuilds the packed bits from the pins. Kind 2 keeps 32 bits in one word; kind 6 keeps 16
      // pins per word, so pin 17 is bit 0 of word 1.
      if (kind_ == 2) status_words_[0] |= 1u << (n - 1);
      else status_words_[size_t((n - 1) / 16)] |= 1u << ((n - 1) % 16);
    }
  }
}

// Builds one information element, without its address or time, for the object that the pin belongs
// to. The bit kinds take it from the status words, so these must be current before the call. The
// trailing zero octet is the quality descriptor with no flag set.
std::string TNodRessIEC104AddRange::ElementOf(int32_t pin) {
  std::string e;
  const double v = InputValue(pin);
  switch (kind_) {
    case 2:
      AppendLe(e, status_words_[0], 4);
      e.push_back(0);
      break;
    case 3:
      // A value outside 16 bits is sent as the nearest limit: 40000 becomes 32767, the octets FF
      // 7F.
      AppendLe(e, uint32_t(std::clamp(ClampToInt32(v), -32768, 32767)) & 0xFFFF, 2);
      e.push_back(0);
      break;
    case 4: {
      const float f = float(v);
      uint32_t bits = 0;
      // Copies the bit pattern of the float; a numeric conversion would lose the fraction.
      std::memcpy(&bits, &f, 4);
      AppendLe(e, bits, 4);
      e.push_back(0);
      break;
    }
    case 5:
      AppendLe(e, uint32_t(ClampToInt32(v)), 4);
      e.push_back(0);
      break;
    case 6:
      AppendLe(e, status_words_[size_t(std::clamp((pin - 1) / 16, 0, 1))], 4);
      e.push_back(0);
      break;
    default:
      e.push_back(char(v != 0 ? 1 : 0));
      break;
  }
  return e;
}

std::string TNodRessIEC104AddRange::Snapshot() {
  std::string out;
  if (!Info().Monitor) return out;
  const int32_t pins_per_object = Info().PinsPerObject;
  // Asks for the first pin of each object: two objects of kind 6 give pins 1 and 17. The elements
  // follow each other in IOA order without addresses.
  for (int32_t o = 0; o < count_; ++o) out += ElementOf(o * pins_per_object + 1);
  return out;
}

void TNodRessIEC104AddRange::Changed(TNod* node) {
  const int32_t index = node != nullptr ? node->PropertyIndex() : 0;
  // Takes only this range's own input pins, and only for monitored kinds; other notifications go
  // to the base class.
  if (node != nullptr && node->Parent() == this && index >= kIec104RangePropInFirst &&
      index < kIec104RangePropInFirst + kIec104PinsMax && Info().Monitor) {
    RecordChange(index - kIec104RangePropInFirst + 1, false);
    return;
  }
  TNodRess::Changed(node);
}

// Tests a pin's value and appends a record when it counts as a change or when forced is set. The
// status word is updated first because ElementOf() reads it. Once the ring is full, a new record
// overwrites the oldest, and NextChange() skips what was lost.
void TNodRessIEC104AddRange::RecordChange(int32_t pin, bool forced) {
  const double v = InputValue(pin);
  // The status word of the bit kinds follows the pins.
  if ((kind_ == 2 || kind_ == 6) && !in_snapshot_) {
    const bool on = v != 0;
    if (kind_ == 2) {
      const uint32_t bit = 1u << (pin - 1);
      status_words_[0] = on ? (status_words_[0] | bit) : (status_words_[0] & ~bit);
    } else {
      uint32_t& word = status_words_[size_t(std::clamp((pin - 1) / 16, 0, 1))];
      const uint32_t bit = 1u << ((pin - 1) % 16);
      word = on ? (word | bit) : (word & ~bit);
      // The low 16 bits hold the states and the high 16 the change marks: pin 18 is bit 1 of word
      // 1, with its mark in bit 17.
      word |= bit << 16;  // change detection
    }
  }
  bool change = false;
  switch (kind_) {
    case 1:
    case 2:
      change = true;
      break;
    case 3:
    case 4:
    case 5: {
      double& last = last_sent_[size_t(pin)];
      // The threshold is a percentage of the last accepted value. With 200 and 5 percent the step
      // is 10, so 209 is ignored and 210 accepted. Since the reference moves only on acceptance, a
      // slow drift adds up until it passes. A reference of 0 lets any value through.
      if (std::fabs(v - last) >= std::fabs(last * threshold_) / 100.0) {
        change = true;
        last = v;
      }
      break;
    }
    default:
      break;
  }
  // The reference above moves even when recording on change is off; only the storing stops here.
  if (!((change && changed_) || forced) || fifo_.empty()) return;
  const size_t size = RecordSize();
  const size_t at = size_t(recorded_ % uint32_t(chg_count_max_)) * size;
  std::string record;
  // A record is one octet of object offset, the element, then four octets of local time. A
  // bitstring has a single object, so its offset is 0 whichever pin moved.
  record.push_back(char(kind_ == 2 ? 0 : (kind_ == 6 ? (pin - 1) / 16 : pin - 1)));
  record += ElementOf(pin);
  AppendLe(record, uint32_t(LocalNow()), 4);
  if (record.size() != size || at + size > fifo_.size()) return;
  std::memcpy(fifo_.data() + at, record.data(), size);
  ++recorded_;
}

bool TNodRessIEC104AddRange::NextChange(TIec104Change& out) {
  if (fifo_.empty()) return false;
  // The signed difference tells which counter is ahead even after the 32-bit counters wrap.
  if (int32_t(sent_ - recorded_) > 0) sent_ = recorded_;
  if (sent_ == recorded_) return false;
  const uint32_t max = uint32_t(chg_count_max_);
  // Skips records already overwritten. With 10 slots, 12 recorded and none sent, reading resumes
  // at record 2, because 10 and 11 took slots 0 and 1.
  if (recorded_ - sent_ > max) sent_ = recorded_ - max;
  const size_t size = RecordSize();
  const size_t at = size_t(sent_ % max) * size;
  if (at + size > fifo_.size()) return false;
  const std::string_view rec(reinterpret_cast<const char*>(fifo_.data() + at), size);
  out.Offset = uint8_t(rec[0]);
  // The element is what remains after the offset octet and the four time octets.
  out.Element.assign(rec.substr(1, size - 5));
  out.Time = int32_t(ReadLe(rec, size - 4, 4));
  ++sent_;
  return true;
}

uint32_t TNodRessIEC104AddRange::PendingCount() const {
  // Counts from the confirmed records, not the sent ones, so a change still counts after it was
  // sent. The cap reflects that the ring holds no more than its size.
  return std::min<uint32_t>(recorded_ - confirmed_, uint32_t(chg_count_max_));
}

void TNodRessIEC104AddRange::NextSnapshotTime() {
  const int32_t period = Iec104PeriodSecs(top_period_);
  // Rounds down to a multiple of the period, so the first snapshot waits for the next boundary: at
  // 10000 with a period of 900 this gives 9900, and the snapshot falls due at 10800.
  snapshot_time_ = period > 0 ? period * (UTCNow() / period) : 0;
}

void TNodRessIEC104AddRange::Cycle() {
  const int32_t now = UTCNow();
  // The period check runs at most once per clock second, however often the cycle is called.
  if (now != last_second_) {
    last_second_ = now;
    const int32_t period = Iec104PeriodSecs(top_period_);
    if (period > 0 && Info().Monitor) {
      const int32_t t = period * (now / period);
      // If several boundaries went by since the last check, one snapshot stands for them all.
      if (t > snapshot_time_) {
        snapshot_time_ = t;
        in_snapshot_ = true;
        const int32_t pins = std::min<int32_t>(int32_t(count_) * Info().PinsPerObject, kIec104PinsMax);
        if (kind_ == 2) {
          // One record carries all 32 bits, so a single call covers the whole bitstring.
          RecordChange(1, true);
        } else if (kind_ == 6) {
          for (int32_t o = 0; o < count_; ++o) RecordChange(o * 16 + 1, true);
        } else {
          for (int32_t n = 1; n <= pins; ++n) {
            if (inputs_[size_t(n)] != nullptr) RecordChange(n, true);
          }
        }
        in_snapshot_ = false;
      }
    }
  }
  if (kind_ <= 5) {
    // For kinds 1 to 5 the witness lights when the unconfirmed changes fill the ring, the point
    // from which new ones overwrite old ones.
    SetWitnessInput(!fifo_.empty() && PendingCount() >= uint32_t(chg_count_max_));
  } else {
    if (command_witness_ && SecTimerDone(command_timer_)) command_witness_ = false;
    SetWitnessInput(command_witness_);
  }
}

void TNodRessIEC104AddRange::SetOutput(int32_t pin, float value, bool& changed) {
  if (pin < 1 || pin > kIec104PinsMax) return;
  // An unchanged value notifies nobody. The flag is only ever raised here, so one flag can gather
  // the result of many calls, as kind 10 needs.
  if (output_values_[size_t(pin)] == value) return;
  output_values_[size_t(pin)] = value;
  changed = true;
  if (TNodPropIO* p = outputs_[size_t(pin)]) p->NotifyChange();
}

float TNodRessIEC104AddRange::OutputValue(int32_t pin) const {
  return pin >= 1 && pin <= kIec104PinsMax ? output_values_[size_t(pin)] : 0.0f;
}

// Writes a received element to the outputs and returns true only if at least one of them changed.
// False therefore covers a foreign address, a short element and a monitored range, but also a
// command that repeats the present state.
bool TNodRessIEC104AddRange::ApplyCommand(uint32_t ioa, std::string_view element) {
  if (!Holds(ioa) || element.size() < Info().ElementSize || Info().Monitor) return false;
  const int32_t n = int32_t(ioa - FirstIoa()) + 1;
  bool changed = false;
  std::string text = IntToText(int32_t(ioa)) + " = ";
  switch (kind_) {
    case 7: {
      const uint8_t sco = uint8_t(element[0]);
      // Bits 2 to 6 are the qualifier; the select bit above them is masked out. 0x0D gives state 1
      // and qualifier 3, a persistent output.
      const uint8_t qu = (sco >> 2) & 0x1F;
      if (qu != 0 && qu != 3) return false;  // pulses change nothing
      SetOutput(n, (sco & 1) != 0 ? 1.0f : 0.0f, changed);
      text += (sco & 1) != 0 ? "True" : "False";
      break;
    }
    case 8: {
      // The cast to int16 restores the sign: the octets FF FF give -1. The qualifier octet after
      // the value is not used.
      const int16_t v = int16_t(ReadLe(element, 0, 2));
      SetOutput(n, float(v), changed);
      text += IntToText(v);
      break;
    }
    case 9: {
      const uint32_t bits = ReadLe(element, 0, 4);
      float f = 0;
      std::memcpy(&f, &bits, 4);
      // A NaN differs even from itself, so SetOutput() would report a change on every repeat of
      // it.
      if (!std::isfinite(f)) return false;
      SetOutput(n, f, changed);
      text += FloatToTextCore(f, 8, '.', true);
      break;
    }
    case 10: {
      const uint32_t bsi = ReadLe(element, 0, 4);
      // Bit 0 drives pin 1 and bit 31 drives pin 32, while the text below is written with the
      // highest bit first.
      for (int32_t b = 0; b < 32; ++b) SetOutput(b + 1, ((bsi >> b) & 1) != 0 ? 1.0f : 0.0f, changed);
      for (int32_t b = 31; b >= 0; --b) text.push_back(((bsi >> b) & 1) != 0 ? '1' : '0');
      break;
    }
    default:
      return false;
  }
  if (!changed) return false;
  last_command_ = text;
  JournalEvent(kJrnlPulse, JrnlMode(), StatusValueText(), 0, false);
  command_witness_ = true;
  // The timer restarts with each effective command; Cycle() puts the witness out when it has run
  // down.
  SecTimerStart(command_timer_, kCommandWitnessSecs);
  SetWitnessInput(true);
  return true;
}

void TNodRessIEC104AddRange::CheckOverlap() {
  bool overlap = false;
  if (TNod* site = Parent()) {
    for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* other = NodCast<TNodRessIEC104AddRange>(c);
      if (other == nullptr || other == this || other->count_ < 1) continue;
      // Both ends belong to a range: 100..109 and 109..115 overlap, 100..109 and 110..115 do not.
      // Only this range's mark is set, so a sibling keeps its own until it checks again.
      if (other->FirstIoa() <= LastIoa() && FirstIoa() <= other->LastIoa()) overlap = true;
    }
  }
  overlap_ = overlap;
}

std::string TNodRessIEC104AddRange::ValueText() {
  if (Info().Monitor && kind_ <= 5) {
    const uint32_t pending = PendingCount();
    std::string text = std::string(GetLangText(kTextIec104ChangesInMemory)) + ": " +
                       IntToText(int32_t(pending));
    if (pending > 0) {
      // Octets held by the waiting records: three single points at 1 + 1 + 4 octets each give 18.
      text += " (" + IntToText(int32_t(pending * RecordSize())) + " " +
              std::string(GetLangText(kTextIec104Octets)) + ")";
    }
    return text;
  }
  if (Info().Monitor) return {};
  // No command has changed an output yet, since ApplyCommand() fills this text only on a change.
  if (last_command_.empty()) return std::string(GetLangText(kTextIec104Waiting));
  return std::string(GetLangText(kTextIec104LastAddress)) + ": " + last_command_;
}

namespace {
void SetLongProperty(TNod* node, int32_t index, int32_t value) {
  TVODRecord rec;
  MakeValueLong(rec, value);
  node->SetProperty(index, rec);
}
}  // namespace

// The setters go through SetProperty() instead of writing the fields, so the bounds and the change
// handlers of the table apply to them too.
void TNodRessIEC104AddRange::SetKind(int kind) { SetLongProperty(this, kIec104RangePropType, kind); }
void TNodRessIEC104AddRange::SetTimeMode(int mode) { SetLongProperty(this, kIec104RangePropDate, mode); }
void TNodRessIEC104AddRange::SetFirstIoa(int32_t ioa) {
  SetLongProperty(this, kIec104RangePropAddress, ioa);
}
void TNodRessIEC104AddRange::SetCount(int32_t count) {
  SetLongProperty(this, kIec104RangePropCount, count);
}
void TNodRessIEC104AddRange::SetThreshold(double percent) {
  TVODRecord rec;
  MakeValueDouble(rec, percent);
  SetProperty(kIec104RangePropThreshold, rec);
}
void TNodRessIEC104AddRange::SetChgCountMax(int32_t count) {
  SetLongProperty(this, kIec104RangePropChgCountMax, count);
}
void TNodRessIEC104AddRange::SetTopPeriod(int index) {
  SetLongProperty(this, kIec104RangePropTopPeriod, index);
}
void TNodRessIEC104AddRange::SetChangedOn(bool on) {
  TVODRecord rec;
  MakeValueBoolean(rec, on);
  SetProperty(kIec104RangePropChanged, rec);
}
