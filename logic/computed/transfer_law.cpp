/*
 * Computes an output from the X pin through an editable curve, or takes a manual value, and
 * derives the threshold state, the witness and the two level pins from the result. Cycle does this
 * work and stores the outputs; the display methods read the stored y_ and the threshold state.
 * Property reads and writes go through one table, whose follow-up methods bring the limits, the
 * curve and the grid steps back in line with one another. Edits from the table or graph change the
 * curve at once but only raise curve_modified_, and the next Cycle announces the change.
 */
#include "logic/computed/transfer_law.h"

#include <algorithm>

#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/computed/computed_ids.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_sprite.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessLT, TNodRess)

namespace {

constexpr size_t kColorMax = 255;

}  // namespace

void TNodRessLT::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessTransferLaw, kIconRessTransferLaw,
                kCmpTextTransferLawLabel);
}

// The names stand in the order of the property enum, which must have no gaps: index 54 is entry 54
// - 35 = 19, "Curve". A property added to one must be added at the same place in the other.
TNodName TNodRessLT::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {
      "Model",        "UniteX",       "StepX",      "MinLimit",   "MaxLimit",   "WMin",
      "WMax",         "WHysteresis",  "Manual",     "ManualVal",  "ShowMinLevel",
      "ShowMaxLevel", "ColorCurve",   "ColorValue", "ColorGridX", "ColorGridY", "ColorLevel",
      "UniteY",       "StepY",        "Curve",      "X",          "Y",          "MinLevel",
      "MaxLevel",     "Integer",      "Decimal"};
  if (index >= kPropModel && index <= kPropDecimal) return TNodName(kNames[index - kPropModel]);
  return TNodRess::PropertyName(index);
}

bool TNodRessLT::GetCurve(TNodRessLT& self, TVODRecord& rec) {
  MakeValueString(rec, FormatTransferCurve(self.curve_));
  return true;
}

// The text replaces the whole curve, and y is clamped to the limits in force now. With MaxLimit at
// 20 a y of 50 is stored as 20, so wider limits have to be written before the curve that needs
// them. An equal curve is accepted without a notification; a new one may have another x span,
// hence the step check.
bool TNodRessLT::SetCurve(TNodRessLT& self, int32_t index, const TVODRecord& rec) {
  const TTransferCurve curve =
      ParseTransferCurve(ValueAsText(rec), self.min_limit_, self.max_limit_);
  if (curve == self.curve_) return true;
  self.curve_ = curve;
  self.NotifyChildChange(index);
  self.ClampStepX();
  return true;
}

// The threshold rows use lambdas because a pointer to member cannot name a field inside the nested
// thresholds_ record. Y, MinLevel and MaxLevel are read-only here, as Cycle produces them. X has
// no row: it is a pin declared in Action and read there as a child.
const TPropTable<TNodRessLT>& TNodRessLT::Props() {
  using P = TProps<TNodRessLT>;
  using T = TNodRessLT;
  static constexpr P::Row kRows[] = {
      P::Small({kPropModel, kVSmall, kComputedFlags, 0}, &T::model_, 0, 2),
      P::Text({kPropUniteX, kVString, kComputedFlags, 0}, &T::unite_x_, kComputedUnitMax),
      P::Double({kPropStepX, kVDouble, kComputedFlags, 0}, &T::step_x_).Then(&T::ClampStepX),
      P::Double({kPropMinLimit, kVDouble, kComputedFlags, 0}, &T::min_limit_)
          .Then(&T::LimitsChanged),
      P::Double({kPropMaxLimit, kVDouble, kComputedFlags, 0}, &T::max_limit_)
          .Then(&T::LimitsChanged),
      P::Double({kPropWMin, kVDouble, kComputedFlags, 0},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kComputedLimit,
                kComputedLimit),
      P::Double({kPropWMax, kVDouble, kComputedFlags, 0},
                [](T& n) -> double& { return n.thresholds_.High; }, -kComputedLimit,
                kComputedLimit),
      P::Double({kPropWHysteresis, kVDouble, kComputedFlags, 0},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; }, 0, kComputedLimit),
      P::Small({kPropManual, kVSmall, kComputedFlags, 0}, &T::manual_, 0, 2),
      P::Double({kPropManualVal, kVDouble, kComputedFlags, 0}, &T::manual_val_),
      P::Bool({kPropShowMinLevel, kVBool, kComputedFlags, 0}, &T::show_min_),
      P::Bool({kPropShowMaxLevel, kVBool, kComputedFlags, 0}, &T::show_max_),
      P::Text({kPropColorCurve, kVString, kComputedFlags, 0}, &T::color_curve_, kColorMax),
      P::Text({kPropColorValue, kVString, kComputedFlags, 0}, &T::color_value_, kColorMax),
      P::Text({kPropColorGridX, kVString, kComputedFlags, 0}, &T::color_grid_x_, kColorMax),
      P::Text({kPropColorGridY, kVString, kComputedFlags, 0}, &T::color_grid_y_, kColorMax),
      P::Text({kPropColorLevel, kVString, kComputedFlags, 0}, &T::color_level_, kColorMax),
      P::Text({kPropUniteY, kVString, kComputedFlags, 0}, &T::unite_y_, kComputedUnitMax),
      P::Double({kPropStepY, kVDouble, kComputedFlags, 0}, &T::step_y_).Then(&T::ClampStepY),
      P::Computed({kPropCurve, kVString, kComputedFlags, 0}, &T::GetCurve, &T::SetCurve),
      P::Double(PropByHand(kPropY), &T::y_).ReadOnly(),
      P::Bool(PropByHand(kPropMinLevel), &T::min_level_).ReadOnly(),
      P::Bool(PropByHand(kPropMaxLevel), &T::max_level_).ReadOnly(),
      P::Declared({kPropInteger, &TNodPropIntegerCount::StaticClass, kComputedFlags, 0}),
      P::Declared({kPropDecimal, &TNodPropDecimalCount::StaticClass, kComputedFlags, 0}),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessLT::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kRessOptGroupCommands));
    SetActivationTextId(kCmpTextTransferOutOfBounds);
    SetExtraTabTexts(kCmpTextCoordinates, kCmpTextGraphic);
    // Set before the base class runs and before the children are declared, so a read of Curve
    // during either already gets the default line.
    curve_ = ParseTransferCurve(kDefaultCurve, min_limit_, max_limit_);
    curve_modified_ = false;
  }
  TNodRess::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this, kPropModel, kPropCurve);
  NodDeclarePinNamed(this, kPropX, TNodPropIOInAnalog::StaticClass(), "X", true, true, 15);
  NodDeclarePinNamed(this, kPropY, TNodPropIOOutVirtualAnalog::StaticClass(), "Y", true, true, 9);
  const TNodClass& level = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePinNamed(this, kPropMinLevel, level, "MinLevel", false, true, 15);
  NodDeclarePinNamed(this, kPropMaxLevel, level, "MaxLevel", false, true, 12);
  integer_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropInteger));
  decimal_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropDecimal));
}

void TNodRessLT::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The pointers are only borrowed from the tree and must be dropped with the child; Digits and
  // Decimals then fall back to 0 and 2.
  if (child == integer_) integer_ = nullptr;
  if (child == decimal_) decimal_ = nullptr;
}

bool TNodRessLT::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no answer for this index and the base class is asked; a
  // false inside it is an answer and is returned as such.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessLT::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Keeps the step between 1% and 100% of the x span: for x from -10 to 30 that is 0.4 to 40. A span
// of zero or less is left alone, since std::clamp needs its lower bound not above the upper one.
void TNodRessLT::ClampStepX() {
  const double span = curve_.At(10).X - curve_.At(1).X;
  if (span <= 0) return;
  const double step = std::clamp(step_x_, span * 0.01, span);
  if (step != step_x_) {
    step_x_ = step;
    NotifyChildChange(kPropStepX);
  }
}

void TNodRessLT::ClampStepY() {
  const double span = max_limit_ - min_limit_;
  if (span <= 0) return;
  const double step = std::clamp(step_y_, span * 0.03, span);
  if (step != step_y_) {
    step_y_ = step;
    NotifyChildChange(kPropStepY);
  }
}

// MinLimit wins a conflict: set to 25 with MaxLimit at 20, it pushes MaxLimit to 26. That must
// come first, as the clamp below needs ordered bounds. Points outside the new range are moved for
// good; widening the limits later does not bring their old y back.
void TNodRessLT::LimitsChanged() {
  if (max_limit_ <= min_limit_) {
    max_limit_ = min_limit_ + 1;
    NotifyChildChange(kPropMaxLimit);
  }
  bool changed = false;
  for (TCurvePoint& p : curve_.Points) {
    if (!p.Used) continue;
    const double y = std::clamp(p.Y, min_limit_, max_limit_);
    changed |= y != p.Y;
    p.Y = y;
  }
  if (changed) NotifyChildChange(kPropCurve);
  ClampStepY();
}

void TNodRessLT::Cycle() {
  if (curve_modified_) {
    curve_modified_ = false;
    NotifyChildChange(kPropCurve);
  }
  // Both nonzero modes take the manual value, which passes neither the curve nor the limits.
  // Handing in y_ as the previous value holds the output while the curve has no point 1.
  double y = manual_ != 0 ? manual_val_ : TransferCurveY(curve_, ChildDouble(kPropX), y_);
  UpdateThresholdState(thresholds_, y);
  // The witness and both level pins depend on the state just updated, so they must follow it; as
  // it is a single state, MinLevel and MaxLevel are not true together.
  SetWitnessInput(thresholds_.State != kThresholdNormal);
  StoreDouble(kPropY, y, y_);
  StoreBoolean(kPropMinLevel, thresholds_.State == kThresholdLow, min_level_);
  StoreBoolean(kPropMaxLevel, thresholds_.State == kThresholdHigh, max_level_);
}

int TNodRessLT::Digits() const { return integer_ != nullptr ? integer_->Value() : 0; }
int TNodRessLT::Decimals() const {
  return decimal_ != nullptr ? std::clamp<int>(decimal_->Value(), 0, 8) : 2;
}

std::string TNodRessLT::ValueText() {
  std::string text = FloatToTextWidth(Digits(), Decimals(), y_) + unite_y_;
  // Cut before the suffixes are added, so that a long unit cannot push out the alarm or the manual
  // mark.
  if (text.size() > 46) text.resize(46);
  if (thresholds_.State == kThresholdHigh) text += " Max. Threshold Alarm";
  if (thresholds_.State == kThresholdLow) text += " Min. Threshold Alarm";
  if (manual_ != 0) text += "(Manual)";
  return text;
}

char TNodRessLT::ActiveChar() {
  if (thresholds_.State == kThresholdHigh) return '+';
  if (thresholds_.State == kThresholdLow) return '-';
  return '=';
}

std::string TNodRessLT::ValueText16() {
  std::string text(1, TNodRess::StatusLetter(1)[0]);
  text += ' ';
  // With a unit of up to three characters the part before the number takes 6 places, which leaves
  // 10 of the 16.
  text += StrPadRight(StrRemoveAccents(unite_y_), 3);
  text += ':';
  text += FormatRealText10(2, y_);
  if (text.size() > 16) text.resize(16);
  return text;
}

const TNodClass* TNodRessLT::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteAnalog);
}

void TNodRessLT::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() == nullptr) return;
  // Evaluated again so that the picture reflects thresholds edited since the last Cycle; the level
  // pins wait for the next one.
  UpdateThresholdState(thresholds_, y_);
  TRessAnalogShow show;
  show.IntegerDigits = Digits();
  show.Decimals = Decimals();
  show.ThresholdState = thresholds_.State;
  show.Unit = unite_y_;
  show.Forced = manual_ != 0;
  show.Low = thresholds_.Low;
  show.High = thresholds_.High;
  show.Hysteresis = thresholds_.Hysteresis;
  show.RangeMin = min_limit_;
  show.RangeMax = max_limit_;
  show.Value = y_;
  SpriteChild()->ShowAnalog(page, show);
}

void TNodRessLT::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kCmpTextMeasureKind;
  out.Picture = kPictureRessTransferLaw;
}

void TNodRessLT::DefaultPageSize(int& width, int& height) {
  TNodRess::DefaultPageSize(width, height);
  width = 835;
}

bool TNodRessLT::TableEdit(int32_t field, std::string_view value) {
  // Undoes the field numbering: 517 - 3 = 514 is 2 * 256 + 2, the x of point 2. A field below 3
  // gives n of 0 or less and is refused.
  const int32_t key = field - 3;
  const int n = key / 256;
  const int column = key % 256;
  if (n < 1 || n > TTransferCurve::kPoints) return false;
  TCurvePoint& p = curve_.At(n);
  bool changed = false;
  switch (column) {
    case 1:
      // The end points stay used.
      if (n == 1 || n == TTransferCurve::kPoints) return false;
      changed = CurveSetUsed(curve_, n, TextToBoolLoose(value));
      break;
    case 2:
      changed = CurveSetX(curve_, n, TextToFloatLoose(value));
      // Only the end points define the x span that bounds StepX.
      if (changed && (n == 1 || n == TTransferCurve::kPoints)) ClampStepX();
      break;
    case 3:
      changed = CurveSetY(curve_, n, TextToFloatLoose(value), min_limit_, max_limit_);
      break;
    case 4:
      p.XLocked = TextToBoolLoose(value);
      return false;
    case 5:
      p.YLocked = TextToBoolLoose(value);
      return false;
    default:
      return false;
  }
  // Or-ed in, so that a refused edit does not wipe out an earlier change that Cycle has yet to
  // announce.
  curve_modified_ |= changed;
  return changed;
}

// The point number is forced into 1 to 10, so field 5 is point 2 and a field above 13 lands on
// point 10. X and y are applied separately: with a locked x, "12|8" still moves y to 8 and counts
// as a change.
bool TNodRessLT::GraphEdit(int32_t field, std::string_view value) {
  const int n = std::clamp<int32_t>(field - 3, 1, TTransferCurve::kPoints);
  const size_t bar = value.find('|');
  if (bar == std::string_view::npos) return false;
  bool changed = CurveSetX(curve_, n, TextToFloatLoose(value.substr(0, bar)));
  changed |= CurveSetY(curve_, n, TextToFloatLoose(value.substr(bar + 1)), min_limit_, max_limit_);
  curve_modified_ |= changed;
  return changed;
}
