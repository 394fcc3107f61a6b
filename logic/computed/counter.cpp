/*
 * Keeps a bounded running total of input edges or analogue rises and presents it on pins, pages,
 * sprites and short text displays. Action creates the pins and properties, and RebuildIn keeps the
 * class of the In pin in line with fall_. Cycle compares the input with the one remembered from
 * the cycle before, applies clear, set or counting, then takes the shot and updates the witness.
 * The display methods work from the stored value_ and the pins. The pointers in_, integer_ and
 * decimal_ refer to child nodes and are dropped in ChildRemoved.
 */
#include "logic/computed/counter.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/computed/computed_ids.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_sprite.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessCptDcpt, TNodRess)

double CounterStep(double value, double increment) {
  // The total stops at either end and does not wrap: a value of 2 with an increment of -5 gives 0.
  const double sum = std::clamp(value + increment, 0.0, kComputedLimit);
  // Through its text: ten steps of 0.1 give exactly 1.
  return TextToFloatLoose(FloatToTextTrim(sum));
}

void TNodRessCptDcpt::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessCounter, kIconRessCounter, kCmpTextCounterLabel);
}

TNodName TNodRessCptDcpt::PropertyName(int32_t index) const {
  // Names are found by position, so their order has to follow the property numbers from kPropIn to
  // kPropKind without a gap. "Coef", the tenth, answers for kPropIn + 9.
  static constexpr const char* kNames[] = {
      "In",    "Countdown", "Inhibition", "Clear", "Set",      "Rise",
      "Value", "Delta",     "Shot",       "Coef",  "SetPoint", "Fall",
      "Unit",  "Integer",   "Decimal",    "Kind"};
  if (index >= kPropIn && index <= kPropKind) return TNodName(kNames[index - kPropIn]);
  return TNodRess::PropertyName(index);
}

const TPropTable<TNodRessCptDcpt>& TNodRessCptDcpt::Props() {
  using P = TProps<TNodRessCptDcpt>;
  using T = TNodRessCptDcpt;
  // Value, Delta and Shot are marked as made by hand because Action declares them as output pins;
  // the rows still tie them to their members and limits. The other rows are created through
  // Declare.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropValue), &T::value_, 0, kComputedLimit),
      P::Double(PropByHand(kPropDelta), &T::delta_, 0, kComputedLimit),
      P::Double(PropByHand(kPropShot), &T::shot_, 0, kComputedLimit),
      P::Double({kPropCoef, kVDouble, kComputedFlags, 0}, &T::coef_, 0, kComputedLimit),
      P::Double({kPropSetPoint, kVDouble, kComputedFlags, 0}, &T::set_point_, 0, kComputedLimit),
      P::Small({kPropFall, kVSmall, kComputedFlags, 0}, &T::fall_, 0, 2),
      P::Text({kPropUnit, kVString, kComputedFlags, 0}, &T::unit_, kComputedUnitMax),
      P::Declared({kPropInteger, &TNodPropIntegerCount::StaticClass, kComputedFlags, 0}),
      P::Declared({kPropDecimal, &TNodPropDecimalCount::StaticClass, kComputedFlags, 0}),
      P::Small({kPropKind, kVSmall, kComputedFlags, 0}, &T::kind_, 0, 3),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessCptDcpt::Action(int action) {
  // The activation text and the first-cycle mark are set before the base class handles creation,
  // the pins and properties after it.
  if (action == kActCreate) {
    SetActivationTextId(kCmpTextValueReachesSetPoint);
    first_cycle_ = true;
  }
  TNodRess::Action(action);
  if (action == kActCreate) {
    RebuildIn();
    const TNodClass& in = TNodPropIOInBoolean::StaticClass();
    NodDeclarePinNamed(this, kPropCountdown, in, "Countdown", false, true, 9);
    NodDeclarePinNamed(this, kPropInhibition, in, "Inhibition", false, true, 3);
    NodDeclarePinNamed(this, kPropClear, in, "Clear", false, true, 15);
    NodDeclarePinNamed(this, kPropSet, in, "Set", false, true, 12);
    NodDeclarePinNamed(this, kPropRise, in, "Rise", false, true, 18);
    const TNodClass& out = TNodPropIOOutVirtualAnalog::StaticClass();
    NodDeclarePinNamed(this, kPropValue, out, "Value", true, true, 6);
    NodDeclarePinNamed(this, kPropDelta, out, "Delta", false, true, 9);
    NodDeclarePinNamed(this, kPropShot, out, "Shot", false, true, 12);
    // Declares the run from Coef to Unit in one call. Integer and Decimal are declared singly
    // because their nodes are kept for Digits and Decimals.
    Props().Declare(*this, kPropCoef, kPropUnit);
    integer_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropInteger));
    decimal_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropDecimal));
    Props().Declare(*this, kPropKind);
  } else if (action == kActStart) {
    // A structure file may hold an In pin of the other kind.
    RebuildIn();
  }
}

// Makes the In pin fit the counting kind. A pin of the right class is kept; any other is freed and
// replaced, with its link target and published state carried over. Calling it again without a
// change of kind keeps the same pin.
void TNodRessCptDcpt::RebuildIn() {
  const bool analog = fall_ == kAnalogValue;
  const TNodClass& needed =
      analog ? TNodPropIOInAnalog::StaticClass() : TNodPropIOInBoolean::StaticClass();
  TNod* old = PropertyNode(kPropIn);
  auto* pin = NodCast<TNodPropIOIn>(old);
  std::string source;
  bool is_public = true;
  if (pin != nullptr) {
    if (pin->IsLinked()) {
      // The target is saved as path text because the link goes away with the old pin.
      source = pin->Link()->TargetPathText();
      // A source among the resource's own blocks is wiring inside the
      // resource: the pin is not offered outside.
      TNod* target = pin->Link()->Target();
      if (target != nullptr && FnctFolder() != nullptr && target->IsWithin(FnctFolder()))
        pin->SetPublic(false);
    }
    // Read after the test above, so a pin just made private because of its internal source stays
    // private when it is replaced.
    is_public = pin->IsPublished();
  }
  if (old != nullptr && &old->Class() == &needed) {
    in_ = pin;
    return;
  }
  if (old != nullptr) {
    // Cleared before the node is freed, so that nothing reached during the removal can use the old
    // pin.
    in_ = nullptr;
    TNod::Free(old);
  }
  in_ = NodCast<TNodPropIOIn>(NodDeclarePinNamed(this, kPropIn, needed, "In", is_public, true, 6));
  if (in_ != nullptr && !source.empty() && in_->Link() != nullptr)
    in_->Link()->SetTargetPath(source);
}

// Removed children must not leave dangling pointers. Digits and Decimals then fall back to 0, and
// AfterCopy skips its work when in_ is null.
void TNodRessCptDcpt::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == in_) in_ = nullptr;
  if (child == integer_) integer_ = nullptr;
  if (child == decimal_) decimal_ = nullptr;
}

// Points the copy's In pin at the same source path as the original's. It does nothing if either
// counter lacks the pin or its link.
void TNodRessCptDcpt::AfterCopy(TNod* from) {
  TNodRess::AfterCopy(from);
  auto* original = NodCast<TNodRessCptDcpt>(from);
  if (original == nullptr || original->in_ == nullptr || in_ == nullptr) return;
  if (original->in_->Link() != nullptr && in_->Link() != nullptr)
    in_->Link()->SetTargetPath(original->in_->Link()->TargetPathText());
}

bool TNodRessCptDcpt::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table does not serve this index, which then goes to the base
  // class; a served false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessCptDcpt::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Reacts to a change of its own Fall property only, by fitting the In pin to the new kind. Other
// changes go to the base class.
void TNodRessCptDcpt::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this &&
      node->PropertyIndex() == kPropFall) {
    RebuildIn();
    return;
  }
  TNodRess::Changed(node);
}

void TNodRessCptDcpt::Cycle() {
  double increment = 0;
  if (fall_ == kAnalogValue) {
    const double in = ChildDouble(kPropIn);
    // Only rises count: going from 10 to 12.5 adds 2.5, and a drop to 1 adds nothing but becomes
    // the new reference.
    if (!first_cycle_) increment = std::clamp(in - last_analog_, 0.0, kComputedLimit);
    last_analog_ = in;
  } else {
    const bool in = ChildBoolean(kPropIn);
    // With the rising edge chosen the new state must be on, with the falling edge off. The first
    // cycle only records the state, so an input that is already on at the start is not counted as
    // an edge.
    if (!first_cycle_ && in != last_state_ && in == (fall_ == kRisingEdge)) increment = 1;
    last_state_ = in;
  }
  first_cycle_ = false;

  double value = value_;
  // Clear wins over Set, and Set over counting. The input was already remembered above, so pulses
  // arriving during a clear, a set or an inhibition are lost and not made up later.
  if (ChildBoolean(kPropClear)) {
    value = 0;
  } else if (ChildBoolean(kPropSet)) {
    value = set_point_;
  } else if (!ChildBoolean(kPropInhibition) && increment != 0) {
    // The coefficient scales the increment before the direction is applied: one edge with a
    // coefficient of 0.5 moves the total by 0.5, downwards while Countdown is on.
    const double step = increment * coef_;
    value = CounterStep(value, ChildBoolean(kPropCountdown) ? -step : step);
  }
  StoreDouble(kPropValue, value, value_);

  const bool rise = ChildBoolean(kPropRise);
  if (rise && !last_rise_) {
    // A rising edge on Rise freezes the total, this cycle's count included, and stores its growth
    // since the previous shot. Shots at 100 and then 120 give a delta of 20; after a reset to a
    // lower total the delta is 0, not negative.
    const double previous = shot_;
    StoreDouble(kPropShot, value_, shot_);
    StoreDouble(kPropDelta, std::clamp(shot_ - previous, 0.0, kComputedLimit), delta_);
  }
  last_rise_ = rise;
  // Tested each cycle on the stored total, so the witness input drops again when the value falls
  // below the set point.
  SetWitnessInput(value_ >= set_point_);
}

int TNodRessCptDcpt::Digits() const { return integer_ != nullptr ? integer_->Value() : 0; }
int TNodRessCptDcpt::Decimals() const {
  return decimal_ != nullptr ? std::clamp<int>(decimal_->Value(), 0, 8) : 0;
}

const TNodClass* TNodRessCptDcpt::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteCounter);
}

void TNodRessCptDcpt::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() == nullptr) return;
  const std::string value = FloatToTextWidth(Digits(), Decimals(), value_);
  TRessCounterShow show;
  show.ValueText = value;
  show.Unit = unit_;
  show.Delta = delta_;
  show.Shot = shot_;
  show.Inhibition = ChildBoolean(kPropInhibition);
  show.Set = ChildBoolean(kPropSet);
  show.Clear = ChildBoolean(kPropClear);
  show.CountingDown = ChildBoolean(kPropCountdown);
  SpriteChild()->ShowCounter(page, show);
}

std::string TNodRessCptDcpt::ValueText() {
  std::string text = FloatToTextWidth(Digits(), Decimals(), value_);
  text += unit_;
  // Number and unit together are cut to 46 bytes.
  if (text.size() > 46) text.resize(46);
  return text;
}

char TNodRessCptDcpt::ActiveChar() { return ChildBoolean(kPropIn) ? 'C' : 'c'; }

// Builds a line of at most 16 characters: the unit without accents padded to five, a colon and ten
// places for the number. "kWh" gives "kWh", two spaces and the colon, then the number aligned to
// the right.
std::string TNodRessCptDcpt::ValueText16() {
  std::string text = StrPadRight(StrRemoveAccents(unit_), 5) + ":";
  const int decimals = std::min(Decimals(), 8);
  // Rounded first, so that the size test below sees the number as it will be shown.
  const double rounded = TextToFloatLoose(FloatToTextDec(decimals, value_));
  std::string number;
  if (std::fabs(rounded) <= 9999999999.0) {
    const int digits = std::min(Digits(), 10);
    // A digit count of 9 shows the value without decimals.
    const bool whole = digits == 9 || Digits() == 9;
    number = FloatToTextWidth(digits, whole ? 0 : decimals, rounded);
    if (number.size() > 10) number.resize(10);
    number = StrPadLeft(number, 10, ' ');
  } else {
    // Ten digits no longer fit here, so another number format is used, and plus signs are removed
    // to save room.
    number = FloatToTextCore(rounded, 5, ',', false);
    std::erase(number, '+');
  }
  text += number;
  if (text.size() > 16) text.resize(16);
  return text;
}

std::string TNodRessCptDcpt::StatusLetter(int mode) {
  // Mode 1 gives "I" when inhibited and "A" when counting; WriteOutputText accepts the same "A" to
  // start counting.
  if (mode == 1) return ChildBoolean(kPropInhibition) ? "I" : "A";
  return TNodRess::StatusLetter(mode);
}

void TNodRessCptDcpt::WriteOutputText(bool raw, std::string_view text) {
  if (!raw) {
    // The value from the text, without telling the subscribers.
    value_ = std::clamp(TextToFloatLoose(text), 0.0, kComputedLimit);
    return;
  }
  auto* inhibition = NodCast<TNodPropIOIn>(PropertyNode(kPropInhibition));
  // A linked pin takes its state from its source, so it is not written by hand.
  if (inhibition == nullptr || inhibition->IsLinked()) return;
  // The text says whether to run, the pin whether to inhibit, hence the inversion: "1" or "A"
  // turns inhibition off, while "0" or an empty text turns it on.
  const bool run = !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a');
  SetChildBoolean(kPropInhibition, !run);
}

bool TNodRessCptDcpt::TraceSettings(TRessTraceSettings& out) {
  out = TRessTraceSettings{};
  out.Label = GetCaption();
  out.Kind = 2;
  TNod* value = PropertyNode(kPropValue);
  // The trace follows the Value pin by its path; without that pin the path is empty, yet the
  // settings are still returned as valid.
  out.Path = value != nullptr ? value->FullPath() : std::string();
  out.Sampling = 0;
  out.Mode = 9;
  out.PeriodMs = 1000;
  return true;
}

void TNodRessCptDcpt::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  // Written after the base class has filled the record, so these two fields take the counter's
  // values.
  out.KindTextId = kCmpTextMeasureKind;
  out.Picture = kPictureRessCounter;
}
