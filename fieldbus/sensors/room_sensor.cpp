/*
 * Polls room sensors through their host and publishes the temperature and, for the wider types, a
 * set point shift and a fan position. Each cycle first works out the shown temperature, the
 * threshold alarm and the fault from what is already known, then advances the exchange by at most
 * one state. The classes form a chain: the later ones add bytes to the request and take more
 * fields from the reply, while the state machine stays in the first. Input pins feed the request
 * and, while the sensor is unconnected, stand in for its answers. The exchange buffer is shared
 * with the host and is left alone while a request is pending.
 */
#include "fieldbus/sensors/room_sensor.h"

#include <cstdio>

#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessPelmo100, TNodRessPelmoBasic)
BRIXY_NOD_CLASS_DEFINE(TNodRessPelmo105, TNodRessPelmo100)
BRIXY_NOD_CLASS_DEFINE(TNodRessPelmo106, TNodRessPelmo105)
BRIXY_NOD_CLASS_DEFINE(TNodRessPelmo107, TNodRessPelmo106)

namespace {

using namespace virtual_prop_classes;

// A good room reply repeats this command number as its status, whereas a good identification has
// status 0.
constexpr uint8_t kCmdRoom = 6;
constexpr double kThresholdLimit = 99999999999999.0;

double Round1(double v) { return RoundFloat(1, v); }

// False when the pin is missing or gives no value; the callers then go on with 0 or false.
bool InputValue(TNod* pin, TVODRecord& rec) { return pin != nullptr && pin->GetValue(rec); }

bool Linked(TNod* pin) {
  auto* in = NodCast<TNodPropIOIn>(pin);
  return in != nullptr && in->IsLinked();
}

void WriteInput(TNod* pin, bool value) {
  if (pin == nullptr) return;
  TVODRecord rec;
  MakeValueBoolean(rec, value);
  pin->SetValue(rec);
}

}  // namespace

// ---- TNodRessPelmo100 ----------------------------------------------------------------

void TNodRessPelmo100::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextPelmo105);
}

const TPropTable<TNodRessPelmo100>& TNodRessPelmo100::Props() {
  using T = TNodRessPelmo100;
  using P = TProps<T>;
  // The PropByHand rows are read only here, and Action declares their pins one by one. The other
  // rows are declared there as a range, from Manual to KeyStrEtat, so a property added outside
  // that range would not be declared.
  static constexpr P::Row kRows[] = {
      P::Long(PropByHand(kRoomPropFaultID), &T::fault_id_).ReadOnly(),
      P::Double(PropByHand(kRoomPropTemp), &T::temp_).ReadOnly(),
      P::Small({kRoomPropManual, kVSmall, kPropFlagsStored, 0}, &T::manual_, 0, 2).Named("Manual"),
      P::Double({kRoomPropManualVal, kVDouble, kPropFlagsStored, 0}, &T::manual_val_, 0, 40)
          .Named("ManualVal"),
      P::Double({kRoomPropWMin, kVDouble, kPropFlagsStored, 0},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kThresholdLimit, kThresholdLimit)
          .Named("WMin"),
      P::Double({kRoomPropWMax, kVDouble, kPropFlagsStored, 0},
                [](T& n) -> double& { return n.thresholds_.High; }, -kThresholdLimit, kThresholdLimit)
          .Named("WMax"),
      P::Double({kRoomPropWHysteresis, kVDouble, kPropFlagsShownRefresh, 0},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; }, -kThresholdLimit,
                kThresholdLimit)
          .Named("WHysteresis"),
      P::String({kRoomPropKeyStrEtat, kVString, kPropFlagsStored, 0}, &T::key_str_etat_, 127)
          .Named("KeyStrEtat"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessPelmo100::Action(int action) {
  switch (action) {
    case kActCreate:
      SetOptions(0x00C0);
      // The base runs first because the next three calls adjust pins with the base's own property
      // numbers.
      TNodRessPelmoBasic::Action(action);
      NodSetPinState(this, kPelmoPropConnected, false, true, 6);
      NodSetPinState(this, kPelmoPropDateExchange, false, true, 10);
      NodSetPinState(this, kPelmoPropCountExchange, false, true, 12);
      NodDeclarePinNamed(this, kRoomPropFaultID, TNodPropIOOutVirtualInteger::StaticClass(), "FaultID",
                         false, true, 8);
      NodDeclarePinNamed(this, kRoomPropTemp, TNodPropIOOutVirtualAnalog::StaticClass(), "Temp", true,
                         true, 22);
      NodDeclarePinNamed(this, kRoomPropTempFault, TNodPropIOInAnalog::StaticClass(), "TempFault",
                         false, true, 6);
      Props().Declare(*this, kRoomPropManual, kRoomPropKeyStrEtat);
      // Kind 0 is none of the acquisition kinds 1 to 3, so AcquisitionSlot gives -1 and IdleStep
      // polls without waiting for a slot.
      SetCycleKindAtCreate(0);
      SetActivationTextId(kTextPelmoRoomActivation);
      temp_fault_ = NodCast<TNodPropIOInAnalog>(Pin("TempFault"));
      return;
    case kActStart:
      TNodRessPelmoBasic::Action(action);
      // Cycle reads the TempFault pin through this stored pointer, so it is looked up again at
      // start as well as at creation.
      temp_fault_ = NodCast<TNodPropIOInAnalog>(Pin("TempFault"));
      return;
    default:
      TNodRessPelmoBasic::Action(action);
      return;
  }
}

// Searches the input pins only, so the name of an output such as Temp finds nothing. The names
// must match those given to NodDeclarePinNamed; Changed compares the returned pointer with the
// node that changed.
TNod* TNodRessPelmo100::Pin(std::string_view name) const {
  return ChildByNameOfClass(name, TNodPropIOIn::StaticClass());
}

TNodName TNodRessPelmo100::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessPelmoBasic::PropertyName(index);
}

bool TNodRessPelmo100::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table knows ends here with the table's own result, even when that is false; only
  // an unknown index goes on to the parent class. The derived classes chain their tables in the
  // same way.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPelmoBasic::GetProperty(index, rec);
}

bool TNodRessPelmo100::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPelmoBasic::SetProperty(index, rec);
}

void TNodRessPelmo100::Changed(TNod* node) { TNodRessPelmoBasic::Changed(node); }

// Takes over whatever serial answers, so a replaced unit is accepted without a replace mode. The
// serial is kept as a signed number; the page casts it back to unsigned before it is shown.
bool TNodRessPelmo100::AcceptIdentity(const TPelmoIdentity& identity) {
  SetVID(int32_t(identity.Serial));
  SetFirmwareVersion(identity.Version);
  return true;
}

std::string TNodRessPelmo100::Degrees(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", value);
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the C would become part of the escape. The result has the single byte B0 as its degree
  // sign.
  return std::string(text) + "\xB0" "C";
}

// Fills the arguments of the status text: args[0] is ^1, the unconnected mark, and args[1] is ^2,
// the temperature with its alarm and manual remarks. Derived classes call this first and then add
// ^3 and ^4.
void TNodRessPelmo100::StatusTags(TCaretArgs& args) {
  args[0] = Connected() ? std::string() : " #" + Lang(kTextPelmoUnconnected) + "#";
  std::string t = Degrees(temp_);
  if (thresholds_.State == kThresholdHigh) t += " " + Lang(kTextPelmoMaxAlarm);
  if (thresholds_.State == kThresholdLow) t += " " + Lang(kTextPelmoMinAlarm);
  if (manual_ != 0) t += "(" + Lang(kTextPelmoManual) + ")";
  args[1] = t;
}

std::string TNodRessPelmo100::LinkStateText() {
  TCaretArgs args;
  ClearCaretArgs(args);
  StatusTags(args);
  return ExpandCaretText(key_str_etat_, args);
}

// Gives + for the high alarm, - for the low one and = otherwise, and remembers it in active_char_.
char TNodRessPelmo100::ActiveChar() {
  // While the witness integrates, the last character stays.
  if (RawWitness() == Witness()) {
    active_char_ = thresholds_.State == kThresholdHigh ? '+' : thresholds_.State == kThresholdLow ? '-' : '=';
  }
  return active_char_;
}

std::string TNodRessPelmo100::ValueText16() {
  // The active character, a space, three characters of the word and the colon take 6 places, which
  // leaves 10 of the 16 for the number.
  std::string text = std::string(1, ActiveChar()) + " " + Lang(kTextPelmoDegree).substr(0, 3) + ":" +
                     FormatRealText10(1, temp_);
  if (text.size() > 16) text.resize(16);
  return text;
}

void TNodRessPelmo100::Cycle() {
  // The source is chosen by priority: the manual value whenever manual is on, even if the sensor
  // is connected; then a linked TempFault while it is unconnected; otherwise the last measured
  // value.
  double source = Round1(measured_temp_);
  bool fresh = false;
  if (manual_ != 0) {
    source = Round1(manual_val_);
  } else if (!Connected() && Linked(temp_fault_)) {
    source = Round1(temp_fault_->Value());
    fresh = true;
  }
  // Before the first good reply there is no measured value to publish, so without manual mode or a
  // linked TempFault the property keeps what it had.
  if (measure_valid_ || fresh || manual_ != 0) StoreDouble(kRoomPropTemp, source, temp_);
  // UpdateThresholdState receives the thresholds by reference and can change High. That change
  // bypasses SetProperty, so the WMax node is told of it by hand.
  const double high = thresholds_.High;
  alarm_ = UpdateThresholdState(thresholds_, temp_);
  if (thresholds_.High != high) {
    if (TNod* p = PropertyNode(kRoomPropWMax)) p->NotifyChange();
  }
  // An unconnected sensor raises the witness just as a threshold alarm does, so the witness input
  // is on until the first good identification.
  SetWitnessInput(alarm_ || !Connected());
  SetFault(fault_id_ != 0);
  // Tested before the pending request: a request that the host no longer serves would otherwise
  // make each cycle return at the next test and never be dropped. The temperature above is still
  // updated during a host alarm.
  if (HostAlarm()) {
    LoseHost();
    return;
  }
  if (RequestPending()) return;
  // One state is run per cycle. The states not listed here, such as identification, firmware, wink
  // and waiting, belong to the base.
  switch (ExchangeState()) {
    case kPelmoStIdentity:
      IdentityReply();
      return;
    case kPelmoStIdle:
      IdleStep();
      return;
    case kRoomStRequest:
      SendRoom();
      return;
    case kRoomStReply:
      RoomReply();
      return;
    default:
      BaseStep();
      return;
  }
}

void TNodRessPelmo100::IdentityReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  if (PelmoReplyHeader(buffer, false, VID(), status) && status == 0 && ReadIdentity(buffer)) {
    SetConnected(true);
    // In boot mode IdleStep sends the sensor back to waiting and identification over and over, so
    // the retry count is cleared at each good answer.
    if (BootMode()) RetryCount() = 0;
    SetState(kPelmoStIdle);
    return;
  }
  // Type state 2 is the one the host's channel table shows as a type mismatch. It becomes fault 1
  // and stays until a room answer stores another fault number.
  if (TypeState() == 2) StoreLong(kRoomPropFaultID, 1, fault_id_);
  WaitRetry();
}

// The order sets the priority: a firmware request comes first, so it can also start on a sensor in
// boot mode, then a wink. Without either, a sensor in boot mode is not polled but waits to be
// identified again.
void TNodRessPelmo100::IdleStep() {
  if (FirmwareRequested()) {
    SetState(kPelmoStFirmware);
  } else if (WinkRequested()) {
    SetState(kPelmoStWink);
  } else if (BootMode()) {
    WaitRetry();
  } else {
    int slot = AcquisitionSlot();
    // Any other cycle kind exchanges at every idle step.
    if (slot < 0) slot = SlotMark() == 0 ? 1 : 0;
    if (slot != int(SlotMark())) {
      SlotMark() = uint8_t(slot);
      SetState(kRoomStRequest);
    }
  }
}

void TNodRessPelmo100::SendRoom() {
  std::string payload;
  // Reserves the length byte, which can only be filled in after AppendRoomRequest has added its
  // part. The length counts itself: type 106 adds one byte and sends 3, type 107 adds two and
  // sends 4.
  payload.push_back('\0');
  payload.push_back(char(format_code_));
  AppendRoomRequest(payload);
  payload[0] = char(payload.size());
  Request(kCmdRoom, payload);
  SetState(kRoomStReply);
}

// Reads the answer to SendRoom. The header, the status and the decoding must all succeed before
// the sensor counts as connected and the exchange is counted.
void TNodRessPelmo100::RoomReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  if (PelmoReplyHeader(buffer, true, VID(), status) && status == kCmdRoom && DecodeRoomReply(buffer)) {
    measure_valid_ = true;
    SetConnected(true);
    NoteExchange();
    RetryCount() = 0;
    SetState(kPelmoStIdle);
    return;
  }
  // Allows three attempts in all: failures 1 and 2 send the request again, the third clears the
  // count and goes to the 5 s wait before a new identification.
  if (++RetryCount() <= 2) {
    SetState(kRoomStRequest);
    return;
  }
  RetryCount() = 0;
  WaitRetry();
}

// Checks that the answer has the format that was asked for. A different one sets fault 2 and
// leaves the measured temperature as it was, and the false result tells derived classes to skip
// their shift and fan; a matching one clears the fault.
bool TNodRessPelmo100::TakeRoomAnswer(const TRoomAnswer& answer) {
  if (answer.Format != format_code_) {
    StoreLong(kRoomPropFaultID, 2, fault_id_);
    return false;
  }
  measured_temp_ = answer.Temp;
  StoreLong(kRoomPropFaultID, 0, fault_id_);
  return true;
}

// ---- TNodRessPelmo105 -----------------------------------------------------------------

void TNodRessPelmo105::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 157, kIconRess, kTextPelmo105);
}

bool TNodRessPelmo105::DecodeRoomReply(std::string_view payload) {
  TRoomAnswer a;
  if (!RoomDecodeAnswer(105, payload, a)) return false;
  // The result is not passed on: an answer in another format still counts as an exchange and is
  // not repeated, and fault 2 reports it.
  TakeRoomAnswer(a);
  return true;
}

// ---- TNodRessPelmo106 -----------------------------------------------------------------

void TNodRessPelmo106::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 158, kIconRess, kTextPelmoType6);
}

const TPropTable<TNodRessPelmo106>& TNodRessPelmo106::Props() {
  using T = TNodRessPelmo106;
  using P = TProps<T>;
  // A new Coef recomputes the shifted set point at once, without waiting for the next answer or a
  // change of SetPoint.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kRoomPropShift), &T::shift_).ReadOnly(),
      P::Double(PropByHand(kRoomPropShiftedSetPoint), &T::shifted_set_point_).ReadOnly(),
      P::Double({kRoomPropCoef, kVDouble, kPropFlagsStored, 0}, &T::coef_, -3, 3)
          .OnChange([](T& n) { n.ComputeShiftedSetPoint(); })
          .Named("Coef"),
      P::Bool({kRoomPropShiftForced, kVBool, kPropFlagsStored, 0}, &T::shift_forced_)
          .Named("ShiftForced"),
      P::Bool({kRoomPropShiftInitEv, kVBool, kPropFlagsStored, 0}, &T::shift_init_ev_)
          .Named("ShiftInitEv"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessPelmo106::Action(int action) {
  TNodRessPelmo105::Action(action);
  if (action == kActCreate) {
    NodDeclarePinNamed(this, kRoomPropSetPoint, TNodPropIOInAnalog::StaticClass(), "SetPoint", true,
                       true, 8);
    NodDeclarePinNamed(this, kRoomPropShiftInit, TNodPropIOInBoolean::StaticClass(), "ShiftInit",
                       false, true, 10);
    NodDeclarePinNamed(this, kRoomPropShiftValue, TNodPropIOInInteger::StaticClass(), "ShiftValue",
                       false, true, 12);
    NodDeclarePinNamed(this, kRoomPropShift, TNodPropIOOutVirtualAnalog::StaticClass(), "Shift", false,
                       true, 14);
    NodDeclarePinNamed(this, kRoomPropShiftedSetPoint, TNodPropIOOutVirtualAnalog::StaticClass(),
                       "ShiftedSetPoint", true, true, 16);
    Props().Declare(*this, kRoomPropCoef, kRoomPropShiftInitEv);
    // Replaces the status text so that it also shows ^3, the shifted set point that this class
    // adds in StatusTags.
    SetKeyStrEtat("^2, " + Lang(kTextPelmoShifted) + ": ^3 ^1");
  } else if (action == kActStart) {
    // The shifted set point is an output and is not stored, so it is worked out again from Coef,
    // the shift and the SetPoint input.
    ComputeShiftedSetPoint();
  }
}

TNodName TNodRessPelmo106::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessPelmo105::PropertyName(index);
}

bool TNodRessPelmo106::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPelmo105::GetProperty(index, rec);
}

bool TNodRessPelmo106::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPelmo105::SetProperty(index, rec);
}

int32_t TNodRessPelmo106::ShiftValueInput() {
  TVODRecord rec;
  return InputValue(Pin("ShiftValue"), rec) ? ValueAsLong(rec) : 0;
}

// The shift must be stored before the computation, which reads shift_. Values outside -2 to 2 are
// clamped.
void TNodRessPelmo106::SetShift(int32_t value) {
  StoreDouble(kRoomPropShift, double(std::clamp(value, -2, 2)), shift_);
  ComputeShiftedSetPoint();
}

void TNodRessPelmo106::ComputeShiftedSetPoint() {
  TVODRecord rec;
  const double set_point = InputValue(Pin("SetPoint"), rec) ? ValueAsDouble(rec) : 0;
  // With coef 0.5, shift 2 and set point 20 the result is 21; with coef 3, shift 2 and set point
  // 38 the sum of 44 is limited to 40. A SetPoint pin without a value counts as 0.
  const double v = ClampFloat(Round1(coef_) * shift_ + Round1(set_point), 0, 40);
  StoreDouble(kRoomPropShiftedSetPoint, v, shifted_set_point_);
}

// Writes a journal event only when ShiftInitEv is on. The value comes from the ShiftValue input,
// that is what is being asked for, and not from the shift last reported.
void TNodRessPelmo106::ShiftEvent(bool trigger) {
  if (!shift_init_ev_ || !trigger) return;
  JournalEvent(kJrnlPulse, JrnlMode(),
               Lang(kTextPelmoShiftTitle) + " = " + std::to_string(std::clamp(ShiftValueInput(), -2, 2)), 0,
               false);
}

void TNodRessPelmo106::Changed(TNod* node) {
  TNodRessPelmo105::Changed(node);
  if (node == nullptr) return;
  if (node == Pin("ShiftInit")) {
    TVODRecord rec;
    const bool on = InputValue(node, rec) && ValueAsBoolean(rec);
    StoreBoolean(kRoomPropShiftForced, on, shift_forced_);
    // While connected, the shift changes only when a reply reports it. Unconnected there is no
    // reply, so the requested value is applied here directly; ShiftValue does the same below, but
    // only while forcing is on.
    if (!Connected() && on) SetShift(ShiftValueInput());
    ShiftEvent(on);
  } else if (node == Pin("ShiftValue")) {
    if (!Connected() && shift_forced_) SetShift(ShiftValueInput());
  } else if (node == Pin("SetPoint")) {
    ComputeShiftedSetPoint();
  }
}

void TNodRessPelmo106::WriteOutputText(bool raw, std::string_view text) {
  (void)raw;
  TNod* pin = Pin("ShiftInit");
  // A linked pin follows its link and is not overwritten.
  if (pin == nullptr || Linked(pin)) return;
  // Only the first character counts: 1, A or a switches on, and other or empty text switches off.
  WriteInput(pin, !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a'));
}

void TNodRessPelmo106::ToggleShiftForced() {
  const bool on = !shift_forced_;
  StoreBoolean(kRoomPropShiftForced, on, shift_forced_);
  // Changed copies this pin into the flag, so an unlinked pin is given the same value to keep the
  // two equal.
  if (TNod* pin = Pin("ShiftInit"); pin != nullptr && !Linked(pin)) WriteInput(pin, on);
}

// Arms a single forced shift for the next request; a second call before that request takes it
// back. Only arming is written to the journal.
void TNodRessPelmo106::RequestShiftInit() {
  shift_init_request_ = !shift_init_request_;
  ShiftEvent(shift_init_request_);
}

void TNodRessPelmo106::StatusTags(TCaretArgs& args) {
  TNodRessPelmo105::StatusTags(args);
  args[2] = Degrees(shifted_set_point_);
  if (shift_forced_) args[2] += " (" + Lang(kTextPelmoFrozen) + ")";
}

void TNodRessPelmo106::AppendRoomRequest(std::string& payload) {
  payload.push_back(char(RoomShiftByte(ShiftValueInput(), shift_mark_, shift_forced_ || shift_init_request_)));
  // The single request is used up once its byte is built, while shift_forced_ keeps acting on the
  // following requests.
  shift_init_request_ = false;
}

bool TNodRessPelmo106::DecodeRoomReply(std::string_view payload) {
  TRoomAnswer a;
  if (!RoomDecodeAnswer(106, payload, a)) return false;
  // The sensor reports the shift as 0 to 4 with 2 in the middle: 0 becomes -2, 3 becomes 1, and a
  // 7 is clamped to 4 and becomes 2.
  if (TakeRoomAnswer(a)) SetShift(std::clamp<int32_t>(a.Shift, 0, 4) - 2);
  return true;
}

// ---- TNodRessPelmo107 -----------------------------------------------------------------

void TNodRessPelmo107::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 159, kIconRess, kTextPelmoType7);
}

const TPropTable<TNodRessPelmo107>& TNodRessPelmo107::Props() {
  using T = TNodRessPelmo107;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kRoomPropFan), &T::fan_).ReadOnly(),
      P::Bool(PropByHand(kRoomPropStop), &T::stop_).ReadOnly(),
      P::Bool({kRoomPropFanForced, kVBool, kPropFlagsStored, 0}, &T::fan_forced_).Named("FanForced"),
      P::Bool({kRoomPropFanInitEv, kVBool, kPropFlagsStored, 0}, &T::fan_init_ev_).Named("FanInitEv"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessPelmo107::Action(int action) {
  TNodRessPelmo106::Action(action);
  if (action == kActCreate) {
    NodDeclarePinNamed(this, kRoomPropFanInit, TNodPropIOInBoolean::StaticClass(), "FanInit", false,
                       true, 14);
    NodDeclarePinNamed(this, kRoomPropFanValue, TNodPropIOInInteger::StaticClass(), "FanValue", false,
                       true, 16);
    NodDeclarePinNamed(this, kRoomPropFan, TNodPropIOOutVirtualAnalog::StaticClass(), "Fan", true, true,
                       18);
    NodDeclarePinNamed(this, kRoomPropStop, TNodPropIOOutVirtualDigital::StaticClass(), "Stop", true,
                       true, 20);
    Props().Declare(*this, kRoomPropFanForced, kRoomPropFanInitEv);
    SetKeyStrEtat("^2, " + Lang(kTextPelmoShifted) + ": ^3, " + Lang(kTextPelmoFanShort) + ": ^4 ^1");
  } else if (action == kActStart) {
    // Sets only the position that the status text shows; the Fan and Stop outputs are written by
    // SetFanPosition.
    fan_position_ = int8_t(std::clamp(FanValueInput(), -1, 3));
  }
}

TNodName TNodRessPelmo107::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessPelmo106::PropertyName(index);
}

bool TNodRessPelmo107::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPelmo106::GetProperty(index, rec);
}

bool TNodRessPelmo107::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPelmo106::SetProperty(index, rec);
}

int32_t TNodRessPelmo107::FanValueInput() {
  TVODRecord rec;
  return InputValue(Pin("FanValue"), rec) ? ValueAsLong(rec) : 0;
}

// Position -1 is stop, 0 is automatic, and 1 to 3 are speeds shown with their number. Other values
// are clamped, so 5 reads as speed 3.
std::string TNodRessPelmo107::FanText(int32_t position) {
  const int32_t p = std::clamp(position, -1, 3);
  if (p == -1) return Lang(kTextPelmoFanStop);
  if (p == 0) return Lang(kTextPelmoFanAuto);
  return Lang(kTextPelmoFanSpeed) + " " + std::to_string(p);
}

// Splits one position into two outputs: -1 gives Stop on and Fan 0, 2 gives Stop off and Fan 2.
// Automatic also gives Fan 0, so Stop is needed to tell the two apart.
void TNodRessPelmo107::SetFanPosition(int32_t position) {
  fan_position_ = int8_t(std::clamp(position, -1, 3));
  StoreBoolean(kRoomPropStop, fan_position_ == -1, stop_);
  StoreDouble(kRoomPropFan, double(std::clamp<int>(fan_position_, 0, 3)), fan_);
}

void TNodRessPelmo107::FanEvent(bool trigger) {
  if (!fan_init_ev_ || !trigger) return;
  JournalEvent(kJrnlPulse, JrnlMode(), Lang(kTextPelmoFanTitle) + " = " + FanText(FanValueInput()), 0, false);
}

void TNodRessPelmo107::Changed(TNod* node) {
  TNodRessPelmo106::Changed(node);
  if (node == nullptr) return;
  if (node == Pin("FanInit")) {
    TVODRecord rec;
    const bool on = InputValue(node, rec) && ValueAsBoolean(rec);
    StoreBoolean(kRoomPropFanForced, on, fan_forced_);
    // As with the shift, the input is applied directly only while unconnected; otherwise the
    // position comes from the sensor's reply.
    if (!Connected() && on) SetFanPosition(FanValueInput());
    FanEvent(on);
  } else if (node == Pin("FanValue")) {
    if (!Connected() && fan_forced_) SetFanPosition(FanValueInput());
  }
}

void TNodRessPelmo107::ToggleFanForced() {
  const bool on = !fan_forced_;
  StoreBoolean(kRoomPropFanForced, on, fan_forced_);
  if (TNod* pin = Pin("FanInit"); pin != nullptr && !Linked(pin)) WriteInput(pin, on);
}

// Arms or takes back a single forced fan position for the next request, in the same way as
// RequestShiftInit.
void TNodRessPelmo107::RequestFanInit() {
  fan_init_request_ = !fan_init_request_;
  FanEvent(fan_init_request_);
}

void TNodRessPelmo107::StatusTags(TCaretArgs& args) {
  TNodRessPelmo106::StatusTags(args);
  args[3] = FanText(fan_position_);
  if (fan_forced_) args[3] += " (" + Lang(kTextPelmoFrozen) + ")";
}

void TNodRessPelmo107::AppendRoomRequest(std::string& payload) {
  // The parent goes first because the order of the bytes is fixed: length, format, shift, fan.
  TNodRessPelmo106::AppendRoomRequest(payload);
  payload.push_back(char(RoomFanByte(FanValueInput(), fan_mark_, fan_forced_ || fan_init_request_)));
  fan_init_request_ = false;
}

bool TNodRessPelmo107::DecodeRoomReply(std::string_view payload) {
  TRoomAnswer a;
  if (!RoomDecodeAnswer(107, payload, a)) return false;
  // Shift and fan are taken only from an answer in the requested format; otherwise both keep their
  // last values.
  if (TakeRoomAnswer(a)) {
    SetShift(std::clamp<int32_t>(a.Shift, 0, 4) - 2);
    // The fan is reported as 0 to 4, one above the position: 0 becomes -1 for stop, 1 becomes 0
    // for automatic and 4 becomes speed 3.
    SetFanPosition(std::clamp<int32_t>(a.Fan, 0, 4) - 1);
  }
  return true;
}

void RegisterRoomSensorClasses() {
  RegisterNodClass(TNodRessPelmo100::StaticClass());
  RegisterNodClass(TNodRessPelmo105::StaticClass());
  RegisterNodClass(TNodRessPelmo106::StaticClass());
  RegisterNodClass(TNodRessPelmo107::StaticClass());
}
