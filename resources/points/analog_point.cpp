#include "resources/points/analog_point.h"

#include <cmath>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/points/point_ids.h"
#include "resources/ress_plugin_classes.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasicAnalog_, TNodRessBasic)
BRIXY_NOD_CLASS_DEFINE(TNodRessAI_, TNodRessBasicAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessAO_, TNodRessBasicAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessAnalog, TNodRessBasicAnalog_)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
constexpr uint8_t kFlagsPublic = 0xF7;
constexpr uint8_t kFlagsRefresh = 0xBF;

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessBasicAnalog_

void TNodRessBasicAnalog_::Action(int action) {
  TNodRessBasic::Action(action);
  if (action != kActCreate) return;
  const TNodClass& pin = TNodPropIOOutVirtualAnalog::StaticClass();
  const TNodClass& level = TNodPropIOOutVirtualDigital::StaticClass();
  const TNodClass& dbl = TNodPropVirtualDouble::StaticClass();
  NodDeclarePin(this, kAnaPropInput, pin, kTextPtInput, false, true, 17);
  NodDeclarePin(this, kAnaPropValue, pin, kTextPtValue, false, true, 11);
  NodDeclarePin(this, kAnaPropOutput, pin, kTextPtOutput, true, true, 6);
  DeclareProperty(kAnaPropInFA, dbl, kFlags, kTextPtInFA);
  DeclareProperty(kAnaPropInFB, dbl, kFlags, kTextPtInFB);
  DeclareProperty(kAnaPropManual, TNodPropVirtualSmall::StaticClass(), kFlags, kTextPtManual);
  DeclareProperty(kAnaPropManualVal, dbl, kFlags, kTextPtManualVal);
  DeclareProperty(kAnaPropHysteresis, dbl, kFlagsPublic, kTextPtHysteresis);
  DeclareProperty(kAnaPropUnit, TNodPropVirtualString::StaticClass(), kFlags, kTextPtUnit);
  integer_ = NodCast<TNodPropSmall>(
      DeclareProperty(kAnaPropInteger, TNodPropIntegerCount::StaticClass(), kFlags, kTextPtInteger));
  decimal_ = NodCast<TNodPropSmall>(
      DeclareProperty(kAnaPropDecimal, TNodPropDecimalCount::StaticClass(), kFlags, kTextPtDecimal));
  DeclareProperty(kAnaPropMinLimit, dbl, kFlagsPublic, kTextPtMinLimit);
  NodDeclarePin(this, kAnaPropMinLevel, level, kTextPtMinLevel, false, true, 15);
  DeclareProperty(kAnaPropMaxLimit, dbl, kFlagsPublic, kTextPtMaxLimit);
  NodDeclarePin(this, kAnaPropMaxLevel, level, kTextPtMaxLevel, false, true, 13);
  DeclareProperty(kAnaPropWMin, dbl, kFlagsPublic, kTextPtWMin);
  DeclareProperty(kAnaPropWMax, dbl, kFlagsPublic, kTextPtWMax);
  DeclareProperty(kAnaPropWHysteresis, dbl, kFlagsRefresh, kTextPtWHysteresis);
  DeclareProperty(kAnaPropOutFA, dbl, kFlags, kTextPtOutFA);
  DeclareProperty(kAnaPropOutFB, dbl, kFlags, kTextPtOutFB);
  DeclareProperty(kAnaPropFArgs, TNodPropStr63::StaticClass(), kFlags, kTextPtFArgs);
  FinishCreate(kTextPtActivationAnalog);
}

void TNodRessBasicAnalog_::DeclareInLink(int16_t position) {
  in_link_ = NodCast<TNodPropIOInAnalog>(NodDeclarePin(
      this, kAnaPropInLink, TNodPropIOInAnalog::StaticClass(), kTextPtInLink, true, true,
      position));
}

void TNodRessBasicAnalog_::ChildRemoved(TNod* child) {
  TNodRessBasic::ChildRemoved(child);
  if (child == integer_) integer_ = nullptr;
  if (child == decimal_) decimal_ = nullptr;
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessBasicAnalog_::ReadInLink() {
  if (in_link_ != nullptr) StoreInput(in_link_->Value());
}

int TNodRessBasicAnalog_::IntegerDigits() const {
  return integer_ != nullptr ? integer_->Value() : 0;
}

int TNodRessBasicAnalog_::Decimals() const {
  return decimal_ != nullptr ? decimal_->Value() : kDecimalCountUnset;
}

bool TNodRessBasicAnalog_::GetProperty(int32_t index, TVODRecord& rec) {
  switch (index) {
    case kAnaPropInput:
      MakeValueDouble(rec, input_);
      return true;
    case kAnaPropValue:
      MakeValueDouble(rec, val_);
      return true;
    case kAnaPropOutput:
      MakeValueDouble(rec, output_);
      return true;
    case kAnaPropInFA:
      MakeValueDouble(rec, in_fa_);
      return true;
    case kAnaPropInFB:
      MakeValueDouble(rec, in_fb_);
      return true;
    case kAnaPropManual:
      MakeValueSmall(rec, manual_);
      return true;
    case kAnaPropManualVal:
      MakeValueDouble(rec, manual_val_);
      return true;
    case kAnaPropHysteresis:
      MakeValueDouble(rec, hysteresis_);
      return true;
    case kAnaPropUnit:
      MakeValueString(rec, unit_);
      return true;
    case kAnaPropMinLimit:
      MakeValueDouble(rec, min_limit_);
      return true;
    case kAnaPropMinLevel:
      MakeValueBoolean(rec, min_level_);
      return true;
    case kAnaPropMaxLimit:
      MakeValueDouble(rec, max_limit_);
      return true;
    case kAnaPropMaxLevel:
      MakeValueBoolean(rec, max_level_);
      return true;
    case kAnaPropWMin:
      MakeValueDouble(rec, thresholds_.Low);
      return true;
    case kAnaPropWMax:
      MakeValueDouble(rec, thresholds_.High);
      return true;
    case kAnaPropWHysteresis:
      MakeValueDouble(rec, thresholds_.Hysteresis);
      return true;
    case kAnaPropOutFA:
      MakeValueDouble(rec, out_fa_);
      return true;
    case kAnaPropOutFB:
      MakeValueDouble(rec, out_fb_);
      return true;
    default:
      return TNodRessBasic::GetProperty(index, rec);
  }
}

bool TNodRessBasicAnalog_::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kAnaPropInput:
      PutDouble(index, rec, input_);
      return true;
    case kAnaPropValue:
      PutDouble(index, rec, val_);
      return true;
    case kAnaPropOutput:
      PutDouble(index, rec, output_);
      return true;
    case kAnaPropInFA:
      PutDouble(index, rec, in_fa_);
      return true;
    case kAnaPropInFB:
      PutDouble(index, rec, in_fb_);
      return true;
    case kAnaPropManual:
      PutSmallClamped(index, rec, manual_, 2, 0);
      return true;
    case kAnaPropManualVal:
      PutDouble(index, rec, manual_val_);
      return true;
    case kAnaPropHysteresis:
      PutDouble(index, rec, hysteresis_);
      return true;
    case kAnaPropUnit:
      PutStringTrunc(index, rec, unit_, kPointUnitMax);
      return true;
    case kAnaPropMinLimit:
      PutDouble(index, rec, min_limit_);
      return true;
    case kAnaPropMinLevel:
      PutBoolean(index, rec, min_level_);
      return true;
    case kAnaPropMaxLimit:
      PutDouble(index, rec, max_limit_);
      return true;
    case kAnaPropMaxLevel:
      PutBoolean(index, rec, max_level_);
      return true;
    case kAnaPropWMin:
      PutDoubleClamped(index, rec, thresholds_.Low, kThresholdLimit, -kThresholdLimit);
      return true;
    case kAnaPropWMax:
      PutDoubleClamped(index, rec, thresholds_.High, kThresholdLimit, -kThresholdLimit);
      return true;
    case kAnaPropWHysteresis: {
      TVODRecord abs_rec;
      MakeValueDouble(abs_rec, std::fabs(SanitizeDouble(ValueAsDouble(rec))));
      PutDouble(index, abs_rec, thresholds_.Hysteresis);
      return true;
    }
    case kAnaPropOutFA:
      PutDouble(index, rec, out_fa_);
      return true;
    case kAnaPropOutFB:
      PutDouble(index, rec, out_fb_);
      return true;
    default:
      return TNodRessBasic::SetProperty(index, rec);
  }
}

void TNodRessBasicAnalog_::Changed(TNod* node) {
  if (node != this && node->Parent() == this) {
    switch (node->PropertyIndex()) {
      case kAnaPropUnit:
      case kAnaPropDecimal:
      case kAnaPropMinLimit:
      case kAnaPropMaxLimit:
        RefreshPTC();
        return;
      default:
        break;
    }
  }
  TNodRessBasic::Changed(node);
}

void TNodRessBasicAnalog_::Cycle() {
  ReadInput();
  double x = manual_ != 0 ? manual_val_ : input_ * in_fa_ + in_fb_;
  x = RoundFloat(Decimals(), SanitizeDouble(x));
  // Small changes are ignored.
  if (hysteresis_ / 2 >= std::fabs(x - val_)) x = val_;
  if (max_limit_ < min_limit_) StoreDouble(kAnaPropMaxLimit, min_limit_, max_limit_);
  bool below = false;
  bool above = false;
  if (!(min_limit_ == 0 && max_limit_ == 0) && (x < min_limit_ || x > max_limit_)) {
    below = x < min_limit_;
    above = x > max_limit_;
    x = ClampFloat(x, min_limit_, max_limit_);
    SetFault(true);
  } else {
    SetFault(input_fault_);
  }
  StoreDouble(kAnaPropValue, x, val_);
  double y = val_ * out_fa_ + out_fb_;
  if (out_min_ < out_max_) y = ClampFloat(y, out_min_, out_max_);
  StoreDouble(kAnaPropOutput, y, output_);
  SetWitnessInput(UpdateThresholdState(thresholds_, val_) || input_fault_);
  ComputeOutput();
  StoreBoolean(kAnaPropMinLevel, below, min_level_);
  StoreBoolean(kAnaPropMaxLevel, above, max_level_);
}

std::string TNodRessBasicAnalog_::ValueText() {
  std::string text = FloatToTextWidth(IntegerDigits(), std::min(Decimals(), 8), val_);
  if (!unit_.empty()) {
    text += ' ';
    text += unit_;
  }
  if (thresholds_.State == kThresholdHigh) {
    text += ' ';
    text.append(kPointMaxAlarm);
  } else if (thresholds_.State == kThresholdLow) {
    text += ' ';
    text.append(kPointMinAlarm);
  }
  AppendManualMark(text, Forced());
  return text;
}

char TNodRessBasicAnalog_::ActiveChar() {
  if (RawWitness() != Witness()) return last_char_;
  last_char_ = thresholds_.State == kThresholdHigh  ? '+'
               : thresholds_.State == kThresholdLow ? '-'
                                                    : '=';
  return last_char_;
}

std::string TNodRessBasicAnalog_::ValueText16() {
  std::string unit = unit_.substr(0, 3);
  for (char& c : unit) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    const bool upper = CharLower1252(c) != c;
    c = upper ? CharUpper1252(CharBase1252(c)) : CharBase1252(c);
  }
  std::string text(1, ActiveChar());
  text += ' ';
  text += StrPadRight(unit, 3);
  text += ':';
  text += FormatRealText10(std::min(Decimals(), 8), val_);
  return text.substr(0, 16);
}

const TNodClass* TNodRessBasicAnalog_::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteAnalog);
}

void TNodRessBasicAnalog_::UpdateSprite() {
  if (SpriteChild() == nullptr) return;
  TRessAnalogShow show;
  show.IntegerDigits = IntegerDigits();
  show.Decimals = Decimals();
  show.ThresholdState = thresholds_.State;
  show.Unit = unit_;
  show.Forced = Forced();
  show.Low = thresholds_.Low;
  show.High = thresholds_.High;
  show.Hysteresis = thresholds_.Hysteresis;
  show.RangeMax = max_limit_;
  show.RangeMin = min_limit_;
  show.Value = val_;
  SpriteChild()->ShowAnalog(show);
}

void TNodRessBasicAnalog_::CreatePTC() {
  if (PTChild() == nullptr) return;
  TNod* value = PropertyNode(kAnaPropValue);
  PTChild()->ConfigureAnalog(value != nullptr ? value->UnitCode() : 0, unit_, Decimals(),
                             max_limit_, min_limit_);
}

int32_t TNodRessBasicAnalog_::PTCKind() {
  if (PTChild() != nullptr) PTChild()->PushAnalog(CommandKind(), val_);
  return kRessPTCRefreshSecs;
}

bool TNodRessBasicAnalog_::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCAnalog) {
    commandable = false;
    return true;
  }
  return TNodRessBasic::AcceptsPTClass(class_id, commandable);
}

int TNodRessBasicAnalog_::EditValueText(std::string& out, size_t length) {
  out = Forced() ? "#" : "";
  out += FloatToTextTrim(manual_val_);
  if (out.size() > length) out.resize(length);
  return 2;
}

void TNodRessBasicAnalog_::ApplyEditValueText(std::string_view text) {
  const bool forced = !text.empty() && text[0] == '#';
  if (forced) text.remove_prefix(1);
  TVODRecord rec;
  MakeValueLong(rec, forced ? 1 : 0);
  SetProperty(kAnaPropManual, rec);
  MakeValueDouble(rec, TextToFloatLoose(text));
  SetProperty(kAnaPropManualVal, rec);
  RunCycle();
}

bool TNodRessBasicAnalog_::TraceSettings(TRessTraceSettings& out) {
  out = TRessTraceSettings{};
  out.Kind = 2;
  out.Sampling = 0;
  out.PeriodMs = 5000;
  out.Mode = 6;
  TNod* output = PropertyNode(kAnaPropOutput);
  out.Path = output != nullptr ? output->FullPath() : std::string();
  out.Label = GetCaption();
  return true;
}

void TNodRessBasicAnalog_::WriteOutputText(bool raw, std::string_view text) {
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  in_link_->SetDouble(TextToFloatLoose(text));
}

// ---------------------------------------------------------------------------
// Output base and local variable

void TNodRessAO_::Action(int action) {
  TNodRessBasicAnalog_::Action(action);
  if (action != kActCreate) return;
  SetEnabledQuietly(false);
  SetOutputRange(0, 100);
  NodSetPinState(this, kAnaPropOutput, true, true, 9);
  NodSetPinState(this, kAnaPropValue, false, true, 11);
  DeclareInLink(6);
}

void TNodRessAnalog::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessAnalog, kIconRessAnalog, kTextPtLabelAnalog);
}

void TNodRessAnalog::Action(int action) {
  TNodRessBasicAnalog_::Action(action);
  if (action == kActCreate) DeclareInLink(6);
}

uint32_t TNodRessAnalog::RecordPicture() const { return kPictureRessAnalog; }
