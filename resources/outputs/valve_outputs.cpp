/*
 * Keeps the state of a three-point valve and of a pair of digital outputs, and exchanges it with
 * field-bus frames. A valve command is stored as pending, the site is told, and building a frame
 * takes the command; the reported movement comes back through ApplyMovement, which sets both
 * direction outputs. The digital outputs are worked out in Cycle, from the forcing or the input
 * pin, and the frame operations then send them or compare them with the module's bytes. Property
 * access goes through each class's row table before the base class.
 */
#include "resources/outputs/valve_outputs.h"

#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/pid_point.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRess_SVAxxx, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_SVA, TNodRess_SVAxxx)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_SV2DO, TNodRess)

namespace {

constexpr std::string_view kDefaultTrue = "ON";
constexpr std::string_view kDefaultFalse = "OFF";
constexpr std::string_view kManualMark = "(Manual)";

}  // namespace

// ---------------------------------------------------------------------------
// TNodRess_SVAxxx

void TNodRess_SVAxxx::Action(int action) {
  // The options are set before the base class handles the creation, so that it already finds them;
  // the pins are declared after it.
  if (action == kActCreate)
    SetOptions(uint16_t(Options() | kRessOptNoFaultMarks | kRessOptNoWitness |
                        kRessOptWitnessNoJrnl | kRessOptNoJrnl | kRessOptOwnWitness));
  TNodRess::Action(action);
  if (action != kActCreate) return;
  const TNodClass& out = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePin(this, kSvaPropClose, out, kTextOutClose, false, true, 8);
  NodDeclarePin(this, kSvaPropOpen, out, kTextOutOpen, false, true, 10);
}

const TPropTable<TNodRess_SVAxxx>& TNodRess_SVAxxx::Props() {
  using P = TProps<TNodRess_SVAxxx>;
  using T = TNodRess_SVAxxx;
  // Both rows are read-only because the two values follow the movement and are stored by
  // ApplyMovement.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kSvaPropClose), &T::close_out_).ReadOnly(),
      P::Bool(PropByHand(kSvaPropOpen), &T::open_out_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRess_SVAxxx::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no such index, and the base class is asked. A served
  // index returns its own result, even when that is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRess_SVAxxx::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

std::string TNodRess_SVAxxx::ValueText() {
  return movement_ > 0 ? "<+>" : movement_ < 0 ? ">-<" : "---";
}

// A command that arrives before the last one was taken replaces it; they are not added up. After
// 50 and then -20, only -20 is waiting.
void TNodRess_SVAxxx::SetCommand(int32_t tenths) {
  command_ = tenths;
  command_pending_ = true;
}

// Hands out each command once: a second call gives 0 and returns false. The stored command itself
// is not cleared, so Command() still reports the last one.
bool TNodRess_SVAxxx::TakeCommand(int32_t& tenths) {
  tenths = command_pending_ ? command_ : 0;
  const bool was = command_pending_;
  command_pending_ = false;
  return was;
}

// The sign alone decides: -3 leaves Close on and Open off, 3 the reverse, and 0 turns both off.
void TNodRess_SVAxxx::ApplyMovement(int32_t m) {
  movement_ = m;
  StoreBoolean(kSvaPropClose, m < 0, close_out_);
  StoreBoolean(kSvaPropOpen, m > 0, open_out_);
}

// ---------------------------------------------------------------------------
// TNodRessKelBus_SVA

void TNodRessKelBus_SVA::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessKelBusSVA, kIconOutputs, kTextOutLabelKelBusSVA);
}

void TNodRessKelBus_SVA::SetCommand(int32_t tenths) {
  // Stored before the site is told, so that the command is already pending when the site comes to
  // fetch it.
  TNodRess_SVAxxx::SetCommand(ValveCommandWord(tenths));
  FieldBusOutputs().Raise(*this, TFieldBusRefresh::kCommands);
}

void TNodRessKelBus_SVA::DecodeMovement(const TFieldBusFrame& frame, int32_t& position,
                                        bool skip) {
  DecodeValveMovement(frame, position, skip, [this](int16_t m) { SetMovement(m); });
}

void TNodRessKelBus_SVA::AppendRequest(TFieldBusFrame& frame) { frame.AppendWord(0); }

void TNodRessKelBus_SVA::AppendCommand(TFieldBusFrame& frame, bool idle, bool& out_sent) {
  // The shared helper gets the command through TakeCommand, which clears the pending flag: once
  // taken for one frame, a command is not there for the next.
  AppendValveCommand(
      frame, idle, out_sent, [this](int32_t& tenths) { return TakeCommand(tenths); },
      [this](int16_t m) { SetMovement(m); });
}

// ---------------------------------------------------------------------------
// TNodRessKelBus_SV2DO

void TNodRessKelBus_SV2DO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessKelBusSV2DO, kIconOutputs, kTextOutLabelSV2DO);
}

void TNodRessKelBus_SV2DO::Action(int action) {
  if (action == kActCreate)
    SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptNoJrnl |
                        kRessOptNoWitnessDelays | kRessOptOwnWitness));
  TNodRess::Action(action);
  if (action != kActCreate) return;
  SetEnabledQuietly(false);
  for (int i = 0; i < 2; ++i) {
    true_[i] = kDefaultTrue;
    false_[i] = kDefaultFalse;
    // Each index of the second output is that of the first plus kDoSecondOffset. Cycle relies on
    // the same spacing, so the two groups of indexes must keep the same order.
    const int32_t base = i * kDoSecondOffset;
    const int16_t position = i == 0 ? 8 : 12;
    in_[i] = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kDoPropDO1In + base, TNodPropIOInBoolean::StaticClass(),
                      i == 0 ? kTextOutDO1In : kTextOutDO2In, true, true, position));
    NodDeclarePin(this, kDoPropDO1 + base, TNodPropIOOutVirtualDigital::StaticClass(),
                  i == 0 ? kTextOutDO1 : kTextOutDO2, false, true, position);
    Props().Declare(*this, kDoPropDO1Manual + base, kDoPropDO1Def + base);
  }
}

// The pins belong to the tree. Forgetting a removed one keeps Cycle from reading a destroyed node;
// its output then counts the input as off.
void TNodRessKelBus_SV2DO::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  for (TNodPropIOInBoolean*& pin : in_)
    if (child == pin) pin = nullptr;
}

const TPropTable<TNodRessKelBus_SV2DO>& TNodRessKelBus_SV2DO::Props() {
  using P = TProps<TNodRessKelBus_SV2DO>;
  using T = TNodRessKelBus_SV2DO;
  // The rows hold the address of StaticClass and not its result, which lets the table be a
  // compile-time constant.
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  constexpr auto kText = &TNodPropVirtualString::StaticClass;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  // Lambdas give access to the fields because a member pointer cannot designate one element of an
  // array.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kDoPropDO1), [](T& n) -> bool& { return n.out_[0]; }),
      P::Small({kDoPropDO1Manual, kSmall, kOutputPropFlags, kTextOutDO1Manual},
               [](T& n) -> int8_t& { return n.manual_[0]; }, 0, 2),
      P::Text({kDoPropDO1True, kText, kOutputPropFlags, kTextOutDO1True},
              [](T& n) -> std::string& { return n.true_[0]; }, kSpStateTextMax),
      P::Text({kDoPropDO1False, kText, kOutputPropFlags, kTextOutDO1False},
              [](T& n) -> std::string& { return n.false_[0]; }, kSpStateTextMax),
      P::Bool({kDoPropDO1Def, kBool, kOutputPropFlags, kTextOutDO1Def},
              [](T& n) -> bool& { return n.def_[0]; }),
      P::Bool(PropByHand(kDoPropDO2), [](T& n) -> bool& { return n.out_[1]; }),
      P::Small({kDoPropDO2Manual, kSmall, kOutputPropFlags, kTextOutDO2Manual},
               [](T& n) -> int8_t& { return n.manual_[1]; }, 0, 2),
      P::Text({kDoPropDO2True, kText, kOutputPropFlags, kTextOutDO2True},
              [](T& n) -> std::string& { return n.true_[1]; }, kSpStateTextMax),
      P::Text({kDoPropDO2False, kText, kOutputPropFlags, kTextOutDO2False},
              [](T& n) -> std::string& { return n.false_[1]; }, kSpStateTextMax),
      P::Bool({kDoPropDO2Def, kBool, kOutputPropFlags, kTextOutDO2Def},
              [](T& n) -> bool& { return n.def_[1]; }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessKelBus_SV2DO::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessKelBus_SV2DO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessKelBus_SV2DO::Cycle() {
  for (int i = 0; i < 2; ++i) {
    // Forcing wins over the input: Manual 2 gives false even with the input on, and Manual 1 gives
    // true even without a pin. With Manual 0 a missing pin reads as false.
    const bool value = manual_[i] != 0 ? manual_[i] == 1 : in_[i] != nullptr && in_[i]->Value();
    StoreBoolean(kDoPropDO1 + i * kDoSecondOffset, value, out_[i]);
  }
}

// With the default texts, DO1 forced on and DO2 off and not forced, the result is "DO1:ON(Manual),
// DO2:OFF".
std::string TNodRessKelBus_SV2DO::ValueText() {
  std::string text;
  for (int i = 0; i < 2; ++i) {
    text += i == 0 ? "DO1:" : ", DO2:";
    text += out_[i] ? true_[i] : false_[i];
    if (manual_[i] != 0) text.append(kManualMark);
  }
  return text;
}

void TNodRessKelBus_SV2DO::DecodeOutputs(const TFieldBusFrame& frame, int32_t& position) {
  const bool do1 = (frame.ByteAt(position) & 1) != 0;
  const bool do2 = (frame.ByteAt(position + 2) & 1) != 0;
  // The module's bytes are only compared, never copied into the outputs: the tree's values stay
  // the reference, and a difference makes the site act.
  if (do1 != out_[0] || do2 != out_[1])
    FieldBusOutputs().Raise(*this, TFieldBusRefresh::kDigitalOutputs);
  position += 4;
}

void TNodRessKelBus_SV2DO::AppendRequest(TFieldBusFrame& frame) {
  // Bit 7 carries the safety value and bit 0 the output: both on give 129, the safety value alone
  // 128, the output alone 1.
  for (int i = 0; i < 2; ++i) frame.Append(uint8_t((def_[i] ? 128 : 0) + (out_[i] ? 1 : 0)));
}

void TNodRessKelBus_SV2DO::AppendOutputs(TFieldBusFrame& frame, bool with_values) {
  // The condition groups as (with_values && out_[i]), so two bytes are appended in either case and
  // the frame keeps its length.
  for (int i = 0; i < 2; ++i) frame.Append(with_values && out_[i] ? 1 : 0);
}
