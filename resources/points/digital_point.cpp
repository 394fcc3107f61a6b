/*
 * Implements the digital points: each cycle turns an input into a value and a delayed output, with
 * manual forcing in between. Creation declares the pins and properties in the basic class; the
 * output and local classes then add InLink, from which their input is read. Property access goes
 * through one table and falls back to the base for other indexes. Operator texts and remote
 * commands change Manual through SetProperty and run the cycle at once. The cached InLink pointer
 * is shared by reading, writing and remote commands, and is null in classes that declare no such
 * pin.
 */
#include "resources/points/digital_point.h"

#include "kernel/lib/number_text.h"
#include "resources/points/point_ids.h"
#include "resources/ress_device_exchange.h"
#include "resources/ress_plugin_classes.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasicDigital_, TNodRessBasic)
BRIXY_NOD_CLASS_DEFINE(TNodRessDI_, TNodRessBasicDigital_)
BRIXY_NOD_CLASS_DEFINE(TNodRessDO_, TNodRessBasicDigital_)
BRIXY_NOD_CLASS_DEFINE(TNodRessDigital, TNodRessBasicDigital_)

// ---------------------------------------------------------------------------
// TNodRessBasicDigital_

void TNodRessBasicDigital_::Action(int action) {
  // The base handles each action first; pins, default texts and properties are set up only on
  // creation.
  TNodRessBasic::Action(action);
  if (action != kActCreate) return;
  true_str_ = kPointDefaultTrue;
  false_str_ = kPointDefaultFalse;
  const TNodClass& pin = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePin(this, kDigPropInput, pin, kTextPtInput, false, true, 13);
  NodDeclarePin(this, kDigPropValue, pin, kTextPtValue, false, true, 10);
  NodDeclarePin(this, kDigPropOutput, pin, kTextPtOutput, true, true, 6);
  Props().Declare(*this, kDigPropManual, kDigPropOutMaxDelay);
  FinishCreate(kTextPtActivationDigital);
}

// Called by a derived class on creation, after the basic class has declared its own pins. Until
// then in_link_ is null, and reading or writing through it does nothing.
void TNodRessBasicDigital_::DeclareInLink(int16_t position) {
  in_link_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(
      this, kDigPropInLink, TNodPropIOInBoolean::StaticClass(), kTextPtInLink, true, true,
      position));
}

// Drops the cached pointer when the pin goes, so that the cycle, text writes and remote commands
// do not reach a removed node.
void TNodRessBasicDigital_::ChildRemoved(TNod* child) {
  TNodRessBasic::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessBasicDigital_::ReadInLink() {
  if (in_link_ != nullptr) StoreInput(in_link_->Value());
}

// The pins are declared by hand (NodDeclarePin) before the rows.
const TPropTable<TNodRessBasicDigital_>& TNodRessBasicDigital_::Props() {
  using P = TProps<TNodRessBasicDigital_>;
  using T = TNodRessBasicDigital_;
  constexpr auto kText = &TNodPropVirtualString::StaticClass;
  constexpr auto kDelay = &TNodPropVirtualLong::StaticClass;
  // The rows are static because the table returned by reference goes on using them after this
  // call. Each row ties an index to a member and, where it applies, its limits, such as 0 to 2 for
  // Manual.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kDigPropInput), &T::input_),
      P::Bool(PropByHand(kDigPropValue), &T::val_),
      P::Bool(PropByHand(kDigPropOutput), &T::output_),
      P::Small({kDigPropManual, &TNodPropVirtualSmall::StaticClass, kPointPropFlags, kTextPtManual},
               &T::manual_, 0, 2),
      P::Text({kDigPropTrueStr, kText, kPointPropFlags, kTextPtTrueStr}, &T::true_str_,
              kPointStateTextMax),
      P::Text({kDigPropFalseStr, kText, kPointPropFlags, kTextPtFalseStr}, &T::false_str_,
              kPointStateTextMax),
      P::Long({kDigPropOutUpDelay, kDelay, kPointPropFlags, kTextPtOutUpDelay},
              [](T& n) -> int32_t& { return n.delays_.UpDelay; }, 0, kRessDelayMax),
      P::Long({kDigPropOutDownDelay, kDelay, kPointPropFlags, kTextPtOutDownDelay},
              [](T& n) -> int32_t& { return n.delays_.DownDelay; }, 0, kRessDelayMax),
      P::Long({kDigPropOutMinDelay, kDelay, kPointPropFlags, kTextPtOutMinDelay},
              [](T& n) -> int32_t& { return n.delays_.MinTrue; }, 0, kRessDelayMax),
      P::Long({kDigPropOutMaxDelay, kDelay, kPointPropFlags, kTextPtOutMaxDelay},
              [](T& n) -> int32_t& { return n.delays_.MaxTrue; }, 0, kRessDelayMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessBasicDigital_::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in the table and belongs to the base; otherwise the
  // table's own true or false is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessBasic::GetProperty(index, rec);
}

bool TNodRessBasicDigital_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessBasic::SetProperty(index, rec);
}

void TNodRessBasicDigital_::Changed(TNod* node) {
  // The exchange layer is given both state texts in CreatePTC, so a change of either has to
  // refresh it. The event ends here and is not passed to the base.
  if (node != this && node->Parent() == this &&
      (node->PropertyIndex() == kDigPropTrueStr || node->PropertyIndex() == kDigPropFalseStr)) {
    RefreshPTC();
    return;
  }
  TNodRessBasic::Changed(node);
}

// The order matters: Value needs the fresh input, Output needs the new Value, and ComputeOutput
// comes last so that the hardware sees this cycle's output.
void TNodRessBasicDigital_::Cycle() {
  ReadInput();
  // Forcing overrides the input: with Manual 2, Value is false even while Input is true. Input
  // itself goes on being read.
  StoreBoolean(kDigPropValue, manual_ != 0 ? manual_ == 1 : input_, val_);
  // output_ goes in as the previous state, which the delays need, and then receives the result.
  StoreBoolean(kDigPropOutput, OutputDelay(val_, output_, delays_), output_);
  SetWitnessInput(val_);
  ComputeOutput();
}

std::string TNodRessBasicDigital_::ValueText() {
  std::string text = val_ ? true_str_ : false_str_;
  AppendManualMark(text, Forced());
  return text;
}

const TNodClass* TNodRessBasicDigital_::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteDigital);
}

void TNodRessBasicDigital_::UpdateSprite(THTMLBuffer& page) {
  // The sprite takes the false text first, while ConfigureDigital takes the true text first.
  if (SpriteChild() != nullptr)
    SpriteChild()->ShowDigital(page, val_, false_str_, true_str_, Forced());
}

void TNodRessBasicDigital_::CreatePTC() {
  if (PTChild() != nullptr) PTChild()->ConfigureDigital(true_str_, false_str_);
}

// Without a device exchange the value is only pushed. With one, the report goes out and a command
// may come back, which is applied to InLink and Manual. Each path returns the same refresh period.
int32_t TNodRessBasicDigital_::PTCKind() {
  if (PTChild() == nullptr) return kRessPTCRefreshSecs;
  TRessDeviceExchange* device = RessDeviceExchange(PTChild());
  if (device == nullptr) {
    PTChild()->PushDigital(CommandKind(), val_);
    return kRessPTCRefreshSecs;
  }
  // The reflection's forced modes: 1 to the off state, 2 to the on state;
  // the point's Manual: 1 true, 2 false.
  TRessDigitalReport report;
  report.Mode = CommandKind();
  report.Value = val_;
  // For example, Manual 1 (true) is reported as 2 and Manual 2 (false) as 1; anything else is 0.
  report.ForcedMode = manual_ == 1 ? 2 : manual_ == 2 ? 1 : 0;
  const auto command = device->ExchangeForcedDigital(report);
  // No command came back, so InLink and Manual stay as they are.
  if (!command) return kRessPTCRefreshSecs;
  // The value goes where an operator's written value goes: the input of a
  // point whose input is not linked.
  if (in_link_ != nullptr && !in_link_->IsLinked()) in_link_->SetBoolean(command->Value);
  TVODRecord rec;
  // The same swap in reverse: a commanded mode 2 sets Manual 1, 1 sets Manual 2, and any other
  // mode returns the point to automatic.
  MakeValueLong(rec, command->ForcedMode == 2 ? 1 : command->ForcedMode == 1 ? 2 : 0);
  SetProperty(kDigPropManual, rec);
  // InLink and Manual are both set by now, so this one cycle applies the whole command without
  // waiting for the next period.
  RunCycle();
  return kRessPTCRefreshSecs;
}

bool TNodRessBasicDigital_::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  // Plain digital exchange only reports the point, so it is accepted as not commandable.
  if (class_id == kClassIdPTCDigital) {
    commandable = false;
    return true;
  }
  // Its commands force the point or let it run.
  if (class_id == kClassIdPTCDigitalWForcage) {
    commandable = true;
    return true;
  }
  return TNodRessBasic::AcceptsPTClass(class_id, commandable);
}

int TNodRessBasicDigital_::EditValueText(std::string& out, size_t length) {
  // The position in this array is the Manual value: 0 automatic, 1 true, 2 false. With Manual 1
  // and the texts ON and OFF the result is "0=Automatic|#1=ON|2=OFF", the automatic text being
  // kPointAutomatic.
  const std::string_view texts[] = {kPointAutomatic, true_str_, false_str_};
  out.clear();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out += '|';
    if (i == manual_) out += '#';
    out += IntToText(i);
    out += '=';
    out.append(texts[i]);
  }
  // The cut is made on the finished text, so a small length can shorten or drop the last choices.
  if (out.size() > length) out.resize(length);
  return 1;
}

void TNodRessBasicDigital_::ApplyEditValueText(std::string_view text) {
  TVODRecord rec;
  MakeValueLong(rec, TextToIntLoose(text));
  // Setting the property instead of the member keeps the limits of the Manual row in force.
  SetProperty(kDigPropManual, rec);
  RunCycle();
}

bool TNodRessBasicDigital_::TraceSettings(TRessTraceSettings& out) {
  // Starts from a fresh record, so nothing the caller left in it survives.
  out = TRessTraceSettings{};
  out.Kind = 1;
  out.Sampling = 1;
  out.PeriodMs = 1000;
  out.Mode = 0;
  TNod* output = PropertyNode(kDigPropOutput);
  // The path stays empty if the Output pin does not exist.
  out.Path = output != nullptr ? output->FullPath() : std::string();
  out.Label = GetCaption();
  return true;
}

void TNodRessBasicDigital_::WriteOutputText(bool raw, std::string_view text) {
  // A linked pin is left alone; a written value is taken only when InLink is free.
  if (in_link_ == nullptr || in_link_->IsLinked()) return;
  // In raw mode "1" and "A5" give true, "0" and "on" give false. Empty text also writes false, and
  // the empty test must come before text[0].
  const bool value = raw ? !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a')
                         : TextToBoolLoose(text);
  in_link_->SetBoolean(value);
}

// ---------------------------------------------------------------------------
// Output base and local variable

void TNodRessDO_::Action(int action) {
  // The basic class must declare the three pins first, since their state and position are changed
  // below.
  TNodRessBasicDigital_::Action(action);
  if (action != kActCreate) return;
  // Created out of service.
  SetEnabledQuietly(false);
  // Output moves from 6 to 11, Value from 10 to 14 and Input from 13 to 17, and InLink is placed
  // at 8.
  NodSetPinState(this, kDigPropOutput, true, true, 11);
  NodSetPinState(this, kDigPropValue, false, true, 14);
  NodSetPinState(this, kDigPropInput, false, true, 17);
  DeclareInLink(8);
}

void TNodRessDigital::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessDigital, kIconRessDigital, kTextPtLabelDigital);
}

void TNodRessDigital::Action(int action) {
  TNodRessBasicDigital_::Action(action);
  // Unlike an output point, the local variable keeps the basic pin positions and its enabled
  // state, and only gains InLink.
  if (action == kActCreate) DeclareInLink(6);
}

uint32_t TNodRessDigital::RecordPicture() const { return kPictureRessDigital; }
