/*
 * Turns the settings and values of the TAVEL channel points into request records for their
 * modules, and the modules' replies into values, faults and counters. Stored settings go through a
 * static property table per class, and what the table does not serve falls to the base class. The
 * two directions meet in members: DecodeRecord fills them for ReadInput or Cycle to use, while
 * ComputeOutput or Cycle leaves a result that EncodeRecord sends. Encoding can also use up a
 * pending flag or command, so a request built is meant to be sent.
 */
#include "fieldbus/tavel/tavel_points.h"

#include <algorithm>

#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/clock.h"
#include "resources/points/point_ids.h"
#include "resources/ress_device_exchange.h"
#include "tree/core/class_registry.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

// Upper limit of a digital output's delay in its property table. It is this wide for the
// TeleBreaker; SetProperty narrows it to 600000 for the other kinds.
constexpr int32_t kDelayMaxSecs = 1893455999;

bool IsRunning(const TNodRess& point) {
  return point.Running();
}

}  // namespace

// Gives the class object for a point class id without creating a point. An unknown id gives
// nullptr, so the caller has to test the result.
const TNodClass* TavelPointClass(int32_t class_id) {
  switch (class_id) {
    case kClassIdTavelDI:
      return &TNodRessTavelDI::StaticClass();
    case kClassIdTavelDO:
      return &TNodRessTavelDO::StaticClass();
    case kClassIdTavelDOCP:
      return &TNodRessTavelDOCP::StaticClass();
    case kClassIdTavelAI:
      return &TNodRessTavelAI::StaticClass();
    case kClassIdTavelAO:
      return &TNodRessTavelAO::StaticClass();
    case kClassIdTavelFP:
      return &TNodRessTavelFP::StaticClass();
    case kClassIdTavelSVA:
      return &TNodRessTavel_SVA::StaticClass();
    case kClassIdTavelAlarm:
      return &TNodRessTavelAlarm::StaticClass();
    case kClassIdTavelPIDSVA:
      return &TNodRessTavelPID_SVA::StaticClass();
    case kClassIdTavelAVA:
      return &TNodRessTavelAVA::StaticClass();
    case kClassIdTavelFPDirect:
      return &TNodRessTavelFPDirect::StaticClass();
    default:
      return nullptr;
  }
}

// Registers the same classes that TavelPointClass can return. A new point class has to be added in
// both places, and to kTavelPictureOrder as well, or its icon id in Describe becomes 0.
void RegisterTavelPointClasses() {
  RegisterNodClass(TNodRessTavelDI::StaticClass());
  RegisterNodClass(TNodRessTavelDO::StaticClass());
  RegisterNodClass(TNodRessTavelDOCP::StaticClass());
  RegisterNodClass(TNodRessTavelAI::StaticClass());
  RegisterNodClass(TNodRessTavelAO::StaticClass());
  RegisterNodClass(TNodRessTavelFP::StaticClass());
  RegisterNodClass(TNodRessTavel_SVA::StaticClass());
  RegisterNodClass(TNodRessTavelAlarm::StaticClass());
  RegisterNodClass(TNodRessTavelPID_SVA::StaticClass());
  RegisterNodClass(TNodRessTavelAVA::StaticClass());
  RegisterNodClass(TNodRessTavelFPDirect::StaticClass());
}

// ---- Digital input --------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelDI, TNodRessDI_)

void TNodRessTavelDI::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelDI, TavelPointIcon(kClassIdTavelDI, false),
                   kTextTavelPointDI);
}

const TPropTable<TNodRessTavelDI>& TNodRessTavelDI::Props() {
  using T = TNodRessTavelDI;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The count is a computed row: reading gives the counter held in record_, the one DecodeRecord
  // updates. A written count is limited to 0 and above, so -5 becomes 0, before it is marked for
  // sending.
  static constexpr P::Row kRows[] = {
      P::Bool({kTavelDIPropAC, kVBool, kPropFlagsStored, 0}, &T::ac_)
          .OnlyIf([](const T& n) {
            // Only a module of class 193 leaves the choice of AC mode to the setting. EncodeRecord
            // turns the mode on for class 203 regardless, so the property would have no effect
            // there. The parent is tested first because the condition may be asked of a point that
            // has none.
            return n.Parent() != nullptr && n.Parent()->ClassID() == 193;
          })
          .Named("AC"),
      P::Long({kTavelDIPropIntegration, kVLong, kPropFlagsStored, 0}, &T::integration_, 0, 60000)
          .Named("Integration"),
      P::Bool({kTavelDIPropNot, kVBool, kPropFlagsStored, 0}, &T::not_).Named("Not"),
      P::Bool({kTavelDIPropFall, kVBool, kPropFlagsStored, 0}, &T::fall_).Named("Fall"),
      P::Computed(
          PropByHand(kTavelDIPropCountIndex),
          [](T& n, TVODRecord& rec) {
            MakeValueLong(rec, n.record_.CountIndex);
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            // A count written by hand goes to the module as a preset.
            n.record_.CountIndex = std::clamp(ValueAsLong(rec), int32_t{0}, int32_t{2147483647});
            n.record_.PresetPending = true;
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// An empty name from the table, as for a row declared without Named, passes the question on to the
// base class.
TNodName TNodRessTavelDI::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessDI_::PropertyName(index);
}

// An empty result means the table did not serve the index, and only then is the base class asked.
// A row that was served but answered false ends the call here. The other point classes follow the
// same pattern for reading and writing.
bool TNodRessTavelDI::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessDI_::GetProperty(index, rec);
}

bool TNodRessTavelDI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessDI_::SetProperty(index, rec);
}

void TNodRessTavelDI::Action(int action) {
  TNodRessDI_::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this, kTavelDIPropAC, kTavelDIPropFall);
      NodDeclarePinNamed(this, kTavelDIPropClear, TNodPropIOInBoolean::StaticClass(), "Clear",
                         false, true, 18);
      NodDeclarePinNamed(this, kTavelDIPropCountIndex, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "CountIndex", false, true, 18);
      // Input, Value and Fault are not declared here; their state is set after the base class has
      // handled the create action.
      NodSetPinState(this, kDigPropInput, false, true, 12);
      NodSetPinState(this, kDigPropValue, false, true, 9);
      NodSetPinState(this, kRessPropFault, false, true, 15);
      return;
    case kActStart:
      // ReadInput compares Raw with not_, so making them equal gives an input of false until the
      // first reply is decoded. With not_ true, Raw starts true and true != true is false.
      record_.Raw = not_;
      return;
    default:
      return;
  }
}

// Clears the counter on the rising edge of the Clear pin: a pin held on for three cycles clears
// once, and it must go off before it can clear again. The notification comes after the clearing,
// so that whoever reads the count then finds the new value.
void TNodRessTavelDI::Cycle() {
  TNod* clear = PropertyNode(kTavelDIPropClear);
  const bool clearing = clear != nullptr && clear->AsBoolean();
  if (clearing && !last_clear_) {
    record_.Clear();
    NotifyChildChange(kTavelDIPropCountIndex);
  }
  last_clear_ = clearing;
  TNodRessDI_::Cycle();
}

void TNodRessTavelDI::ReadInput() {
  // The rest state inverts the contact: a raw 1 with not_ set is stored as 0, a raw 0 as 1.
  StoreInput(record_.Raw != not_);
}

void TNodRessTavelDI::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  // A reply shorter than a full record is dropped whole, and the last value, count and fault stay
  // in force.
  if (reply.size() < kTavelDIRecord) return;
  // The count is announced only when Decode returns true, which spares its listeners a
  // notification on each exchange.
  if (record_.Decode(reply.data())) NotifyChildChange(kTavelDIPropCountIndex);
  SetFault(record_.Fault);
}

void TNodRessTavelDI::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  TTavelDigitalInput::TSettings s;
  s.Fall = fall_;
  s.Running = IsRunning(*this);
  s.Forced = Forced();
  // Class 203 integrates in AC mode always, class 193 by its setting, and other modules never do,
  // even if ac_ is set. HtmlInputSection uses the same test to hide the integration time, so the
  // two have to change together.
  s.AcMode = module.ClassID() == 203 || (module.ClassID() == 193 && ac_);
  s.Integration = integration_;
  record_.Encode(s, request);
}

// ---- Digital output -------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelDO, TNodRessDO_)

void TNodRessTavelDO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelDO, TavelPointIcon(kClassIdTavelDO, false),
                   kTextTavelPointDO);
}

const TPropTable<TNodRessTavelDO>& TNodRessTavelDO::Props() {
  using T = TNodRessTavelDO;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // BackValue is read-only because DecodeRecord is what sets it. Delay has one wide range here for
  // all kinds, as the table does not look at the kind.
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kTavelDOPropBackValue), &T::back_value_).ReadOnly(),
      P::Small({kTavelDOPropKind, kVSmall, kPropFlagsStored, 0}, &T::kind_, 1, 4).Named("Kind"),
      P::Bool({kTavelDOPropNot, kVBool, kPropFlagsStored, 0}, &T::not_).Named("Not"),
      P::Bool({kTavelDOPropDefValue, kVBool, kPropFlagsStored, 0}, &T::def_value_)
          .Named("DefValue"),
      P::Long({kTavelDOPropDelay, kVLong, kPropFlagsStored, 0}, &T::delay_, 0, kDelayMaxSecs)
          .Named("Delay"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelDO::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessDO_::PropertyName(index);
}

bool TNodRessTavelDO::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessDO_::GetProperty(index, rec);
}

bool TNodRessTavelDO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) {
    // A pulse lasts 1 ms to 10 min; a TeleBreaker's time is in seconds.
    if (index == kTavelDOPropDelay && kind_ != kTavelDOTeleBreaker) {
      // The table has already stored the value, so it is corrected in place: 0 becomes 1 and
      // 700000 becomes 600000. The limit depends on the kind at the time of the write; to set a
      // long TeleBreaker time, write the kind first.
      delay_ = std::clamp(delay_, 1, 600000);
    }
    return *served;
  }
  return TNodRessDO_::SetProperty(index, rec);
}

void TNodRessTavelDO::Action(int action) {
  TNodRessDO_::Action(action);
  if (action != kActCreate) return;
  // The back value gets a pin of its own, apart from the stored settings declared below, because
  // it comes from the module and is not a setting.
  NodDeclarePinNamed(this, kTavelDOPropBackValue, TNodPropIOOutVirtualDigital::StaticClass(),
                     "BackValue", false, true, 7);
  Props().Declare(*this, kTavelDOPropKind, kTavelDOPropDelay);
}

// For a TeleBreaker the input is not the plain link: breaker_ works it out from the link, the
// longest time on and the uptime. delay_ counts as seconds here, the same unit as UptimeSecs().
// The other kinds keep the base class's reading.
void TNodRessTavelDO::ReadInput() {
  if (kind_ != kTavelDOTeleBreaker) {
    TNodRessDO_::ReadInput();
    return;
  }
  // Without a link pin the breaker sees an input that is off.
  const bool in_link = InLink() != nullptr && InLink()->AsBoolean();
  StoreInput(breaker_.Step(in_link, delay_, UptimeSecs()));
}

void TNodRessTavelDO::ComputeOutput() {
  // Keeps the result in command_ for EncodeRecord, so the request carries the output of the last
  // computation, not a newer state of the point.
  command_ = TavelDigitalOutputCommand(Output(), not_, static_cast<uint8_t>(kind_));
}

void TNodRessTavelDO::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  // Bit 0 of the first byte is the state read back from the module. Listeners hear of it only when
  // it differs from the stored one.
  const bool back = (static_cast<uint8_t>(reply[0]) & 0x01) != 0;
  if (back == back_value_) return;
  back_value_ = back;
  NotifyChildChange(kTavelDOPropBackValue);
}

void TNodRessTavelDO::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The kind has to go along with delay_, since the same number means milliseconds for a pulse and
  // seconds for a TeleBreaker.
  TavelDigitalOutputEncode(command_, def_value_, static_cast<uint8_t>(kind_), Forced(), delay_,
                           request);
}

// ---- Chrono-proportional output -------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelDOCP, TNodRess)

void TNodRessTavelDOCP::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelDOCP, TavelPointIcon(kClassIdTavelDOCP, false),
                   kTextTavelPointDOCP);
}

const TPropTable<TNodRessTavelDOCP>& TNodRessTavelDOCP::Props() {
  using T = TNodRessTavelDOCP;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Writing Output does not set the field but runs one duty_ step with the value, the same step
  // Cycle() makes. The next Cycle() feeds in the link or the forced value again. The forced value
  // is held to 0 to 100, a percentage as on the page.
  static constexpr P::Row kRows[] = {
      P::Computed(
          PropByHand(kTavelDOCPPropOutput),
          [](T& n, TVODRecord& rec) {
            MakeValueLong(rec, n.duty_.Output);
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            n.duty_.Cycle(ValueAsLong(rec));
            return true;
          }),
      P::Bool({kTavelDOCPPropDefValue, kVBool, kPropFlagsStored, 0}, &T::def_value_)
          .Named("DefValue"),
      P::Long({kTavelDOCPPropPeriod, kVLong, kPropFlagsStored, 0}, &T::period_, 1000, 600000)
          .Named("Period"),
      P::Small({kTavelDOCPPropManual, kVSmall, kPropFlagsStored, 0}, &T::manual_, 0, 2)
          .Named("Manual"),
      P::Long({kTavelDOCPPropManualVal, kVLong, kPropFlagsStored, 0}, &T::manual_val_, 0, 100)
          .Named("ManualVal"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelDOCP::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessTavelDOCP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessTavelDOCP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessTavelDOCP::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      // The pin is kept in in_link_ to save a lookup on each cycle. The cast can give null, which
      // is why Cycle and PTCKind test it before use.
      in_link_ = NodCast<TNodPropIOInAnalog>(NodDeclarePinNamed(
          this, kTavelDOCPPropInLink, TNodPropIOInAnalog::StaticClass(), "InLink", false, true, 6));
      NodDeclarePinNamed(this, kTavelDOCPPropOutput, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Output", false, true, 10);
      Props().Declare(*this, kTavelDOCPPropDefValue, kTavelDOCPPropManualVal);
      SetBoolean(false);
      return;
    case kActStart:
      duty_.Start();
      return;
    default:
      return;
  }
}

void TNodRessTavelDOCP::Cycle() {
  const int32_t before = duty_.Output;
  const double in_value = in_link_ != nullptr ? in_link_->Value() : 0.0;
  duty_.Cycle(manual_ != 0 ? manual_val_ : static_cast<int32_t>(in_value));
  if (duty_.Output != before) NotifyChildChange(kTavelDOCPPropOutput);
}

// Accepts the one PTC class made for this point and marks it commandable; any other id is left to
// the base class to judge.
bool TNodRessTavelDOCP::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCTavelDOCP) {
    commandable = true;
    return true;
  }
  return TNodRess::AcceptsPTClass(class_id, commandable);
}

// Reports the output and forcing to the child device, then applies the command it may give back.
// Every path returns the same refresh time, so a missing device or command does not change the
// pace.
int32_t TNodRessTavelDOCP::PTCKind() {
  TRessDeviceExchange* device = RessDeviceExchange(PTChild());
  if (device == nullptr) return kRessPTCRefreshSecs;
  TRessDutyReport report;
  report.Mode = CommandKind();
  report.Output = duty_.Output;
  report.Forced = manual_ != 0;
  report.ForcedValue = manual_val_;
  const auto command = device->ExchangeDuty(report);
  // Without a command the exchange was a report only, and the input and forcing stay as they are.
  if (!command) return kRessPTCRefreshSecs;
  // The value goes to the input when nothing is linked to it.
  if (in_link_ != nullptr && !in_link_->IsLinked()) in_link_->SetDouble(command->Value);
  TVODRecord rec;
  // Forcing and its value are written with SetProperty rather than straight into the members, so
  // they pass through the property table like any other write. A forced command becomes 1; the
  // value 2, which the row also allows, is not set from here.
  MakeValueSmall(rec, command->Forced ? 1 : 0);
  SetProperty(kTavelDOCPPropManual, rec);
  // The limit is applied to the double before the conversion, because converting a double that
  // does not fit an int32_t is undefined. 150.0 gives 100 and 33.9 gives 33.
  MakeValueLong(rec, int32_t(std::clamp(command->ForcedValue, 0.0, 100.0)));
  SetProperty(kTavelDOCPPropManualVal, rec);
  return kRessPTCRefreshSecs;
}

// This point takes nothing from the reply: the output it shows is the one its own Cycle() worked
// out, and no fault is set here.
void TNodRessTavelDOCP::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)reply, (void)module;
}

void TNodRessTavelDOCP::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The request carries the settings beside the duty, so a changed period or safety value goes out
  // with the next request and needs no pending flag.
  duty_.Encode(IsRunning(*this), def_value_, manual_ != 0, period_, request);
}

// ---- Analog input ---------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelAI, TNodRessAI_)

void TNodRessTavelAI::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelAI, TavelPointIcon(kClassIdTavelAI, false),
                   kTextTavelPointAI);
}

const TPropTable<TNodRessTavelAI>& TNodRessTavelAI::Props() {
  using T = TNodRessTavelAI;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Convert is the index of a range in TavelAnalogInputRange, used again by the page's list, by
  // Decode and by Encode, so the numbering must stay the same in all of them.
  static constexpr P::Row kRows[] = {
      P::Double({kTavelAIPropOffset, kVDouble, kPropFlagsStored, 0}, &T::offset_)
          .Named("Offset"),
      P::Small({kTavelAIPropConvert, kVSmall, kPropFlagsStored, 0}, &T::convert_, 0, 8)
          .Named("Convert"),
      P::Bool({kTavelAIPropFilter, kVBool, kPropFlagsStored, 0}, &T::filter_).Named("Filter"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelAI::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessAI_::PropertyName(index);
}

bool TNodRessTavelAI::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessAI_::GetProperty(index, rec);
}

bool TNodRessTavelAI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessAI_::SetProperty(index, rec);
}

void TNodRessTavelAI::Action(int action) {
  TNodRessAI_::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this, kTavelAIPropOffset, kTavelAIPropFilter);
      NodSetPinState(this, kRessPropFault, false, true, 19);
      return;
    case kActStart:
      // The expected range code follows the conversion type as it stands at start. Encode and
      // Decode are handed convert_ again on each call.
      record_.Expected = TavelAnalogInputRange(static_cast<uint8_t>(convert_)).RangeCode;
      return;
    default:
      return;
  }
}

void TNodRessTavelAI::ReadInput() {
  // Until a value has been decoded there is nothing to convert, and storing would put the bare
  // offset in place of a measurement.
  if (!record_.HasValue) return;
  // The offset is added after the conversion, so it is in the unit of the measured value: 20.0
  // with an offset of -0.5 is stored as 19.5.
  StoreInput(record_.Input(static_cast<uint8_t>(convert_)) + offset_);
}

void TNodRessTavelAI::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.size() < kTavelAIReply) return;
  record_.Decode(reply.data(), static_cast<uint8_t>(convert_));
  // One invalid reading raises both the input's fault and the point's own, and the next full reply
  // that is valid lowers both.
  SetInputFault(record_.Invalid);
  SetFault(record_.Invalid);
}

void TNodRessTavelAI::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  // The module's version goes along with the filter setting because the filter exists only from a
  // certain release on.
  record_.Encode(static_cast<uint8_t>(convert_), filter_, module.Version(), IsRunning(*this),
                 Forced(), request);
}

// ---- Analog output --------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelAO, TNodRessAO_)

void TNodRessTavelAO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelAO, TavelPointIcon(kClassIdTavelAO, false),
                   kTextTavelPointAO);
}

const TPropTable<TNodRessTavelAO>& TNodRessTavelAO::Props() {
  using T = TNodRessTavelAO;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // A change of DefAO does not send anything by itself. It sets safety_pending_, and the next
  // EncodeRecord picks that up.
  static constexpr P::Row kRows[] = {
      P::Double({kTavelAOPropDefAO, kVDouble, kPropFlagsStored, 0}, &T::def_ao_)
          .OnChange([](T& n) { n.safety_pending_ = true; })
          .Named("DefAO"),
      P::Bool({kTavelAOPropAverage, kVBool, kPropFlagsStored, 0}, &T::average_).Named("Average"),
      P::Small({kTavelAOPropConvert, kVSmall, kPropFlagsStored, 0}, &T::convert_, 0, 1)
          .Named("Convert"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelAO::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessAO_::PropertyName(index);
}

bool TNodRessTavelAO::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessAO_::GetProperty(index, rec);
}

bool TNodRessTavelAO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessAO_::SetProperty(index, rec);
}

void TNodRessTavelAO::Action(int action) {
  TNodRessAO_::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this, kTavelAOPropDefAO, kTavelAOPropConvert);
  // A new point starts with the safety value pending, so the first request carries it before any
  // command.
  safety_pending_ = true;
}

void TNodRessTavelAO::ComputeOutput() {
  command_ = Output();
}

void TNodRessTavelAO::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  // The status byte is judged together with the signal type, so the fault depends on convert_ as
  // well as on the module's answer.
  SetFault(TavelAnalogOutputFault(static_cast<uint8_t>(reply[0]), static_cast<uint8_t>(convert_)));
}

// A request has room for one scaled value, either the safety value or the command. After a change
// of DefAO, one request carries def_ao_ and the following one carries command_ again. The flag is
// cleared as the request is built, so calling this without sending the result would use it up.
void TNodRessTavelAO::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  const bool safety = safety_pending_;
  safety_pending_ = false;
  const uint8_t convert = static_cast<uint8_t>(convert_);
  // average_ applies to both values, so the safety value is read as a percentage whenever the
  // command is.
  const int32_t scaled = TavelAnalogOutputScale(convert, average_, safety ? def_ao_ : command_);
  TavelAnalogOutputEncode(convert, Forced(), safety, scaled, request);
}

// ---- Pilot wire -----------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelFP, TNodRessBasic_FP)

void TNodRessTavelFP::Describe(TNodDescriptor& d) {
  // The class has a single descriptor for all its points, so it takes the plain icon; the
  // six-order icon depends on the state of each point.
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelFP, TavelPointIcon(kClassIdTavelFP, false),
                   kTextTavelPointFP);
}

void TNodRessTavelFP::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  record_.Decode(static_cast<uint8_t>(reply[0]), Mode());
  SetFault(record_.Fault);
}

void TNodRessTavelFP::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The default order is compared with the one last handed over, and only a difference marks it as
  // pending. default_sent_ is updated at once, so the same change is not marked a second time.
  if (DefValue() != default_sent_) {
    record_.DefaultPending = true;
    default_sent_ = DefValue();
  }
  // The last argument tells whether the point is forced: Manual() is -1 when it is not, and any
  // other value counts as forced.
  request[0] = static_cast<char>(
      record_.Encode(Mode(), static_cast<uint8_t>(DefValue()), Manual() != -1));
}

// ---- Three-point command --------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavel_SVA, TNodRess_SVAxxx)

void TNodRessTavel_SVA::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelSVA, TavelPointIcon(kClassIdTavelSVA, false),
                   kTextTavelPointSVA);
}

// Moves a waiting command from the point into record_. TakeCommand hands over a movement only when
// it returns true; otherwise record_ keeps what it was doing.
void TNodRessTavel_SVA::TakeMovement() {
  int32_t movement = 0;
  if (TakeCommand(movement)) record_.Move(movement);
}

// The point uses two records, this one for opening and the second for closing. Each decoder stores
// its own bit and then combines it with the last known state of the other.
void TNodRessTavel_SVA::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  opening_ = (static_cast<uint8_t>(reply[0]) & 0x01) != 0;
  // Gives 1 for opening, -1 for closing and 0 for rest; if both bits are set, opening wins.
  ApplyMovement(opening_ ? 1 : closing_ ? -1 : 0);
}

void TNodRessTavel_SVA::DecodeSecond(std::string_view reply) {
  if (reply.empty()) return;
  closing_ = (static_cast<uint8_t>(reply[0]) & 0x01) != 0;
  ApplyMovement(opening_ ? 1 : closing_ ? -1 : 0);
}

void TNodRessTavel_SVA::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The command is taken here only and not in EncodeSecond, so that both halves of the request
  // come from the same movement. EncodeRecord therefore has to run before EncodeSecond.
  TakeMovement();
  record_.Encode(Running(), false, request);
}

void TNodRessTavel_SVA::EncodeSecond(char* request) {
  record_.Encode(Running(), true, request);
}

// ---- Intrusion alarm ------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelAlarm, TNodRessAlarm)

void TNodRessTavelAlarm::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelAlarm, TavelPointIcon(kClassIdTavelAlarm, false),
                   kTextTavelPointAlarm);
}

const TPropTable<TNodRessTavelAlarm>& TNodRessTavelAlarm::Props() {
  using T = TNodRessTavelAlarm;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The alarm keeps its integration time, a number, under the index kTavelDIPropFall, which is a
  // check box on the digital input. The alarm's page writes its row with the same index, so a
  // change here has to be made there too.
  static constexpr P::Row kRows[] = {
      P::Long({kTavelDIPropFall, kVLong, kPropFlagsStored, 0}, &T::integration_, 0, 60000)
          .Named("Integration"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelAlarm::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessAlarm::PropertyName(index);
}

bool TNodRessTavelAlarm::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessAlarm::GetProperty(index, rec);
}

bool TNodRessTavelAlarm::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessAlarm::SetProperty(index, rec);
}

void TNodRessTavelAlarm::Action(int action) {
  TNodRessAlarm::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

void TNodRessTavelAlarm::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  // Bit 0 is the contact and bit 1 the fault: a status of 0x03 means contact on and fault present.
  // An empty reply leaves both as they were.
  const uint8_t status = static_cast<uint8_t>(reply[0]);
  raw_ = (status & 0x01) != 0;
  SetFault((status & 0x02) != 0);
}

void TNodRessTavelAlarm::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The first byte holds 0x08 while the point runs and 0 otherwise; the integration time follows
  // from the second byte on as a 32-bit number, so request needs room for five bytes.
  request[0] = static_cast<char>(Running() ? 0x08 : 0x00);
  TavelPutU32(request + 1, static_cast<uint32_t>(integration_));
}
