/*
 * Mirrors the state of regulation devices in PT nodes and carries planned commands back to them. A
 * device's exchange call stores its report in the node, marks the value changed when something
 * differs, then collects a due command from the slots. In the other direction AcceptCommand parses
 * a command body, has AddPlannedCommand reserve a slot and packs the values into the slot's
 * payload, which the next exchange unpacks at the same offsets. WriteDescription and WriteValue
 * turn the stored state into PT lines, in which a field's position is its identity.
 */
#include "services/reflections/ptc_device_kinds.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/codes/vum_code.h"
#include "services/records/pt_codes.h"
#include "services/reflections/ptc_lines.h"
#include "services/reflections/store_changed.h"
#include "tree/core/class_registry.h"

namespace {

// Class labels.
constexpr uint32_t kTextPtcAnalogWSeuils = 147700;
constexpr uint32_t kTextPtcAnalogWForcage = 147800;
constexpr uint32_t kTextPtcTavelDOCP = 147900;
constexpr uint32_t kTextPtcPID = 148000;
constexpr uint32_t kTextPtcPIDSVA = 148100;
constexpr uint32_t kTextPtcCCC = 148200;
constexpr uint32_t kTextPtcPump = 148300;
constexpr uint32_t kTextPtcValve = 148400;
constexpr uint32_t kTextPtcSite = 148500;
// These two are not class labels: KindNames puts them in brackets behind the PID kinds.
constexpr uint32_t kTextGain = 104842;
constexpr uint32_t kTextBand = 104873;

// Payload offsets.
constexpr size_t kAtValue = 0, kAtWMin = 9, kAtWMax = 18, kAtForced = 27, kAtForcedValue = 29;
// PID layout: the mode sits at 27 behind the three coefficients, which take bytes 1-8, 10-17 and
// 18-25. These offsets are shared by ExchangePID and AcceptCommand, so a change on one side alone
// would make the other read wrong bytes.
constexpr size_t kAtP = 1, kAtI = 10, kAtD = 18, kAtModeForced = 27;
// Curve layout: the offset takes bytes 0-7, the two flags bytes 9 and 11. Byte 13 holds the length
// of the coordinates and their text starts at 14.
constexpr size_t kAtOffset = 0, kAtReduced = 9, kAtStop = 11, kAtCoords = 13;
// The largest length that fits the single length byte.
constexpr size_t kCoordsMax = 255;

void PayloadPutDouble(std::span<uint8_t> bytes, size_t at, double value) {
  if (at + 8 > bytes.size()) return;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = uint8_t(bits >> (8 * i));
}

// Reverses PayloadPutDouble; a payload too short for eight bytes gives 0. The cast to uint64_t has
// to come before the shift, as a byte promoted to int cannot be shifted by up to 56 bits. The
// result is sanitized because arbitrary bits can form a NaN or an infinity.
double PayloadDouble(std::span<const uint8_t> bytes, size_t at) {
  if (at + 8 > bytes.size()) return 0;
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits |= uint64_t(bytes[at + i]) << (8 * i);
  return SanitizeDouble(std::bit_cast<double>(bits));
}

// An offset beyond the payload reads as 0, which the callers that test for a flag take as false.
uint8_t PayloadByte(std::span<const uint8_t> bytes, size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}

// The first field of a command: present and ended by a TAB.
std::optional<std::string> Required(std::string_view body, int n) {
  // An empty text closed by a TAB still counts as given; nullopt is kept for a field that is
  // missing or ends in another way.
  const auto field = PtcCommandField(body, n);
  if (!field || !field->EndedByTab) return std::nullopt;
  return field->Text;
}

// Looser than Required: the text is returned whatever ends the field. The analog reader uses it
// for the thresholds.
std::optional<std::string> Present(std::string_view body, int n) {
  const auto field = PtcCommandField(body, n);
  if (!field) return std::nullopt;
  return field->Text;
}

// An optional field carries a value only when a TAB ends it: CAN alone is
// the protocol's "no value", which leaves the owner's setting as it is.
std::optional<std::string> Optional(std::string_view body, int n) { return Required(body, n); }

// An absent text stays absent instead of becoming 0, so that AcceptCommand can tell "left out"
// from an explicit zero and fall back on the current setting.
std::optional<double> FloatOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return SanitizeDouble(TextToFloatLoose(*text));
}

std::optional<bool> BoolOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return TextToBoolLoose(*text);
}

// The clamp comes before the narrowing: 300 gives 255, where a plain cast to uint8_t would wrap to
// 44.
uint8_t ByteOf(std::string_view text) { return uint8_t(std::clamp(TextToIntLoose(text), 0, 255)); }

// A number as the data centre reads it: up to 8 decimals, trailing zeros
// removed (a whole number keeps its plain form).
std::string Number(double value) { return FloatToTextCore(SanitizeDouble(value), 8, ',', true); }

std::string Digit(bool on) { return on ? "1" : "0"; }

// A PT field line that the next one follows on the same line.
void LineNoCr(std::string& out, std::optional<std::string_view> value, int32_t unit,
              std::optional<std::string_view> label) {
  PtcLine(out, value, unit, label);
  // Relies on PtcLine closing the line with a single CR as its last character; anything else at
  // the end would be cut instead.
  out.pop_back();
}

// The command field of a value: no value, no label, no CR.
void CommandField(std::string& out, int32_t unit) { LineNoCr(out, std::nullopt, unit, std::nullopt); }

}  // namespace

// ---------------------------------------------------------------------------
// Command body readers

std::optional<TPtcAnalogWCommand> PtcReadAnalogWCommand(std::string_view body, bool forcing) {
  // The value in field 3 must be closed by a TAB, while the thresholds in fields 6 and 7 only have
  // to exist. With one of the three missing the whole command is refused. After that check the
  // FloatOf results below can be dereferenced, since FloatOf returns nullopt only for an absent
  // text.
  const auto value = Required(body, 3);
  const auto wmin = Present(body, 6);
  const auto wmax = Present(body, 7);
  if (!value || !wmin || !wmax) return std::nullopt;
  TPtcAnalogWCommand command;
  command.Value = *FloatOf(value);
  command.WMin = *FloatOf(wmin);
  command.WMax = *FloatOf(wmax);
  // Without forcing both members stay empty, whatever the body holds in these fields.
  if (forcing) {
    command.Forced = BoolOf(Optional(body, 9));
    command.ForcedValue = FloatOf(Optional(body, 11));
  }
  return command;
}

std::optional<TPtcDutyCommand> PtcReadDutyCommand(std::string_view body) {
  const auto value = Required(body, 8);
  if (!value) return std::nullopt;
  TPtcDutyCommand command;
  command.Value = *FloatOf(value);
  command.Forced = BoolOf(Optional(body, 10));
  command.ForcedValue = FloatOf(Optional(body, 12));
  return command;
}

std::optional<TPtcPIDCommand> PtcReadPIDCommand(std::string_view body) {
  // The mode in field 4 is the one mandatory part; each coefficient may be left out by itself and
  // then stays empty for AcceptCommand to fill in.
  const auto mode = Required(body, 4);
  if (!mode) return std::nullopt;
  TPtcPIDCommand command;
  command.ModeForced = ByteOf(*mode);
  command.P = FloatOf(Optional(body, 6));
  command.I = FloatOf(Optional(body, 8));
  command.D = FloatOf(Optional(body, 10));
  return command;
}

std::optional<TPtcCurveCommand> PtcReadCurveCommand(std::string_view body) {
  const auto offset = Required(body, 7);
  if (!offset) return std::nullopt;
  TPtcCurveCommand command;
  // The offset is parsed as an integer and widened to double because the payload stores it as one.
  command.Offset = double(TextToIntLoose(*offset));
  command.Reduced = BoolOf(Optional(body, 10));
  command.Stop = BoolOf(Optional(body, 14));
  if (auto coords = Optional(body, 18)) {
    // Cut here so that the length fits the single length byte of the payload; 300 characters
    // become 255.
    if (coords->size() > kCoordsMax) coords->resize(kCoordsMax);
    command.Coords = std::move(coords);
  }
  return command;
}

std::optional<uint8_t> PtcReadPumpCommand(std::string_view body) {
  const auto manual = Required(body, 19);
  if (!manual) return std::nullopt;
  return ByteOf(*manual);
}

std::optional<TPtcValveCommand> PtcReadValveCommand(std::string_view body) {
  const auto flag = Required(body, 14);
  if (!flag) return std::nullopt;
  TPtcValveCommand command;
  command.Flag = TextToBoolLoose(*flag);
  // A missing number does not refuse the command, unlike a missing flag; Number then stays empty.
  if (const auto number = Required(body, 19)) command.Number = ByteOf(*number);
  return command;
}

// ---------------------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodPTC_AnalogWSeuils, TNodPTC_Analog)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_AnalogWForcage, TNodPTC_AnalogWSeuils)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_TavelDOCP, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_PID, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_PIDSVA, TNodPTC_PID)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_CCC, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Pump, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Valve, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Site, TNodPTC)

void TNodPTC_AnalogWSeuils::Describe(TNodDescriptor& d) {
  // The nine Describe methods differ only in class id and label text; value type and icon are the
  // same for all.
  NodDescribeEx(d, kVtBoolean, kClassIdPtcAnalogWSeuils, kIconNode, kTextPtcAnalogWSeuils);
}
void TNodPTC_AnalogWForcage::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcAnalogWForcage, kIconNode, kTextPtcAnalogWForcage);
}
void TNodPTC_TavelDOCP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcTavelDOCP, kIconNode, kTextPtcTavelDOCP);
}
void TNodPTC_PID::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcPID, kIconNode, kTextPtcPID);
}
void TNodPTC_PIDSVA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcPIDSVA, kIconNode, kTextPtcPIDSVA);
}
void TNodPTC_CCC::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcCCC, kIconNode, kTextPtcCCC);
}
void TNodPTC_Pump::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcPump, kIconNode, kTextPtcPump);
}
void TNodPTC_Valve::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcValve, kIconNode, kTextPtcValve);
}
void TNodPTC_Site::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcSite, kIconNode, kTextPtcSite);
}

// ---------------------------------------------------------------------------
// Analog with thresholds, and with forcing

void TNodPTC_AnalogWSeuils::StoreReport(const TRessAnalogReport& report) {
  StoreAnalog(report.Mode, report.Value);
  // Each Store has to run even when an earlier one already found a difference. The |= operator
  // evaluates its right side every time, where || would skip the remaining stores and leave old
  // values in place. The change is then marked once for the whole group.
  bool changed = Store(wmin_, SanitizeDouble(report.WMin));
  changed |= Store(wmax_, SanitizeDouble(report.WMax));
  // Forcing data is ignored for a kind without forcing, so it neither alters the node nor marks it
  // changed.
  if (Forcing()) {
    changed |= Store(forced_, report.Forced);
    changed |= Store(forced_value_, SanitizeDouble(report.ForcedValue));
  }
  if (changed) MarkValueChanged();
}

// Unpacks what AcceptCommand packed, at the same offsets. Both the exchange and CommandText go
// through here, so the command shown and the command delivered come from one decoding. Without
// forcing, the forcing members keep their defaults although the payload has bytes for them.
TRessAnalogCommand TNodPTC_AnalogWSeuils::SlotCommand(int slot) const {
  const auto bytes = Slots().Payload(slot);
  TRessAnalogCommand command;
  command.Value = PayloadDouble(bytes, kAtValue);
  command.WMin = PayloadDouble(bytes, kAtWMin);
  command.WMax = PayloadDouble(bytes, kAtWMax);
  if (Forcing()) {
    command.Forced = PayloadByte(bytes, kAtForced) != 0;
    command.ForcedValue = PayloadDouble(bytes, kAtForcedValue);
  }
  return command;
}

std::optional<TRessAnalogCommand> TNodPTC_AnalogWSeuils::ExchangeAnalogDevice(
    const TRessAnalogReport& report) {
  // The report is stored before a command is looked for, so the node is up to date even when
  // nothing is due. Slot 0 means that no command is due.
  StoreReport(report);
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  return SlotCommand(slot);
}

std::string TNodPTC_AnalogWSeuils::CommandText(int slot) const {
  const TRessAnalogCommand c = SlotCommand(slot);
  // The low 16 bits of PTInfo select the kind whose field names are used; 0x00030012 would give
  // 0x12. The text reads as the value, then the names of fields 4 and 5 with their thresholds,
  // joined by '&'.
  const int32_t kind = int32_t(PTInfo() & 0xFFFF);
  return Number(c.Value) + "&" + PTFieldName(kind, 4, false) + "=" + Number(c.WMin) + "&" +
         PTFieldName(kind, 5, false) + "=" + Number(c.WMax);
}

// Writes seven fields. Fields 3, 6 and 7 carry no value and are the positions from which
// PtcReadAnalogWCommand takes the value and the two thresholds, so inserting a field here would
// also move the command positions. Field 3 goes through PtcLine directly because it has a label,
// which CommandField cannot give.
void TNodPTC_AnalogWSeuils::WriteDescription(std::string& out) {
  const std::string label = RangeLabel() + "|";
  PtcFloatLine(out, decimals_, label, unit_, value_);
  PtcDateLine(out, value_time_, FieldUnit(2));
  PtcLine(out, std::nullopt, FieldUnit(3), label);
  PtcFloatLine(out, decimals_, "", FieldUnit(4), wmin_);
  PtcFloatLine(out, decimals_, "", FieldUnit(5), wmax_);
  CommandField(out, FieldUnit(6));
  CommandField(out, FieldUnit(7));
}

// Gives the seven values in the order of WriteDescription. The empty entries for fields 3, 6 and 7
// must stay, or the values behind them would move to the wrong positions.
void TNodPTC_AnalogWSeuils::WriteValue(std::string& out) {
  PtcValue(out, PtcFloatText(decimals_, value_));
  PtcDateValue(out, value_time_);
  PtcNoValue(out);
  PtcValue(out, PtcFloatText(decimals_, wmin_));
  PtcValue(out, PtcFloatText(decimals_, wmax_));
  PtcNoValue(out);
  PtcNoValue(out);
}

uint8_t TNodPTC_AnalogWSeuils::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  // The body is parsed before a slot is reserved, so a malformed command takes no slot. The
  // payload is written only after kPtcAccepted, because slot has no usable number before that.
  const auto command = PtcReadAnalogWCommand(body, Forcing());
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto bytes = Slots().Payload(slot);
  PayloadPutDouble(bytes, kAtValue, command->Value);
  PayloadPutDouble(bytes, kAtWMin, command->WMin);
  PayloadPutDouble(bytes, kAtWMax, command->WMax);
  // What the command leaves out keeps the owner's current setting.
  bytes[kAtForced] = command->Forced.value_or(forced_) ? 1 : 0;
  // The fallback is copied when the command is accepted, not when it is delivered. With a current
  // forced value of 12.5 the slot keeps 12.5 even if a later report brings 14. Both forcing
  // entries are written for the kind without forcing too, where SlotCommand does not read them.
  PayloadPutDouble(bytes, kAtForcedValue, command->ForcedValue.value_or(forced_value_));
  return result;
}

void TNodPTC_AnalogWForcage::WriteDescription(std::string& out) {
  // The base fields 1 to 7 must come first, as the numbering continues here with 8 to 11.
  TNodPTC_AnalogWSeuils::WriteDescription(out);
  PtcFloatLine(out, decimals_, "", FieldUnit(8), forced_value_);
  CommandField(out, FieldUnit(9));
  PtcDigitLine(out, forced_ ? 1 : 0, "", FieldUnit(10));
  CommandField(out, FieldUnit(11));
}

void TNodPTC_AnalogWForcage::WriteValue(std::string& out) {
  // Same order as the description: seven base values, then forced value, empty, forcing flag,
  // empty.
  TNodPTC_AnalogWSeuils::WriteValue(out);
  PtcValue(out, PtcFloatText(decimals_, forced_value_));
  PtcNoValue(out);
  PtcValue(out, Digit(forced_));
  PtcNoValue(out);
}

// ---------------------------------------------------------------------------
// Chrono-proportional output

std::optional<TRessDutyCommand> TNodPTC_TavelDOCP::ExchangeDuty(const TRessDutyReport& report) {
  StoreMode(report.Mode);
  // The time moves only when the output differs from the stored one, so the date line tells when
  // the output last changed, not when the device last reported.
  if (Store(output_, SanitizeDouble(report.Output))) {
    output_time_ = UTCNow();
    MarkValueChanged();
  }
  // The forcing data is compared separately from the output, so a change of forcing alone marks
  // the value changed without touching output_time_.
  bool changed = Store(forced_, report.Forced);
  changed |= Store(forced_value_, SanitizeDouble(report.ForcedValue));
  if (changed) MarkValueChanged();
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  // Uses the analog offsets without the thresholds: value at 0, flag at 27, forced value at 29.
  // AcceptCommand of this class writes these same three places.
  const auto bytes = Slots().Payload(slot);
  TRessDutyCommand command;
  command.Value = PayloadDouble(bytes, kAtValue);
  command.Forced = PayloadByte(bytes, kAtForced) != 0;
  command.ForcedValue = PayloadDouble(bytes, kAtForcedValue);
  return command;
}

void TNodPTC_TavelDOCP::WriteDescription(std::string& out) {
  PtcLine(out, Number(output_), unit_, "");
  PtcDateLine(out, output_time_, FieldUnit(2));
  PtcLine(out, std::nullopt, FieldUnit(3), "");
  PtcLine(out, Number(forced_value_), FieldUnit(4), "");
  CommandField(out, FieldUnit(5));
  PtcDigitLine(out, forced_ ? 1 : 0, "", FieldUnit(6));
  CommandField(out, FieldUnit(7));
}

// Seven entries in the order of the description; the empty ones stand for the command fields 3, 5
// and 7.
void TNodPTC_TavelDOCP::WriteValue(std::string& out) {
  PtcValue(out, Number(output_));
  PtcDateValue(out, output_time_);
  PtcNoValue(out);
  PtcValue(out, Number(forced_value_));
  PtcNoValue(out);
  PtcValue(out, Digit(forced_));
  PtcNoValue(out);
}

uint8_t TNodPTC_TavelDOCP::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadDutyCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  // Nothing is written to a payload unless the command was accepted; every other result goes back
  // to the caller unchanged.
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto bytes = Slots().Payload(slot);
  PayloadPutDouble(bytes, kAtValue, command->Value);
  // What the command leaves out keeps the owner's current setting.
  bytes[kAtForced] = command->Forced.value_or(forced_) ? 1 : 0;
  PayloadPutDouble(bytes, kAtForcedValue, command->ForcedValue.value_or(forced_value_));
  return result;
}

// ---------------------------------------------------------------------------
// PID

void TNodPTC_PID::SetDeviceLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

// Builds six names separated by '|': P, PI and PID with the gain text, then the same three with
// the band text. WriteDescription sends kind_ as a number beside this list, so a new order would
// give existing numbers another name.
std::string TNodPTC_PID::KindNames() {
  const std::string g = Lang(kTextGain), b = Lang(kTextBand);
  return "P (" + g + ")|PI (" + g + ")|PID (" + g + ")|P (" + b + ")|PI (" + b + ")|PID (" + b +
         ")";
}

std::optional<TRessPIDCommand> TNodPTC_PID::ExchangePID(const TRessPIDReport& report) {
  StoreMode(report.Mode);
  bool changed = Store(measure_, SanitizeDouble(report.Measure));
  // The unit is cut to 15 characters before the comparison, so a longer unit sent again and again
  // does not count as a change each time.
  changed |= Store(unit_text_, std::string(report.Unit.substr(0, 15)));
  // Limited to 0 to 8 decimals, so 12 is kept as 8 and a negative count as 0.
  changed |= Store(decimals_, std::clamp(report.Decimals, 0, 8));
  changed |= Store(kind_, report.Kind);
  changed |= Store(p_, SanitizeDouble(report.P));
  changed |= Store(i_, SanitizeDouble(report.I));
  changed |= Store(d_, SanitizeDouble(report.D));
  changed |= Store(mode_forced_, report.ModeForced);
  // Both contacts are stored for a plain PID as well. Its own lines do not show them, but a move
  // of either still marks the value changed.
  changed |= Store(close_, report.Close);
  changed |= Store(open_, report.Open);
  if (changed) MarkValueChanged();
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  const auto bytes = Slots().Payload(slot);
  TRessPIDCommand command;
  // Every coefficient has a value here, because AcceptCommand filled in those the command left
  // out.
  command.P = PayloadDouble(bytes, kAtP);
  command.I = PayloadDouble(bytes, kAtI);
  command.D = PayloadDouble(bytes, kAtD);
  command.ModeForced = PayloadByte(bytes, kAtModeForced);
  return command;
}

// After the measure and the kind, each setting is followed by its command field: mode 3 and 4, P 5
// and 6, I 7 and 8, D 9 and 10. PtcReadPIDCommand reads the even positions 4, 6, 8 and 10, so the
// two must change together.
void TNodPTC_PID::WriteDescription(std::string& out) {
  PtcFloatLine(out, decimals_, "", unit_, measure_);
  PtcLine(out, IntToText(kind_), FieldUnit(2), KindNames());
  PtcLine(out, IntToText(mode_forced_), FieldUnit(3), "");
  CommandField(out, FieldUnit(4));
  PtcLine(out, Number(p_), FieldUnit(5), "");
  CommandField(out, FieldUnit(6));
  PtcLine(out, Number(i_), FieldUnit(7), "");
  CommandField(out, FieldUnit(8));
  PtcLine(out, Number(d_), FieldUnit(9), "");
  CommandField(out, FieldUnit(10));
}

// Ten entries in the order of the description, with an empty one after the mode and after each
// coefficient.
void TNodPTC_PID::WriteValue(std::string& out) {
  PtcValue(out, PtcFloatText(decimals_, measure_));
  PtcValue(out, IntToText(kind_));
  PtcValue(out, IntToText(mode_forced_));
  PtcNoValue(out);
  PtcValue(out, Number(p_));
  PtcNoValue(out);
  PtcValue(out, Number(i_));
  PtcNoValue(out);
  PtcValue(out, Number(d_));
  PtcNoValue(out);
}

uint8_t TNodPTC_PID::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadPIDCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto bytes = Slots().Payload(slot);
  bytes[kAtModeForced] = command->ModeForced;
  // A coefficient the command leaves out keeps the regulation's own.
  PayloadPutDouble(bytes, kAtP, command->P.value_or(p_));
  PayloadPutDouble(bytes, kAtI, command->I.value_or(i_));
  PayloadPutDouble(bytes, kAtD, command->D.value_or(d_));
  return result;
}

void TNodPTC_PIDSVA::WriteDescription(std::string& out) {
  TNodPTC_PID::WriteDescription(out);
  PtcDigitLine(out, close_ ? 1 : 0, "", FieldUnit(11));
  PtcDigitLine(out, open_ ? 1 : 0, "", FieldUnit(12));
}

void TNodPTC_PIDSVA::WriteValue(std::string& out) {
  TNodPTC_PID::WriteValue(out);
  PtcValue(out, Digit(open_));
  PtcValue(out, Digit(close_));
}

// ---------------------------------------------------------------------------
// Heating curve

void TNodPTC_CCC::SetDeviceLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

std::optional<TRessCurveCommand> TNodPTC_CCC::ExchangeCurve(const TRessCurveReport& report) {
  StoreMode(report.Mode);
  bool changed = Store(red_offset_, SanitizeDouble(report.RedOffset));
  changed |= Store(outdoor_, SanitizeDouble(report.OutdoorTemp));
  changed |= Store(mode_status_, SanitizeDouble(report.ModeStatus));
  changed |= Store(reduced_, report.Reduced);
  changed |= Store(stop_, report.Stop);
  changed |= Store(steps_, SanitizeDouble(report.CurveNbStep));
  changed |= Store(set_point_, SanitizeDouble(report.SetPoint));
  // Cut to the 255 characters a command payload can carry, so the stored coordinates can serve
  // unshortened as the fallback in AcceptCommand.
  changed |= Store(coords_, std::string(report.CoordCons.substr(0, kCoordsMax)));
  if (changed) MarkValueChanged();
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  const auto bytes = Slots().Payload(slot);
  TRessCurveCommand command;
  command.RedOffset = PayloadDouble(bytes, kAtOffset);
  command.Reduced = PayloadByte(bytes, kAtReduced) != 0;
  command.Stop = PayloadByte(bytes, kAtStop) != 0;
  // The length byte bounds the copy; a length of 0 gives empty coordinates.
  const size_t n = std::min<size_t>(PayloadByte(bytes, kAtCoords), kCoordsMax);
  command.CoordCons.assign(reinterpret_cast<const char*>(bytes.data() + kAtCoords + 1), n);
  return command;
}

void TNodPTC_CCC::WriteDescription(std::string& out) {
  // The curve's own fields carry function 4 and no unit.
  const int32_t plain = VumEncode(0, 4, 0, 0, false);
  // The offset and its command field are the only two that take their unit from the field table;
  // the other eleven use the plain unit.
  PtcLine(out, Number(red_offset_), FieldUnit(1), "");
  CommandField(out, FieldUnit(2));
  PtcLine(out, Number(outdoor_), plain, "");
  PtcDigitLine(out, reduced_ ? 1 : 0, "", plain);
  CommandField(out, plain);
  PtcDigitLine(out, stop_ ? 1 : 0, "", plain);
  CommandField(out, plain);
  PtcLine(out, Number(mode_status_), plain, "");
  CommandField(out, plain);
  PtcLine(out, Number(steps_), plain, "");
  PtcLine(out, Number(set_point_), plain, "");
  PtcLine(out, PtcWithoutCtrl(coords_), plain, "");
  CommandField(out, plain);
}

// Thirteen entries in the order of the description, five of them empty for the command fields.
void TNodPTC_CCC::WriteValue(std::string& out) {
  PtcValue(out, Number(red_offset_));
  PtcNoValue(out);
  PtcValue(out, Number(outdoor_));
  PtcValue(out, Digit(reduced_));
  PtcNoValue(out);
  PtcValue(out, Digit(stop_));
  PtcNoValue(out);
  PtcValue(out, Number(mode_status_));
  PtcNoValue(out);
  PtcValue(out, Number(steps_));
  PtcValue(out, Number(set_point_));
  PtcValue(out, coords_);
  PtcNoValue(out);
}

uint8_t TNodPTC_CCC::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadCurveCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto bytes = Slots().Payload(slot);
  PayloadPutDouble(bytes, kAtOffset, command->Offset);
  // What the command leaves out keeps the curve's current setting.
  bytes[kAtReduced] = command->Reduced.value_or(reduced_) ? 1 : 0;
  bytes[kAtStop] = command->Stop.value_or(stop_) ? 1 : 0;
  // An empty text in the command is a given value and clears the coordinates; only a field left
  // out falls back on the current ones.
  const std::string coords = command->Coords.value_or(coords_);
  const size_t n = std::min(coords.size(), kCoordsMax);
  // Clears everything from the length byte to the end, so no remainder of a longer text stays
  // behind a shorter one.
  std::fill(bytes.begin() + ptrdiff_t(kAtCoords), bytes.end(), uint8_t(0));
  bytes[kAtCoords] = uint8_t(n);
  // A text of 5 characters puts 5 in byte 13 and fills bytes 14 to 18. The longest one ends at 14
  // + 255, so the payload must offer at least 269 bytes.
  std::memcpy(bytes.data() + kAtCoords + 1, coords.data(), n);
  return result;
}

// ---------------------------------------------------------------------------
// Pump

void TNodPTC_Pump::SetDeviceLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

std::optional<int32_t> TNodPTC_Pump::ExchangePump(const TRessPumpReport& report) {
  StoreMode(report.Mode);
  // s refers to state_ itself and is not a copy, so the comparison has to be finished before
  // state_ takes over the report. A field added to the report also needs its own test here, or a
  // change in it would go unnoticed.
  const TRessPumpReport& s = state_;
  const bool changed =
      s.Run != report.Run || s.Run1 != report.Run1 || s.Run2 != report.Run2 ||
      s.Fault1 != report.Fault1 || s.Fault2 != report.Fault2 || s.Return != report.Return ||
      s.ReturnUsed != report.ReturnUsed || s.Count1 != report.Count1 ||
      s.Count2 != report.Count2 || s.Time1 != report.Time1 || s.Time2 != report.Time2 ||
      s.ReturnDelay != report.ReturnDelay || s.Manual != report.Manual;
  state_ = report;
  if (changed) MarkValueChanged();
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  // The optional separates "no command" from a command with the value 0.
  return int32_t(PayloadByte(Slots().Payload(slot), 0));
}

std::string TNodPTC_Pump::CommandText(int slot) const {
  return IntToText(PayloadByte(Slots().Payload(slot), 0));
}

void TNodPTC_Pump::WriteDescription(std::string& out) {
  const TRessPumpReport& s = state_;
  const bool states[] = {s.Run, s.Run1, s.Run2, s.Fault1, s.Fault2, s.Return, s.ReturnUsed};
  const int32_t numbers[] = {s.Count1, s.Count2, s.Time1, s.Time2, s.ReturnDelay};
  int n = 0;
  // The counter numbers the fields: the seven states take 1 to 7 and the five numbers 8 to 12. The
  // fixed 13 and 14 below follow from these array sizes, so a new entry moves them and needs its
  // match in WriteValue.
  for (bool b : states) PtcDigitLine(out, b ? 1 : 0, "", FieldUnit(++n));
  for (int32_t v : numbers) PtcLine(out, IntToText(v), FieldUnit(++n), "");
  PtcLine(out, IntToText(s.Manual), FieldUnit(13), "");
  CommandField(out, FieldUnit(14));
}

void TNodPTC_Pump::WriteValue(std::string& out) {
  const TRessPumpReport& s = state_;
  // These lists repeat the arrays of WriteDescription and must keep the same order.
  for (bool b : {s.Run, s.Run1, s.Run2, s.Fault1, s.Fault2, s.Return, s.ReturnUsed})
    PtcValue(out, Digit(b));
  for (int32_t v : {s.Count1, s.Count2, s.Time1, s.Time2, s.ReturnDelay}) PtcValue(out, IntToText(v));
  PtcValue(out, IntToText(s.Manual));
  PtcNoValue(out);
}

uint8_t TNodPTC_Pump::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto manual = PtcReadPumpCommand(body);
  if (!manual) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  // The whole command is this one byte, already limited to 0 to 255 by PtcReadPumpCommand.
  if (result == kPtcAccepted) Slots().Payload(slot)[0] = *manual;
  return result;
}

// ---------------------------------------------------------------------------
// Valve

void TNodPTC_Valve::SetDeviceLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

std::optional<TRessValveCommand> TNodPTC_Valve::ExchangeValve(const TRessValveReport& report) {
  StoreMode(report.Mode);
  // Compared before the assignment below, which overwrites the state the report is compared with.
  const bool changed = state_.States != report.States || state_.MoreStates != report.MoreStates ||
                       state_.Numbers != report.Numbers || state_.Manual != report.Manual;
  state_ = report;
  if (changed) MarkValueChanged();
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  const auto bytes = Slots().Payload(slot);
  // Byte 0 is the flag and byte 1 the number, as laid down by AcceptCommand.
  return TRessValveCommand{PayloadByte(bytes, 0) != 0, PayloadByte(bytes, 1)};
}

std::string TNodPTC_Valve::CommandText(int slot) const {
  const auto bytes = Slots().Payload(slot);
  // The number comes first although it is the second byte: number 3 with the flag set reads as
  // 3&True.
  return IntToText(PayloadByte(bytes, 1)) + "&" + (PayloadByte(bytes, 0) != 0 ? "True" : "False");
}

void TNodPTC_Valve::WriteDescription(std::string& out) {
  int n = 0;
  for (bool b : state_.States) PtcDigitLine(out, b ? 1 : 0, "", FieldUnit(++n));
  CommandField(out, FieldUnit(7));
  // Field 7 was numbered by hand for the command, so the counter is set to 7 and the next state
  // becomes field 8. The sizes of the state and number arrays must agree with the fixed 7, 12 and
  // 13.
  n = 7;
  for (bool b : state_.MoreStates) PtcDigitLine(out, b ? 1 : 0, "", FieldUnit(++n));
  for (int32_t v : state_.Numbers) PtcLine(out, IntToText(v), FieldUnit(++n), "");
  PtcLine(out, IntToText(state_.Manual), FieldUnit(12), "");
  CommandField(out, FieldUnit(13));
}

// Follows the description entry by entry, including the empty ones for the two command fields.
void TNodPTC_Valve::WriteValue(std::string& out) {
  for (bool b : state_.States) PtcValue(out, Digit(b));
  PtcNoValue(out);
  for (bool b : state_.MoreStates) PtcValue(out, Digit(b));
  for (int32_t v : state_.Numbers) PtcValue(out, IntToText(v));
  PtcValue(out, IntToText(state_.Manual));
  PtcNoValue(out);
}

uint8_t TNodPTC_Valve::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadValveCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto bytes = Slots().Payload(slot);
  bytes[0] = command->Flag ? 1 : 0;
  if (command->Number) bytes[1] = *command->Number;
  return result;
}

// ---------------------------------------------------------------------------
// Site

void TNodPTC_Site::SetDeviceLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

void TNodPTC_Site::ReportSite(const TRessSiteReport& report) {
  StoreMode(report.Mode);
  // The exchange time and counter take part in the comparison, so a new exchange marks the value
  // changed even when the connection and the fault stay the same.
  const bool changed = state_.Connected != report.Connected ||
                       state_.ExchangeTime != report.ExchangeTime ||
                       state_.CountExchange != report.CountExchange ||
                       state_.Fault != report.Fault || state_.Synchro != report.Synchro;
  state_ = report;
  if (changed) MarkValueChanged();
  // A site takes no command; an immediate one left in slot 1 expires here.
  TakeDueCommand();
}

void TNodPTC_Site::WriteDescription(std::string& out) {
  PtcDigitLine(out, state_.Connected ? 1 : 0, "", FieldUnit(1));
  PtcDateLine(out, state_.ExchangeTime, FieldUnit(2));
  PtcLine(out, IntToText(state_.CountExchange), FieldUnit(3), "");
  PtcDigitLine(out, state_.Fault ? 1 : 0, "", FieldUnit(4));
  PtcDigitLine(out, state_.Synchro ? 1 : 0, "", FieldUnit(5));
  out += '\r';
}

// Five values in the order of the description; with no command field there is no empty entry.
void TNodPTC_Site::WriteValue(std::string& out) {
  PtcValue(out, Digit(state_.Connected));
  PtcDateValue(out, state_.ExchangeTime);
  PtcValue(out, IntToText(state_.CountExchange));
  PtcValue(out, Digit(state_.Fault));
  PtcValue(out, Digit(state_.Synchro));
}

// ---------------------------------------------------------------------------

void RegisterDeviceReflectionClasses() {
  // A new device class needs a line here besides its BRIXY_NOD_CLASS_DEFINE and its Describe.
  RegisterNodClass(TNodPTC_AnalogWSeuils::StaticClass());
  RegisterNodClass(TNodPTC_AnalogWForcage::StaticClass());
  RegisterNodClass(TNodPTC_TavelDOCP::StaticClass());
  RegisterNodClass(TNodPTC_PID::StaticClass());
  RegisterNodClass(TNodPTC_PIDSVA::StaticClass());
  RegisterNodClass(TNodPTC_CCC::StaticClass());
  RegisterNodClass(TNodPTC_Pump::StaticClass());
  RegisterNodClass(TNodPTC_Valve::StaticClass());
  RegisterNodClass(TNodPTC_Site::StaticClass());
}
