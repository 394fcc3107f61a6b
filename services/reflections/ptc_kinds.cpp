/*
 * Mirrors the latest state of resources as description lines and values, and carries commands back
 * to their owners. Owners call the configure, describe and exchange methods, which store what is
 * passed and mark the description or the value as changed. Commands travel the other way:
 * AcceptCommand parses a body with a PtcRead function, gets a slot from AddPlannedCommand and
 * writes the payload; a later exchange gets a slot from TakeDueCommand and decodes that payload.
 * The writer and the reader of a payload must therefore agree on its byte layout, which differs by
 * kind. WriteDescription and WriteValue emit their fields in the same order and number, so a
 * change to one needs the matching change in the other.
 */
#include "services/reflections/ptc_kinds.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/reflections/ptc_device_kinds.h"
#include "services/reflections/ptc_lines.h"
#include "services/reflections/store_changed.h"
#include "tree/core/class_registry.h"

namespace {

// Class labels.
constexpr uint32_t kTextPtcEtat = 155700;
constexpr uint32_t kTextPtcDigital = 155400;
constexpr uint32_t kTextPtcAnalog = 155500;
constexpr uint32_t kTextPtcText = 155600;
constexpr uint32_t kTextPtcDigitalWForcage = 155900;
constexpr uint32_t kTextPtcDC = 155800;
constexpr uint32_t kTextPtcPlanningQ = 147550;  // "Reflet planning quotidien"
constexpr uint32_t kTextAutomatic = 104483;

// Used for configured texts, where a difference in case alone does not count as a change: the
// stored spelling stays and nothing is marked.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters for accented bytes: a negative char passed to tolower is undefined
           // behaviour.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The command field of a kind, or nullopt when it is missing or not
// ended by a TAB (the command is then refused before any slot is taken).
std::optional<std::string> TabEndedField(std::string_view body, int n) {
  const auto field = PtcCommandField(body, n);
  // An empty field that is ended by a TAB passes; the typed readers then convert the empty text.
  if (!field || !field->EndedByTab) return std::nullopt;
  return field->Text;
}

// Joins the parts with bars and keeps the empty ones, so that positions stay fixed: two empty
// parts with a trailing bar give "||".
std::string PipeList(std::initializer_list<std::string_view> parts, bool trailing) {
  std::string out;
  // A flag rather than a test for empty output, since an empty first part must still be followed
  // by its bar.
  bool first = true;
  for (std::string_view p : parts) {
    if (!first) out += '|';
    out += p;
    first = false;
  }
  if (trailing) out += '|';
  return out;
}

}  // namespace

// A refusal is nullopt, which differs from a command of false; callers must test the optional
// before its value.
std::optional<bool> PtcReadDigitalCommand(std::string_view body) {
  const auto field = TabEndedField(body, 4);
  if (!field) return std::nullopt;
  return TextToBoolLoose(*field);
}

std::optional<double> PtcReadAnalogCommand(std::string_view body) {
  const auto field = TabEndedField(body, 4);
  if (!field) return std::nullopt;
  // The number is sanitized before it reaches a slot, and SlotValue does the same again when it
  // reads the slot.
  return SanitizeDouble(TextToFloatLoose(*field));
}

std::optional<TPtcForcedCommand> PtcReadForcedDigitalCommand(std::string_view body) {
  const auto value = TabEndedField(body, 4);
  // Field 6 only has to be present, so it may end the body without a TAB, unlike the value in
  // field 4.
  const auto mode = PtcCommandField(body, 6);
  if (!value || !mode) return std::nullopt;
  TPtcForcedCommand command;
  command.Value = TextToBoolLoose(*value);
  // An empty mode means automatic (0): the range of the mode is 0..2.
  command.ForcedMode =
      mode->Text.empty() ? 0 : uint8_t(std::clamp(TextToIntLoose(mode->Text), 0, 2));
  return command;
}

std::optional<std::string> PtcReadTextCommand(std::string_view body, int32_t max_length) {
  auto field = TabEndedField(body, 4);
  if (!field) return std::nullopt;
  // The lower bound of 0 keeps a negative max_length from turning into a huge size_t. A max_length
  // of 20 gives 20, and 255 gives 63, which leaves room for the length byte in a 64-byte slot.
  const auto limit = size_t(std::clamp(std::min(max_length, TNodPTC_Text::kSlotTextMax), 0, 255));
  if (field->size() > limit) field->resize(limit);
  return field;
}

std::optional<TPtcPlanningCommand> PtcReadPlanningCommand(std::string_view body) {
  const auto day = PtcCommandField(body, 5);
  const auto period = PtcCommandField(body, 6);
  if (!day || !period || (!day->EndedByTab && !period->EndedByTab)) return std::nullopt;
  TPtcPlanningCommand command;
  const std::string_view text = day->EndedByTab ? std::string_view(day->Text) : std::string_view();
  // A text of exactly 48 characters is taken as the raw bytes of the day plan, even if all of them
  // are hexadecimal digits. Any other length is decoded as hexadecimal, so a full plan takes 96
  // digits.
  if (text.size() == command.Day.size()) {
    std::copy(text.begin(), text.end(), command.Day.begin());
  } else {
    const std::string bytes = HexTextToBytes(text);
    // A short decoded plan leaves the rest of Day at zero, and a long one is cut at 48 bytes.
    std::copy_n(bytes.begin(), std::min(bytes.size(), command.Day.size()), command.Day.begin());
  }
  command.Period = period->EndedByTab ? uint8_t(TextToIntLoose(period->Text)) : 254;
  return command;
}

// The index is the first number that each InitKind returns: kind 5 gives 722 and kind 13 gives
// 732. The ids do not follow the kind order throughout (kind 3 is 723), so they cannot be computed
// from the index.
int32_t PtcClassIdOfKind(int32_t kind) {
  static constexpr int32_t kIds[] = {0,   720, 721, 723, 724, 722, 725, 726, 727, 728, 729, 730,
                                     731, 732, 733, 734, 742, 744, 746, 747, 748, 749, 750};
  if (kind < 0 || kind >= int32_t(std::size(kIds))) return 0;
  return kIds[kind];
}

BRIXY_NOD_CLASS_DEFINE(TNodPTC_Etat, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Digital, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Analog, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_Text, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_DC, TNodPTC)
BRIXY_NOD_CLASS_DEFINE(TNodPTC_DigitalWForcage, TNodPTC_Digital)

void TNodPTC_Etat::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcEtat, kIconNode, kTextPtcEtat);
}
void TNodPTC_Digital::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcDigital, kIconNode, kTextPtcDigital);
}
void TNodPTC_Analog::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcAnalog, kIconNode, kTextPtcAnalog);
}
void TNodPTC_Text::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcText, kIconNode, kTextPtcText);
}
void TNodPTC_DigitalWForcage::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcDigitalWForcage, kIconNode, kTextPtcDigitalWForcage);
}
void TNodPTC_DC::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcDC, kIconNode, kTextPtcDC);
}

// ---------------------------------------------------------------------------
// State

void TNodPTC_Etat::UpdateState(uint8_t mode, bool witness, bool fault, std::string_view status) {
  // Runs before the early return, so that a report which changes nothing still keeps the node
  // registered.
  KeepRegistered();
  // The cut comes before the comparison; otherwise a status longer than 255 bytes would differ
  // from the stored text at each report and stamp a new time.
  const std::string text(status.substr(0, 255));
  if (mode == Mode() && witness == witness_ && fault == fault_ && text == state_text_) return;
  StoreMode(mode);
  state_text_ = text;
  witness_ = witness;
  fault_ = fault;
  // One time covers the mode, the text and both flags: a change in any of them moves it.
  state_time_ = UTCNow();
  MarkValueChanged();
}

void TNodPTC_Etat::WriteDescription(std::string& out) {
  PtcTextLine(out, state_text_, std::nullopt, FieldUnit(1));
  PtcDigitLine(out, witness_ ? 1 : 0, "", FieldUnit(2));
  PtcDigitLine(out, fault_ ? 1 : 0, "", FieldUnit(3));
  PtcDateLine(out, state_time_, FieldUnit(4));
}

void TNodPTC_Etat::WriteValue(std::string& out) {
  PtcValue(out, state_text_);
  PtcValue(out, witness_ ? "1" : "0");
  PtcValue(out, fault_ ? "1" : "0");
  PtcDateValue(out, state_time_);
}

// ---------------------------------------------------------------------------
// Digital

void TNodPTC_Digital::ConfigureDigital(std::string_view on_text, std::string_view off_text) {
  // Both texts are cut to 31 bytes before they are compared, so a longer text that is configured
  // again does not mark the description each time.
  const std::string on(on_text.substr(0, 31)), off(off_text.substr(0, 31));
  if (!SameIgnoringCase(on, on_text_)) {
    on_text_ = on;
    MarkDescriptionChanged();
  }
  if (!SameIgnoringCase(off, off_text_)) {
    off_text_ = off;
    MarkDescriptionChanged();
  }
  // Refreshed on each call, even when both texts are unchanged.
  RefreshCommandableBit();
}

// Stores the report first and then looks for a due command. It returns the slot rather than the
// value so that the forced kind can read its second payload byte too.
int TNodPTC_Digital::ExchangeDigitalSlot(uint8_t mode, bool value) {
  StoreMode(mode);
  // The time moves only when the value differs from the stored one, so it tells when the value
  // last changed and not when it was last reported.
  if (Store(value_, value)) {
    value_time_ = UTCNow();
    MarkValueChanged();
  }
  return TakeDueCommand();
}

std::optional<bool> TNodPTC_Digital::ExchangeDigital(uint8_t mode, bool value) {
  const int slot = ExchangeDigitalSlot(mode, value);
  if (slot == 0) return std::nullopt;
  // This reads the payload after TakeDueCommand has returned, so taking a command must leave its
  // slot's bytes in place.
  return Slots().Payload(slot)[0] != 0;
}

// A push is a full exchange with the result discarded: TakeDueCommand still runs, and the value of
// a command that is due does not reach the caller.
void TNodPTC_Digital::PushDigital(uint8_t mode, bool value) { ExchangeDigital(mode, value); }

bool TNodPTC_Digital::RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) {
  const auto commanded = ExchangeDigital(mode, ValueAsBoolean(current));
  // On false, out is left untouched; a commanded value of false still returns true.
  if (!commanded) return false;
  MakeValueBoolean(out, *commanded);
  return true;
}

std::string TNodPTC_Digital::CommandText(int slot) const {
  // A slot without payload bytes reads as off.
  const bool on = !Slots().Payload(slot).empty() && Slots().Payload(slot)[0] != 0;
  const std::string& text = on ? on_text_ : off_text_;
  if (!text.empty()) return text;
  return on ? "True" : "False";
}

// The off text comes first so that its position matches the digit written for the value: with
// "Stopped" and "Running" the label is "Stopped|Running|", and digit 1 lines up with "Running".
std::string TNodPTC_Digital::StateLabel() const { return PipeList({off_text_, on_text_}, true); }

void TNodPTC_Digital::WriteDescription(std::string& out) {
  const std::string label = StateLabel();
  PtcDigitLine(out, value_ ? 1 : 0, label, 0);
  PtcDateLine(out, value_time_, FieldUnit(2));
  // The third line has no value of its own; WriteValue answers it with PtcNoValue, which keeps the
  // two outputs aligned.
  PtcLine(out, std::nullopt, FieldUnit(3, 6), label);
}

void TNodPTC_Digital::WriteValue(std::string& out) {
  PtcValue(out, value_ ? "1" : "0");
  PtcDateValue(out, value_time_);
  PtcNoValue(out);
}

uint8_t TNodPTC_Digital::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto value = PtcReadDigitalCommand(body);
  // Tests whether the field could be read, not whether the value is true: an off command goes on
  // to get a slot.
  if (!value) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  // The slot number is used only after acceptance; on any other result it may still be 0.
  if (result == kPtcAccepted) Slots().Payload(slot)[0] = *value ? 1 : 0;
  return result;
}

// ---------------------------------------------------------------------------
// Forced digital

void TNodPTC_DigitalWForcage::SetForcedMode(uint8_t mode) {
  // Stores the byte as given, without a range check, and leaves the value's time alone.
  // ExchangeForcedDigital caps the mode at 2 before it calls this.
  if (Store(forced_mode_, mode)) MarkValueChanged();
}

std::optional<TRessDigitalCommand> TNodPTC_DigitalWForcage::ExchangeForcedDigital(
    const TRessDigitalReport& report) {
  SetForcedMode(std::min<uint8_t>(report.ForcedMode, 2));
  const int slot = ExchangeDigitalSlot(report.Mode, report.Value);
  if (slot == 0) return std::nullopt;
  // Byte 0 is the value, as in the plain digital kind, and byte 1 the forced mode. The inherited
  // ExchangeDigital therefore still works on these slots but gives the value alone.
  return TRessDigitalCommand{Slots().Payload(slot)[0] != 0, SlotForcedMode(slot)};
}

uint8_t TNodPTC_DigitalWForcage::SlotForcedMode(int slot) const {
  const auto bytes = Slots().Payload(slot);
  // A payload too short to hold a mode gives 0, which is automatic.
  return bytes.size() < 2 ? 0 : bytes[1];
}

void TNodPTC_DigitalWForcage::WriteDescription(std::string& out) {
  TNodPTC_Digital::WriteDescription(out);
  // The automatic text is put before the two states, so positions match the modes: 0 is automatic,
  // 1 the off text and 2 the on text.
  const std::string label2 = Lang(kTextAutomatic) + "|" + StateLabel();
  PtcLine(out, IntToText(forced_mode_), 0, label2);
  PtcLine(out, std::nullopt, FieldUnit(5, 6), label2);
}

void TNodPTC_DigitalWForcage::WriteValue(std::string& out) {
  // The base fields come first here and in WriteDescription; the two forced-mode fields follow as
  // the fourth and fifth.
  TNodPTC_Digital::WriteValue(out);
  PtcValue(out, IntToText(forced_mode_));
  PtcNoValue(out);
}

uint8_t TNodPTC_DigitalWForcage::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadForcedDigitalCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  Slots().Payload(slot)[0] = command->Value ? 1 : 0;
  // Needs the two payload bytes per slot that this kind asks for in InitKind; the plain digital
  // kind has one.
  Slots().Payload(slot)[1] = command->ForcedMode;
  return result;
}

// ---------------------------------------------------------------------------
// Analog

void TNodPTC_Analog::ConfigureAnalog(int32_t unit_code, std::string_view unit, int decimals,
                                     double max, double min) {
  const std::string text(unit.substr(0, 15));
  // Clamped before it is compared, so that 12 decimals count as the stored 8 on the next call and
  // do not mark the description again.
  decimals = std::clamp(decimals, 0, 8);
  if (Store(unit_, unit_code)) MarkDescriptionChanged();
  if (!SameIgnoringCase(text, unit_text_)) {
    unit_text_ = text;
    MarkDescriptionChanged();
  }
  if (Store(decimals_, decimals)) MarkDescriptionChanged();
  if (Store(max_, max)) MarkDescriptionChanged();
  if (Store(min_, min)) MarkDescriptionChanged();
  RefreshCommandableBit();
}

void TNodPTC_Analog::StoreAnalog(uint8_t mode, double value) {
  StoreMode(mode);
  // The full double is compared, so a change too small to show at the configured decimals still
  // stamps the time and marks the value.
  if (Store(value_, value)) {
    value_time_ = UTCNow();
    MarkValueChanged();
  }
}

std::string TNodPTC_Analog::RangeLabel() const {
  return PipeList({PtcFloatText(decimals_, min_), PtcFloatText(decimals_, max_),
                   IntToText(decimals_), unit_text_},
                  false);
}

std::optional<double> TNodPTC_Analog::ExchangeAnalog(uint8_t mode, double value) {
  StoreAnalog(mode, value);
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  return SlotValue(slot);
}

// Rebuilds the double from its 64 bits, lowest byte first, whatever the byte order of the machine.
// For 1.0 (0x3FF0000000000000) bytes 0 to 5 are 0, byte 6 is 0xF0 and byte 7 is 0x3F.
double TNodPTC_Analog::SlotValue(int slot) const {
  const auto bytes = Slots().Payload(slot);
  // A payload shorter than a double reads as 0 instead of running past its end.
  if (bytes.size() < 8) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[size_t(i)]) << (8 * i);
  return SanitizeDouble(std::bit_cast<double>(bits));
}

void TNodPTC_Analog::PushAnalog(uint8_t mode, double value) { ExchangeAnalog(mode, value); }

bool TNodPTC_Analog::RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) {
  const auto commanded = ExchangeAnalog(mode, ValueAsDouble(current));
  if (!commanded) return false;
  MakeValueDouble(out, *commanded);
  return true;
}

std::string TNodPTC_Analog::CommandText(int slot) const {
  // The formatting arguments are fixed and do not follow decimals_, so a command's text stays the
  // same when the decimals are configured anew.
  return FloatToTextCore(SlotValue(slot), 8, ',', true);
}

void TNodPTC_Analog::WriteDescription(std::string& out) {
  const std::string d = IntToText(decimals_);
  // This label is longer than RangeLabel: the decimals come back twice after the unit, so 2
  // decimals and "bar" end it with "|2|bar|2|2".
  const std::string label = PipeList(
      {PtcFloatText(decimals_, min_), PtcFloatText(decimals_, max_), d, unit_text_, d, d}, false);
  PtcFloatLine(out, decimals_, label, unit_, value_);
  PtcDateLine(out, value_time_, FieldUnit(2));
  PtcLine(out, std::nullopt, FieldUnit(3), label);
}

void TNodPTC_Analog::WriteValue(std::string& out) {
  PtcValue(out, PtcFloatText(decimals_, value_));
  PtcDateValue(out, value_time_);
  PtcNoValue(out);
}

uint8_t TNodPTC_Analog::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto value = PtcReadAnalogCommand(body);
  if (!value) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  const uint64_t bits = std::bit_cast<uint64_t>(*value);
  auto bytes = Slots().Payload(slot);
  // Must mirror the byte order that SlotValue reads: byte i holds bits 8*i to 8*i+7.
  for (size_t i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
  return result;
}

// ---------------------------------------------------------------------------
// Text

void TNodPTC_Text::ConfigureText(int32_t length) {
  // The lower bound of 1 means that a length of 0 or less still leaves room for one byte.
  if (Store(max_length_, std::clamp(length, 1, 255))) MarkDescriptionChanged();
  RefreshCommandableBit();
}

std::optional<std::string> TNodPTC_Text::ExchangeText(uint8_t mode, std::string_view text) {
  StoreMode(mode);
  // The report is cut at 255 bytes and not at max_length_; WriteValue applies the configured
  // length when it writes.
  const std::string cut(text.substr(0, 255));
  if (Store(value_, cut)) {
    value_time_ = UTCNow();
    MarkValueChanged();
  }
  const int slot = TakeDueCommand();
  if (slot == 0) return std::nullopt;
  std::string commanded = CommandText(slot);
  // The length may have been lowered since the command was accepted: a text of 40 bytes accepted
  // under a limit of 63 leaves here with 20 after ConfigureText(20).
  if (int32_t(commanded.size()) > max_length_) commanded.resize(size_t(max_length_));
  return commanded;
}

void TNodPTC_Text::PushText(uint8_t mode, std::string_view text) { ExchangeText(mode, text); }

bool TNodPTC_Text::RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) {
  const auto commanded = ExchangeText(mode, ValueAsText(current));
  if (!commanded) return false;
  MakeValueString(out, *commanded);
  return true;
}

// The payload is a length byte followed by the text, so the text may hold zero bytes.
std::string TNodPTC_Text::CommandText(int slot) const {
  const auto bytes = Slots().Payload(slot);
  if (bytes.empty()) return {};
  // Capping the stored length at 63 keeps the copy within the 64-byte slot, whatever the length
  // byte says.
  const size_t n = std::min<size_t>(bytes[0], kSlotTextMax);
  return std::string(reinterpret_cast<const char*>(bytes.data() + 1), n);
}

void TNodPTC_Text::WriteDescription(std::string& out) {
  const std::string label = IntToText(max_length_) + "|";
  PtcTextLine(out, value_, label, 0);
  PtcDateLine(out, value_time_, FieldUnit(2));
  PtcLine(out, std::nullopt, FieldUnit(3), label);
}

void TNodPTC_Text::WriteValue(std::string& out) {
  PtcValue(out, std::string_view(value_).substr(0, size_t(max_length_)));
  PtcDateValue(out, value_time_);
  PtcNoValue(out);
}

uint8_t TNodPTC_Text::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto field = PtcReadTextCommand(body, max_length_);
  if (!field) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  const size_t n = field->size();
  auto bytes = Slots().Payload(slot);
  // Clears what an earlier, longer command may have left in the slot, so that no old bytes remain
  // behind the new text.
  std::fill(bytes.begin(), bytes.end(), uint8_t(0));
  bytes[0] = uint8_t(n);
  // PtcReadTextCommand has limited n to 63, so the length byte and the text fit the 64 bytes of
  // the slot.
  std::memcpy(bytes.data() + 1, field->data(), n);
  return result;
}

// ---------------------------------------------------------------------------
// Data centre

void TNodPTC_DC::SetLabel(std::string_view label) {
  StoreLabel(label);
  RefreshCommandableBit();
}

// Stores a whole report at once. Unlike the other exchanges it does not call TakeDueCommand, as
// this kind has no payload and returns nothing to its owner.
void TNodPTC_DC::ExchangeDC(const TPtcDCState& state) {
  StoreMode(state.Mode);
  TPtcDCState next = state;
  // Cut before the comparison, so that an identity longer than 63 does not look changed at each
  // report.
  next.Identity = StrLeft(state.Identity, 63);
  // Mode is not compared here because StoreMode has already received it. ExchangeTime is, so a
  // report with nothing new but its time still marks the value. A field added to TPtcDCState must
  // be added here too, or its changes go unmarked.
  const bool changed = next.Connected != state_.Connected || next.Status != state_.Status ||
                       next.NextCall != state_.NextCall || next.Identity != state_.Identity ||
                       next.CountErr != state_.CountErr || next.CountOk != state_.CountOk ||
                       next.ExchangeTime != state_.ExchangeTime;
  state_ = next;
  if (changed) MarkValueChanged();
}

void TNodPTC_DC::WriteDescription(std::string& out) {
  PtcDigitLine(out, state_.Connected ? 1 : 0, "", FieldUnit(1));
  PtcDateLine(out, state_.ExchangeTime, FieldUnit(2));
  PtcLine(out, IntToText(state_.CountOk), FieldUnit(3), "");
  PtcLine(out, IntToText(state_.CountErr), FieldUnit(4), "");
  PtcTextLine(out, state_.Identity, "", FieldUnit(5));
  PtcDateLine(out, state_.NextCall, FieldUnit(2));
  PtcLine(out, IntToText(state_.Status), FieldUnit(6), "");
  // Among the kinds here, only this one adds a carriage return after its last line; WriteValue has
  // no counterpart for it.
  out += '\r';
}

void TNodPTC_DC::WriteValue(std::string& out) {
  PtcValue(out, state_.Connected ? "1" : "0");
  PtcDateValue(out, state_.ExchangeTime);
  PtcValue(out, IntToText(state_.CountOk));
  PtcValue(out, IntToText(state_.CountErr));
  PtcValue(out, state_.Identity);
  PtcDateValue(out, state_.NextCall);
  PtcValue(out, IntToText(state_.Status));
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Daily planning

BRIXY_NOD_CLASS_DEFINE(TNodPTC_PlanningQ, TNodPTC)

void TNodPTC_PlanningQ::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcPlanningQ, kIconNode, kTextPtcPlanningQ);
}

void TNodPTC_PlanningQ::DescribePlanning(std::string_view period_names) {
  // The names are cut to 207 bytes before Store compares them, so a longer list does not count as
  // new on each call.
  if (Store(period_names_, std::string(period_names.substr(0, kPeriodNamesMax))))
    MarkDescriptionChanged();
  RefreshCommandableBit();
}

bool TNodPTC_PlanningQ::ExchangePlanning(uint8_t mode, int32_t period, std::string_view day_text,
                                         std::string& day_out, uint8_t& period_out) {
  StoreMode(mode);
  // A new period marks the value but leaves day_time_ alone, since that time belongs to the day
  // plan.
  if (Store(period_index_, period)) MarkValueChanged();
  if (Store(day_text_, std::string(day_text.substr(0, 255)))) {
    day_time_ = UTCNow();
    MarkValueChanged();
  }
  const int slot = TakeDueCommand();
  // On false, day_out and period_out keep what the caller put in them.
  if (slot == 0) return false;
  const auto day = SlotDay(slot);
  // A day plan of zeros says nothing of the day: the planning keeps its own.
  const bool any = std::any_of(day.begin(), day.end(), [](uint8_t b) { return b != 0; });
  // An empty day_out tells the owner to keep its day plan, while a real plan gives 96 hexadecimal
  // digits for its 48 bytes. The period is handed out in both cases.
  day_out = any ? BytesToHexText(std::string_view(reinterpret_cast<const char*>(day.data()),
                                                  day.size()),
                                 false)
                : std::string();
  period_out = PlannedPeriod(slot);
  return true;
}

// Plans and periods lie in two separate blocks, so slots of this kind are addressed through
// PayloadArea and not Payload(slot). Slot 3 has its plan at bytes 96 to 143.
std::span<const uint8_t> TNodPTC_PlanningQ::SlotDay(int slot) const {
  const auto area = Slots().PayloadArea();
  // The area must hold the full 100 * 49 = 4900 bytes; for a smaller area or a slot outside 1..100
  // the result is an empty span, which callers must expect.
  if (slot < 1 || slot > kPtcSlotMax || area.size() < size_t(kPtcSlotMax) * (kDayBytes + 1))
    return {};
  return area.subspan(size_t(slot - 1) * kDayBytes, kDayBytes);
}

uint8_t TNodPTC_PlanningQ::PlannedPeriod(int slot) const {
  const auto area = Slots().PayloadArea();
  // The period bytes start after the 4800 bytes of plans, so slot 3 is at 4802. For slot 0 the
  // unsigned sum wraps to 4799, the last byte of plan 100, which is why the slot range is tested
  // next and not just the offset.
  const size_t at = size_t(kPtcSlotMax) * kDayBytes + size_t(slot - 1);
  if (slot < 1 || slot > kPtcSlotMax || at >= area.size()) return 254;
  return area[at];
}

// Unlike ExchangePlanning, this writes a plan of zeros out as 96 zero digits; the text is empty
// only when the slot has no plan.
std::string TNodPTC_PlanningQ::CommandText(int slot) const {
  const auto day = SlotDay(slot);
  if (day.empty()) return {};
  return BytesToHexText(std::string_view(reinterpret_cast<const char*>(day.data()), day.size()),
                        false);
}

void TNodPTC_PlanningQ::WriteDescription(std::string& out) {
  PtcLine(out, IntToText(period_index_), FieldUnit(1), period_names_);
  PtcLine(out, day_text_, FieldUnit(2), "");
  PtcDateLine(out, day_time_, FieldUnit(3));
  // The last two lines carry no value and match the two PtcNoValue calls in WriteValue.
  PtcLine(out, std::nullopt, FieldUnit(4), std::nullopt);
  PtcLine(out, std::nullopt, FieldUnit(5), period_names_);
}

void TNodPTC_PlanningQ::WriteValue(std::string& out) {
  PtcValue(out, IntToText(period_index_));
  PtcValue(out, day_text_);
  PtcDateValue(out, day_time_);
  PtcNoValue(out);
  PtcNoValue(out);
}

uint8_t TNodPTC_PlanningQ::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  const auto command = PtcReadPlanningCommand(body);
  if (!command) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  auto area = Slots().PayloadArea();
  // These offsets must stay equal to those of SlotDay and PlannedPeriod. They are not checked
  // here: the code relies on an accepted command having a slot in 1..100.
  std::copy(command->Day.begin(), command->Day.end(),
            area.begin() + ptrdiff_t(size_t(slot - 1) * kDayBytes));
  area[size_t(kPtcSlotMax) * kDayBytes + size_t(slot - 1)] = command->Period;
  return result;
}

// ---------------------------------------------------------------------------

void RegisterReflectionClasses() {
  RegisterNodClass(TNodPTC_Etat::StaticClass());
  RegisterNodClass(TNodPTC_Digital::StaticClass());
  RegisterNodClass(TNodPTC_Analog::StaticClass());
  RegisterNodClass(TNodPTC_Text::StaticClass());
  RegisterNodClass(TNodPTC_DC::StaticClass());
  RegisterNodClass(TNodPTC_DigitalWForcage::StaticClass());
  RegisterNodClass(TNodPTC_PlanningQ::StaticClass());
  RegisterDeviceReflectionClasses();
}
