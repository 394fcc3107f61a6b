/*
 * Mirrors one unit of production for the data centre and carries plan texts back to the unit.
 * Exchange copies the unit's state, power, coupling and plan into the reported fields and marks
 * the value as changed where one differs; WriteDescription and WriteValue later turn those fields
 * into text. In the other direction AcceptCommand checks a command and parks its plan text in the
 * slot, and the next Exchange takes it out and applies it to the plan. The slot is therefore the
 * only link between the arrival of a command and its effect.
 */
#include "energy/production/up_reflection.h"

#include <algorithm>
#include <cstring>

#include "energy/production/up_sequence.h"
#include "energy/production/up_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/codes/id_code.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_lines.h"
#include "tree/core/class_registry.h"

namespace {

constexpr uint32_t kTextPtcUnitOfProd = 147001;
// The unit states 0..8, as the unit's own status text names them.
constexpr uint32_t kTextCoupled = 298101;
constexpr uint32_t kTextNotCoupled = 298201;
constexpr uint32_t kTextNotUncoupled = 298301;
constexpr uint32_t kTextUncoupled = 298401;
// Indexed by the command's number, so the order must stay that of UPCommand.
constexpr uint32_t kCommandTexts[] = {92160, 92494, 92276};  // stop, standby, run

// Texts each followed by "|".
template <size_t N>
std::string PipeTexts(const uint32_t (&ids)[N]) {
  std::string out;
  for (uint32_t id : ids) out += Lang(id) + "|";
  return out;
}

// Returns true only on a real difference, which lets Exchange mark the value as changed without
// causing reports that say nothing new.
template <class T>
bool Store(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// A value field whose empty text is a lone TAB (never CAN).
void DateFieldLine(std::string& out, int32_t time, int32_t unit) {
  PtcLine(out, TimeToCompactText(time), unit, std::nullopt);
}

}  // namespace

// An eighth field that is present but empty gives an empty text, not nullopt. A text that is too
// long is cut, not refused.
std::optional<std::string> UPPtcReadPlanCommand(std::string_view body) {
  auto field = PtcCommandField(body, 8);
  if (!field) return std::nullopt;
  if (field->Text.size() > kUPPtcPlanTextMax) field->Text.resize(kUPPtcPlanTextMax);
  return std::move(field->Text);
}

BRIXY_NOD_CLASS_DEFINE(TNodPTC_UnitOfProd, TNodPTC)

void TNodPTC_UnitOfProd::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcUnitOfProd, kIconNode, kTextPtcUnitOfProd);
}

// The settings are stored before the description is marked, and only a difference marks it, so
// pushing the same settings again costs no new description. The label goes through StoreLabel and
// is left out of the comparison.
void TNodPTC_UnitOfProd::SetSettings(const TUPPtcSettings& settings) {
  StoreLabel(settings.Label);
  const bool changed = settings.PowerUnitCode != settings_.PowerUnitCode ||
                       settings.VCAIdentity != settings_.VCAIdentity ||
                       settings.RunTimeMinimum != settings_.RunTimeMinimum ||
                       settings.PreheatDelay != settings_.PreheatDelay ||
                       settings.Capacity != settings_.Capacity ||
                       settings.CurtailMode != settings_.CurtailMode;
  settings_ = settings;
  if (changed) MarkDescriptionChanged();
  RefreshCommandableBit();
}

bool TNodPTC_UnitOfProd::Exchange(uint8_t command_kind, uint8_t unit_state, TNodUPSequence& plan,
                                  bool coupling, double instant_power, int32_t unit_state_time) {
  StoreMode(command_kind);
  if (Store(reported_state_, unit_state)) {
    // Stored here already, so that the comparison of times below finds them equal and marks only a
    // time that moved while the state stayed the same.
    reported_state_time_ = unit_state_time;
    MarkValueChanged();
  }
  if (Store(reported_state_time_, unit_state_time)) MarkValueChanged();
  if (Store(reported_power_, instant_power)) MarkValueChanged();
  if (Store(reported_coupling_, uint8_t(coupling ? 1 : 0))) MarkValueChanged();
  // The first exchange reports the plan whatever its change time (a plan
  // never changed since it was made has the time 0 of a plan never taken).
  if (!plan_taken_ || reported_plan_time_ != plan.LastChange()) {
    plan_taken_ = true;
    reported_plan_ = plan.Plan().Text();
    reported_plan_time_ = plan.LastChange();
    MarkValueChanged();
  }
  // Taken after the reporting above, so a plan applied now is reported by the following exchange.
  // Slot 0 means no command is due.
  const int slot = TakeDueCommand();
  if (slot == 0) return false;
  // The command id goes along as the source of the change. The result is true even when the text
  // alters nothing in the plan.
  plan.ApplyText(CommandText(slot), Slots().CmdId(slot));
  return true;
}

// The text ends at the first zero byte, or at the end of the payload if there is none.
std::string TNodPTC_UnitOfProd::CommandText(int slot) const {
  const auto bytes = Slots().Payload(slot);
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

uint8_t TNodPTC_UnitOfProd::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  // Read before a slot is asked for, so a body without an eighth field is refused without
  // occupying the only slot.
  const auto text = UPPtcReadPlanCommand(body);
  if (!text) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result != kPtcAccepted) return result;
  const auto payload = Slots().Payload(slot);
  // Zeroing the whole payload keeps the tail of a longer earlier text from being read back. The
  // copy leaves at least one zero at the end: a slot of 256 bytes holds a text of 255.
  std::fill(payload.begin(), payload.end(), uint8_t{0});
  std::memcpy(payload.data(), text->data(), std::min(text->size(), payload.size() - 1));
  return result;
}

// Writes eleven lines in the order of the field numbers, and WriteValue must keep the same order
// for the first seven. The power line takes its unit from the settings, not from FieldUnit.
void TNodPTC_UnitOfProd::WriteDescription(std::string& out) {
  const std::string commands = PipeTexts(kCommandTexts);
  PtcLine(out, IntToText(reported_state_), FieldUnit(1), PipeTexts(kUPStateTexts));
  DateFieldLine(out, reported_state_time_, FieldUnit(2));
  PtcFloatLine(out, 2, std::nullopt, settings_.PowerUnitCode, reported_power_);
  // Curtail mode names the two coupling values with another pair of texts; the reported digit
  // itself stays the same.
  const std::string coupling = settings_.CurtailMode
                                   ? Lang(kTextUncoupled) + "|" + Lang(kTextNotUncoupled)
                                   : Lang(kTextNotCoupled) + "|" + Lang(kTextCoupled);
  PtcDigitLine(out, reported_coupling_, coupling, FieldUnit(4));
  PtcLine(out, PtcWithoutCtrl(reported_plan_), FieldUnit(5), commands);
  DateFieldLine(out, reported_plan_time_, FieldUnit(6));
  PtcLine(out, "", FieldUnit(7), commands);  // the command line: never set
  PtcFloatLine(out, 2, std::nullopt, FieldUnit(8), settings_.Capacity);
  PtcLine(out, IntToText(settings_.RunTimeMinimum), FieldUnit(9), std::nullopt);
  PtcLine(out, IntToText(settings_.PreheatDelay), FieldUnit(10), std::nullopt);
  // An identity of 0 has no code, and the line then carries no value at all instead of an empty
  // one.
  const std::string vci =
      settings_.VCAIdentity != 0 ? IntToVciCode(settings_.VCAIdentity) : std::string();
  PtcLine(out, vci.empty() ? std::nullopt : std::optional<std::string_view>(vci), FieldUnit(11),
          std::nullopt);
}

void TNodPTC_UnitOfProd::WriteValue(std::string& out) {
  PtcValue(out, IntToText(reported_state_));
  PtcDateValue(out, reported_state_time_);
  PtcValue(out, PtcFloatText(2, reported_power_));
  PtcValue(out, reported_coupling_ != 0 ? "1" : "0");
  PtcValue(out, reported_plan_);
  PtcDateValue(out, reported_plan_time_);
  // The seventh field is the command, which has no value to report, but its place must be filled.
  PtcNoValue(out);
}

void RegisterUnitOfProdReflection() {
  RegisterNodClass(TNodPTC_UnitOfProd::StaticClass());
}
