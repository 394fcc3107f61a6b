/*
 * Counts seconds of uptime into a value while an input is on, and keeps a formatted text of it.
 * Cycle reads the input pins, lets ChronoStep do the arithmetic, stores value and text, and sets
 * the witness. last_count_ is the uptime up to which time has been accounted for; the start action
 * and each branch of Cycle keep it current, so stopped time is not added later.
 */
#include "logic/computed/chrono.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/computed/computed_ids.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessChrono, TNodRess)

namespace {

constexpr size_t kChronoTextMax = 31;

}  // namespace

int32_t ChronoStep(int32_t value, int32_t dt, bool down, bool modulo, int32_t set_point,
                   bool& wrapped) {
  // 64 bits: a long pause of a wide count cannot overflow.
  int64_t v = value;
  // A set point of 9 gives a span of 10, for the values 0 to 9. The set point property starts at
  // 0, so the span is at least 1 and can divide.
  const int64_t span = int64_t(set_point) + 1;
  if (down) {
    v -= dt;
    if (v < 0) {
      if (modulo) {
        wrapped = true;
        // The remainder of a negative number is negative in C++, hence the added span. With span
        // 10, 2 less 5 is -3, and -3 becomes 7.
        v = ((v % span) + span) % span;
      } else {
        v = 0;
      }
    }
  } else {
    v += dt;
    if (modulo && v > set_point) {
      wrapped = true;
      // With set point 9, 8 plus 5 is 13 and becomes 3. The set point itself is still a valid
      // value and does not wrap.
      v %= span;
    }
  }
  // Also the upper stop of a count without modulo, and it makes the narrowing to 32 bits lossless.
  return int32_t(std::clamp<int64_t>(v, 0, TNodRessChrono::kValueMax));
}

void TNodRessChrono::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessChrono, kIconRessChrono, kCmpTextChronoLabel);
}

TNodName TNodRessChrono::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"TrueStr", "FalseStr",  "SetPoint", "Modulo",
                                           "TimeMode", "Input",    "Countdown", "Set",
                                           "Clear",    "Hold",     "Value",     "Output"};
  // The names must stay in the order of the property numbers: 35 takes the first, 46 the twelfth.
  if (index >= kPropTrueStr && index <= kPropOutput) return TNodName(kNames[index - kPropTrueStr]);
  return TNodRess::PropertyName(index);
}

const TPropTable<TNodRessChrono>& TNodRessChrono::Props() {
  using P = TProps<TNodRessChrono>;
  using T = TNodRessChrono;
  static constexpr P::Row kRows[] = {
      P::Text({kPropTrueStr, kVString, kComputedFlags, 0}, &T::true_str_, kChronoTextMax),
      P::Text({kPropFalseStr, kVString, kComputedFlags, 0}, &T::false_str_, kChronoTextMax),
      P::Long({kPropSetPoint, kVLong, kComputedFlags, 0}, &T::set_point_, 0, kValueMax),
      P::Bool({kPropModulo, kVBool, kComputedFlags, 0}, &T::modulo_),
      P::Small({kPropTimeMode, kVSmall, kComputedFlags, 0}, &T::time_mode_, 0, 20),
      P::Long(PropByHand(kPropValue), &T::value_, 0, kValueMax),
      P::Text(PropByHand(kPropOutput), &T::output_, kChronoTextMax).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessChrono::Action(int action) {
  if (action == kActCreate) {
    SetActivationTextId(kCmpTextValueReachesSetPoint);
    time_mode_ = 12;
  }
  TNodRess::Action(action);
  if (action == kActStart) {
    // Latched at start: the first cycle must not count the time since the
    // uptime origin.
    last_count_ = UptimeSecs();
    return;
  }
  if (action != kActCreate) return;
  // Covers the settings from TrueStr to TimeMode; Value and Output are declared as output pins
  // below, and the property table just serves their reading and writing.
  Props().Declare(*this, kPropTrueStr, kPropTimeMode);
  const TNodClass& in = TNodPropIOInBoolean::StaticClass();
  NodDeclarePinNamed(this, kPropInput, in, "Input", true, true, 6);
  NodDeclarePinNamed(this, kPropCountdown, in, "Countdown", false, true, 9);
  NodDeclarePinNamed(this, kPropSet, in, "Set", false, true, 12);
  NodDeclarePinNamed(this, kPropClear, in, "Clear", false, true, 15);
  NodDeclarePinNamed(this, kPropHold, in, "Hold", false, true, 18);
  const TNodClass& out = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePinNamed(this, kPropValue, out, "Value", true, true, 6);
  NodDeclarePinNamed(this, kPropOutput, out, "Output", false, true, 12);
}

bool TNodRessChrono::GetProperty(int32_t index, TVODRecord& rec) {
  // The test asks whether the table knows the index, not whether it succeeded, so a false from the
  // table is returned and the base class is not tried.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessChrono::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessChrono::Cycle() {
  const int32_t now = UptimeSecs();
  int32_t value = value_;
  bool wrapped = false;
  // Clear wins over Set, and Set over counting.
  if (ChildBoolean(kPropClear)) {
    value = 0;
    last_count_ = now;
  } else if (ChildBoolean(kPropSet)) {
    value = set_point_;
    last_count_ = now;
  } else if (ChildBoolean(kPropInput)) {
    if (now != last_count_) {
      // If uptime has gone backwards, one second is counted: with 500 stored and 3 read,
      // last_count_ becomes 2 and the step is 1.
      if (now < last_count_) last_count_ = now - 1;
      value = ChronoStep(value, now - last_count_, ChildBoolean(kPropCountdown), modulo_,
                         set_point_, wrapped);
      last_count_ = now;
    }
  } else {
    // Time while stopped is not counted later.
    last_count_ = now;
  }
  if (StoreLong(kPropValue, value, value_) && !ChildBoolean(kPropHold))
    StoreString(kPropOutput, FormatSecs(value_, time_mode_), output_, kChronoTextMax);
  // A wrapped count may already be below the set point, as in 8 plus 5 giving 3 with set point 9.
  // wrapped is local, so it raises the witness for this one cycle.
  SetWitnessInput(value_ >= set_point_ || wrapped);
}

std::string TNodRessChrono::ValueText() {
  std::string text = ChildBoolean(kPropInput) ? true_str_ : false_str_;
  text += ' ';
  text += FormatSecs(value_, time_mode_);
  return text;
}

std::string TNodRessChrono::ValueText16() {
  // Five characters, a colon and ten digits make 16; 75 gives 0000000075. The largest value,
  // 1000000000, has exactly ten digits.
  std::string text = StrPadRight("Sec.", 5) + ":" + StrPadLeft(IntToText(value_), 10, '0');
  if (text.size() > 16) text.resize(16);
  return text;
}

char TNodRessChrono::ActiveChar() { return ChildBoolean(kPropInput) ? 'C' : 'c'; }

void TNodRessChrono::WriteOutputText(bool raw, std::string_view text) {
  if (!raw) {
    value_ = std::clamp(TextToIntLoose(text), 0, kValueMax);
    return;
  }
  // A linked input takes its state from elsewhere, so it is not written. Otherwise a first
  // character of 1, A or a switches it on, and other or empty text switches it off.
  auto* input = NodCast<TNodPropIOIn>(PropertyNode(kPropInput));
  if (input == nullptr || input->IsLinked()) return;
  SetChildBoolean(kPropInput, !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a'));
}

void TNodRessChrono::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kCmpTextMeasureKind;
  out.Picture = kPictureRessChrono;
}
