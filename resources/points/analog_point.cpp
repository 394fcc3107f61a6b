/*
 * Turns a number read from an input into a value and an output, once per cycle. The input is
 * scaled or replaced by a manual value, then rounded, filtered by a dead band, held within limits
 * and scaled again for the output; the result also drives the threshold state and the witness.
 * Creation declares the child nodes, and one property table maps their indices to the fields the
 * cycle uses. Page sprites, texts and devices read those fields, while edits and device commands
 * write them through SetProperty and then run a cycle.
 */
#include "resources/points/analog_point.h"

#include <cmath>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/points/point_ids.h"
#include "resources/ress_device_exchange.h"
#include "resources/ress_plugin_classes.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasicAnalog_, TNodRessBasic)
BRIXY_NOD_CLASS_DEFINE(TNodRessAI_, TNodRessBasicAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessAO_, TNodRessBasicAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessAnalog, TNodRessBasicAnalog_)

namespace {

constexpr uint8_t kFlagsPublic = 0xF7;
constexpr uint8_t kFlagsRefresh = 0xBF;

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessBasicAnalog_

void TNodRessBasicAnalog_::Action(int action) {
  // The base class acts first on every action; the children below are declared on creation only.
  TNodRessBasic::Action(action);
  if (action != kActCreate) return;
  const TNodClass& pin = TNodPropIOOutVirtualAnalog::StaticClass();
  const TNodClass& level = TNodPropIOOutVirtualDigital::StaticClass();
  const TPropTable<TNodRessBasicAnalog_>& props = Props();
  // Pins need arguments the table does not hold, so they are declared here by hand, in between the
  // ranges of table rows. A new property needs both its row in Props and a place in this sequence.
  NodDeclarePin(this, kAnaPropInput, pin, kTextPtInput, false, true, 17);
  NodDeclarePin(this, kAnaPropValue, pin, kTextPtValue, false, true, 11);
  NodDeclarePin(this, kAnaPropOutput, pin, kTextPtOutput, true, true, 6);
  props.Declare(*this, kAnaPropInFA, kAnaPropUnit);
  // Both count nodes are kept as pointers for the digit getters; ChildRemoved has to clear any
  // pointer cached this way.
  integer_ = NodCast<TNodPropSmall>(props.Declare(*this, kAnaPropInteger));
  decimal_ = NodCast<TNodPropSmall>(props.Declare(*this, kAnaPropDecimal));
  props.Declare(*this, kAnaPropMinLimit);
  NodDeclarePin(this, kAnaPropMinLevel, level, kTextPtMinLevel, false, true, 15);
  props.Declare(*this, kAnaPropMaxLimit);
  NodDeclarePin(this, kAnaPropMaxLevel, level, kTextPtMaxLevel, false, true, 13);
  props.Declare(*this, kAnaPropWMin, kAnaPropFArgs);
  FinishCreate(kTextPtActivationAnalog);
}

// The base never calls this itself: a derived class does so on creation, choosing the position.
// Without the call a point has no linkable input, which is why users of in_link_ test it for null.
void TNodRessBasicAnalog_::DeclareInLink(int16_t position) {
  in_link_ = NodCast<TNodPropIOInAnalog>(NodDeclarePin(
      this, kAnaPropInLink, TNodPropIOInAnalog::StaticClass(), kTextPtInLink, true, true,
      position));
}

void TNodRessBasicAnalog_::ChildRemoved(TNod* child) {
  TNodRessBasic::ChildRemoved(child);
  // A removed child must not be reached through its cached pointer. Afterwards the getters return
  // their fallbacks and ReadInLink leaves the last input untouched.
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

// The pins are declared by hand (NodDeclarePin) between the rows.
const TPropTable<TNodRessBasicAnalog_>& TNodRessBasicAnalog_::Props() {
  using P = TProps<TNodRessBasicAnalog_>;
  using T = TNodRessBasicAnalog_;
  // The two warning thresholds are bounded to -kLimit..kLimit; the other doubles in the table
  // carry no explicit range.
  constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
  constexpr double kLimit = kThresholdLimit;
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kAnaPropInput), &T::input_),
      P::Double(PropByHand(kAnaPropValue), &T::val_),
      P::Double(PropByHand(kAnaPropOutput), &T::output_),
      P::Double({kAnaPropInFA, kDbl, kPointPropFlags, kTextPtInFA}, &T::in_fa_),
      P::Double({kAnaPropInFB, kDbl, kPointPropFlags, kTextPtInFB}, &T::in_fb_),
      P::Small({kAnaPropManual, &TNodPropVirtualSmall::StaticClass, kPointPropFlags, kTextPtManual},
               &T::manual_, 0, 2),
      P::Double({kAnaPropManualVal, kDbl, kPointPropFlags, kTextPtManualVal}, &T::manual_val_),
      P::Double({kAnaPropHysteresis, kDbl, kFlagsPublic, kTextPtHysteresis}, &T::hysteresis_),
      P::Text({kAnaPropUnit, &TNodPropVirtualString::StaticClass, kPointPropFlags, kTextPtUnit},
              &T::unit_, kPointUnitMax),
      P::Declared(
          {kAnaPropInteger, &TNodPropIntegerCount::StaticClass, kPointPropFlags, kTextPtInteger}),
      P::Declared(
          {kAnaPropDecimal, &TNodPropDecimalCount::StaticClass, kPointPropFlags, kTextPtDecimal}),
      P::Double({kAnaPropMinLimit, kDbl, kFlagsPublic, kTextPtMinLimit}, &T::min_limit_),
      P::Bool(PropByHand(kAnaPropMinLevel), &T::min_level_),
      P::Double({kAnaPropMaxLimit, kDbl, kFlagsPublic, kTextPtMaxLimit}, &T::max_limit_),
      P::Bool(PropByHand(kAnaPropMaxLevel), &T::max_level_),
      P::Double(
          {kAnaPropWMin, kDbl, kFlagsPublic, kTextPtWMin},
          [](T& n) -> double& { return n.thresholds_.Low; }, -kLimit, kLimit),
      P::Double(
          {kAnaPropWMax, kDbl, kFlagsPublic, kTextPtWMax},
          [](T& n) -> double& { return n.thresholds_.High; }, -kLimit, kLimit),
      P::Double({kAnaPropWHysteresis, kDbl, kFlagsRefresh, kTextPtWHysteresis},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; })
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // The hysteresis is stored as a magnitude: a written -2 becomes 2. The number is
            // sanitized before the sign is dropped, and returning true marks the write as served.
            TVODRecord abs_rec;
            MakeValueDouble(abs_rec, std::fabs(SanitizeDouble(ValueAsDouble(rec))));
            n.PutDouble(index, abs_rec, n.thresholds_.Hysteresis);
            return true;
          }),
      P::Double({kAnaPropOutFA, kDbl, kPointPropFlags, kTextPtOutFA}, &T::out_fa_),
      P::Double({kAnaPropOutFB, kDbl, kPointPropFlags, kTextPtOutFB}, &T::out_fb_),
      P::Declared({kAnaPropFArgs, &TNodPropStr63::StaticClass, kPointPropFlags, kTextPtFArgs}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessBasicAnalog_::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table serves ends here, even when its answer is false; only an index it does not
  // know goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessBasic::GetProperty(index, rec);
}

bool TNodRessBasicAnalog_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessBasic::SetProperty(index, rec);
}

void TNodRessBasicAnalog_::Changed(TNod* node) {
  // Unit, decimals and limits are what CreatePTC passes to the attached PTC child, so a change of
  // one refreshes it. These cases return without informing the base class; other nodes, including
  // deeper descendants, go to it.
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
  // The manual value is taken as it stands, without the input factors. Otherwise input 10 with
  // InFA 2 and InFB 1 gives 21. Any nonzero mode counts as manual here.
  double x = manual_ != 0 ? manual_val_ : input_ * in_fa_ + in_fb_;
  // Rounding comes before the dead band, so the comparison uses the precision that will be stored.
  // The band is half the hysteresis on either side: with hysteresis 2 and a value of 10, 11 is
  // ignored and 11.5 is taken.
  x = RoundFloat(Decimals(), SanitizeDouble(x));
  // Small changes are ignored.
  if (hysteresis_ / 2 >= std::fabs(x - val_)) x = val_;
  // A maximum below the minimum is raised to it, so the clamp further down gets an ordered range.
  if (max_limit_ < min_limit_) StoreDouble(kAnaPropMaxLimit, min_limit_, max_limit_);
  bool below = false;
  bool above = false;
  // Both limits at 0 mean no limits. With 0 and 100, an x of 120 sets above, is stored as 100 and
  // raises the fault. The side is noted before clamping, since afterwards it could no longer be
  // told.
  if (!(min_limit_ == 0 && max_limit_ == 0) && (x < min_limit_ || x > max_limit_)) {
    below = x < min_limit_;
    above = x > max_limit_;
    x = ClampFloat(x, min_limit_, max_limit_);
    SetFault(true);
  } else {
    // Back within the limits, the fault follows the input's own state alone.
    SetFault(input_fault_);
  }
  // The value is stored first because the output and the threshold test below both work from val_.
  StoreDouble(kAnaPropValue, x, val_);
  double y = val_ * out_fa_ + out_fb_;
  // The output range applies only when its minimum is below its maximum; equal bounds switch it
  // off. It limits the output alone, and val_ keeps its number.
  if (out_min_ < out_max_) y = ClampFloat(y, out_min_, out_max_);
  StoreDouble(kAnaPropOutput, y, output_);
  // The threshold update stands on the left of the || so that it runs even during an input fault;
  // swapped, a fault would freeze the threshold state. Either condition raises the witness input.
  SetWitnessInput(UpdateThresholdState(thresholds_, val_) || input_fault_);
  ComputeOutput();
  StoreBoolean(kAnaPropMinLevel, below, min_level_);
  StoreBoolean(kAnaPropMaxLevel, above, max_level_);
}

std::string TNodRessBasicAnalog_::ValueText() {
  // Decimals are capped at 8 for display, here and in the 16-character text; the cycle rounds with
  // the uncapped count.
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
  // While the raw witness and the witness differ, the previous mark is kept, so the sign changes
  // only once both agree.
  if (RawWitness() != Witness()) return last_char_;
  last_char_ = thresholds_.State == kThresholdHigh  ? '+'
               : thresholds_.State == kThresholdLow ? '-'
                                                    : '=';
  return last_char_;
}

std::string TNodRessBasicAnalog_::ValueText16() {
  // Three bytes of the unit are kept. Bytes from 0x80 up are Windows-1252 letters or signs,
  // reduced to their base character with the case preserved, so an accented capital stays a
  // capital.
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
  // Mark, blank, three unit characters and colon take 6 places, which leaves 10 for the number;
  // the cut enforces the total.
  return text.substr(0, 16);
}

const TNodClass* TNodRessBasicAnalog_::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteAnalog);
}

void TNodRessBasicAnalog_::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() == nullptr) return;
  // Hands over a snapshot of the fields as the last cycle left them; nothing is recalculated for
  // the page.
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
  SpriteChild()->ShowAnalog(page, show);
}

void TNodRessBasicAnalog_::CreatePTC() {
  if (PTChild() == nullptr) return;
  TNod* value = PropertyNode(kAnaPropValue);
  // A missing value node gives unit code 0, and the rest of the configuration is still sent.
  PTChild()->ConfigureAnalog(value != nullptr ? value->UnitCode() : 0, unit_, Decimals(),
                             max_limit_, min_limit_);
}

int32_t TNodRessBasicAnalog_::PTCKind() {
  if (PTChild() == nullptr) return kRessPTCRefreshSecs;
  TRessDeviceExchange* device = RessDeviceExchange(PTChild());
  // A child without a device exchange is only sent the value. One with an exchange gets the full
  // report and may answer with a command, which is applied at once. The refresh interval returned
  // is the same on every path.
  if (device == nullptr) {
    PTChild()->PushAnalog(CommandKind(), val_);
    return kRessPTCRefreshSecs;
  }
  TRessAnalogReport report;
  report.Mode = CommandKind();
  report.Value = val_;
  report.WMin = thresholds_.Low;
  report.WMax = thresholds_.High;
  // Manual modes 1 and 2 are both reported as forced.
  report.Forced = manual_ != 0;
  report.ForcedValue = manual_val_;
  if (const auto command = device->ExchangeAnalogDevice(report)) ApplyDeviceCommand(*command);
  return kRessPTCRefreshSecs;
}

void TNodRessBasicAnalog_::ApplyDeviceCommand(const TRessAnalogCommand& command) {
  TVODRecord rec;
  // The value goes where an operator's written value goes: the input of a
  // point whose input is not linked.
  if (in_link_ != nullptr && !in_link_->IsLinked()) in_link_->SetDouble(command.Value);
  // Thresholds go through SetProperty, like any other write, so the table's rows handle them.
  MakeValueDouble(rec, command.WMin);
  SetProperty(kAnaPropWMin, rec);
  MakeValueDouble(rec, command.WMax);
  SetProperty(kAnaPropWMax, rec);
  // Forcing is taken over only for this class. For another class the command's forcing fields are
  // ignored, so an operator's manual setting survives.
  if (PTClass() == kClassIdPTCAnalogWForcage) {
    MakeValueLong(rec, command.Forced ? 1 : 0);
    SetProperty(kAnaPropManual, rec);
    MakeValueDouble(rec, command.ForcedValue);
    SetProperty(kAnaPropManualVal, rec);
  }
  // Runs only after all fields are written, so value and output are computed from the complete
  // command.
  RunCycle();
}

bool TNodRessBasicAnalog_::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCAnalog) {
    // The flag is written only together with a true result here; classes not listed are left to
    // the base class.
    commandable = false;
    return true;
  }
  // Their commands set the witness thresholds (and the forcing).
  if (class_id == kClassIdPTCAnalogWSeuils || class_id == kClassIdPTCAnalogWForcage) {
    commandable = true;
    return true;
  }
  return TNodRessBasic::AcceptsPTClass(class_id, commandable);
}

int TNodRessBasicAnalog_::EditValueText(std::string& out, size_t length) {
  // The text shows the manual value, not the current one, with a leading # when forced: "#12.5" is
  // forced to 12.5. ApplyEditValueText reads the same form back.
  out = Forced() ? "#" : "";
  out += FloatToTextTrim(manual_val_);
  if (out.size() > length) out.resize(length);
  return 2;
}

void TNodRessBasicAnalog_::ApplyEditValueText(std::string_view text) {
  // "#12.5" sets manual mode 1 with 12.5, while "12.5" sets mode 0 yet still stores 12.5 as the
  // manual value. The mark is removed before the number is parsed.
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
  // The trace follows the output, after the second scaling and any output range, not the value.
  // Without an output node the path is empty.
  TNod* output = PropertyNode(kAnaPropOutput);
  out.Path = output != nullptr ? output->FullPath() : std::string();
  out.Label = GetCaption();
  return true;
}

void TNodRessBasicAnalog_::WriteOutputText(bool raw, std::string_view text) {
  // A linked input belongs to its source, so written text is dropped, as it is for raw writes and
  // for points with no input link.
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  in_link_->SetDouble(TextToFloatLoose(text));
}

// ---------------------------------------------------------------------------
// Output base and local variable

void TNodRessAO_::Action(int action) {
  // The base class must declare the pins first, because their states are changed below.
  TNodRessBasicAnalog_::Action(action);
  if (action != kActCreate) return;
  SetEnabledQuietly(false);
  // Gives the cycle a valid output range: a computed 120 leaves as 100, and -5 as 0.
  SetOutputRange(0, 100);
  // Moves the output from position 6, given by the base class, to 9; the value pin stays at 11.
  NodSetPinState(this, kAnaPropOutput, true, true, 9);
  NodSetPinState(this, kAnaPropValue, false, true, 11);
  DeclareInLink(6);
}

void TNodRessAnalog::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessAnalog, kIconRessAnalog, kTextPtLabelAnalog);
}

void TNodRessAnalog::Action(int action) {
  // The input link comes last, after the base class has declared its own children. No output range
  // is set here, unlike in TNodRessAO_.
  TNodRessBasicAnalog_::Action(action);
  if (action == kActCreate) DeclareInLink(6);
}

uint32_t TNodRessAnalog::RecordPicture() const { return kPictureRessAnalog; }
