/*
 * Turns the percentage a PID regulation gives into a byte and exchanges that byte with a field-bus
 * module. Each cycle runs the regulation first and then stores the byte, which the frame
 * operations read later. When a reply shows another byte than the stored one, the point asks its
 * site to write the analog outputs again. Property calls try this class's own table first and fall
 * back to the PID's.
 */
#include "resources/outputs/analog_output.h"

#include <algorithm>

#include "kernel/lib/number_text.h"
#include "resources/outputs/outputs_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessXXX_AV, TNodRessPID)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_AV, TNodRessXXX_AV)

uint8_t PercentToByte(double percent) {
  // x 255 / 100 rather than x 2.55: 2.55 has no exact binary form, and
  // 100 x 2.55 would fall just short of 255.
  return uint8_t(std::clamp(FloatToIntSat(percent * 255 / 100), 0, 255));
}

void TNodRessXXX_AV::Action(int action) {
  TNodRessPID::Action(action);
  // Declares the whole range from Maximum to DefAO, which relies on the three numbers following
  // each other.
  if (action == kActCreate) Props().Declare(*this, kAvPropMaximum, kAvPropDefAO);
}

const TPropTable<TNodRessXXX_AV>& TNodRessXXX_AV::Props() {
  using P = TProps<TNodRessXXX_AV>;
  using T = TNodRessXXX_AV;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  // Maximum and Minimum are the controller's; each stays on its side of
  // the other.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kAvPropMaximum, kSmall, kOutputPropFlags, kTextOutMaximum},
               [](T& n) -> int8_t& { return n.Controller().Maximum; })
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // The last two arguments are the upper and lower limits. Together with the row below
            // they keep 0 <= Minimum <= Maximum <= 100: with Minimum at 20, a Maximum written as
            // 10 becomes 20.
            n.PutSmallClamped(index, rec, n.Controller().Maximum, 100, n.Controller().Minimum);
            return true;
          }),
      P::Small({kAvPropMinimum, kSmall, kOutputPropFlags, kTextOutMinimum},
               [](T& n) -> int8_t& { return n.Controller().Minimum; })
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            n.PutSmallClamped(index, rec, n.Controller().Minimum, n.Controller().Maximum, 0);
            return true;
          }),
      P::Small({kAvPropDefAO, kSmall, kOutputPropFlags, kTextOutDefAO}, &T::def_ao_, 0, 100),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessXXX_AV::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index isn't in the table; a served false is an answer too and
  // doesn't go on to the PID.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPID::GetProperty(index, rec);
}

bool TNodRessXXX_AV::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPID::SetProperty(index, rec);
}

void TNodRessXXX_AV::Cycle() {
  TNodRessPID::Cycle();
  // Must follow the PID cycle, or the byte would lag one cycle behind Output.
  output_byte_ = PercentToByte(Output());
}

void TNodRessKelBus_AV::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessKelBusAV, kIconOutputs, kTextOutLabelAV);
}

void TNodRessKelBus_AV::Action(int action) {
  TNodRessXXX_AV::Action(action);
  if (action == kActCreate) NodSetPinState(this, kPidPropOutput, false, true, 6);
}

// Reads the two-byte layout AppendOutput writes. A reply cut short reads as 0, so it raises the
// flag unless the output is 0.
void TNodRessKelBus_AV::DecodeOutput(const TFieldBusFrame& frame, int32_t& position) {
  if (frame.ByteAt(position + 1) != OutputByte())
    FieldBusOutputs().Raise(*this, TFieldBusRefresh::kAnalogOutputs);
  // Moves on whether or not the byte matched, as the next point reads from here.
  position += 2;
}

void TNodRessKelBus_AV::AppendRequest(TFieldBusFrame& frame) {
  // A DefAO of 40 goes out as 102 (0x66).
  frame.Append(PercentToByte(DefAO()));
}

void TNodRessKelBus_AV::AppendOutput(TFieldBusFrame& frame) {
  frame.Append(0);
  frame.Append(OutputByte());
}
