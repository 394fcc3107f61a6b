/*
 * Decides which of six heating modes a pilot-wire point is in and passes that mode to a field-bus
 * module. In each cycle a manual mode is used if one is set; otherwise the mode is derived from
 * the input pins. A change is stored and, if the settings ask for it, journaled, and the witness
 * is on in every mode but stop. The field-bus class writes the mode into frames and compares it
 * with what the module reports, asking for a new transfer when they differ.
 */
#include "resources/outputs/pilot_wire.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/outputs/outputs_ids.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasic_FP, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_FP, TNodRessBasic_FP)

namespace {

// These pins matter only to the comfort levels, so they are enabled and disabled together with
// Six.
constexpr int32_t kLoadPins[] = {kFpPropLoad, kFpPropLoadLimit1, kFpPropLoadLimit2};

// A pin that was not declared or has been removed reads as off here and as 0 in Read, so the mode
// logic needs no tests of its own.
bool On(TNodPropIOInBoolean* pin) { return pin != nullptr && pin->Value(); }
int32_t Read(TNodPropIOInInteger* pin) { return pin != nullptr ? pin->Value() : 0; }

}  // namespace

// The journal options are added to those already set, and before the base class handles the
// creation.
void TNodRessBasic_FP::Action(int action) {
  if (action == kActCreate)
    SetOptions(uint16_t(Options() | kRessOptWitnessNoJrnl | kRessOptJrnlPulses |
                        kRessOptNoWitnessDelays));
  TNodRess::Action(action);
  if (action == kActStart) {
    // Brings the load pins in line with the current Six, and gives a manual mode its full delay
    // again, counted from this start.
    SixChanged();
    ManualChanged();
    return;
  }
  if (action != kActCreate) return;
  SetEnabledQuietly(false);
  // The module's direct variant is driven by its manual mode only.
  if (ClassID() != kClassIdRessTavelFPDirect) {
    const TNodClass& in = TNodPropIOInBoolean::StaticClass();
    run_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(this, kFpPropRun, in, kTextOutRun, true, true, 6));
    out_freez_ = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kFpPropOutFreez, in, kTextOutOutFreez, true, true, 8));
    reduced_ = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kFpPropReduced, in, kTextOutReduced, true, true, 10));
    stop_ = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kFpPropStop, in, kTextOutStop, false, true, 12));
  }
  const TNodClass& integer = TNodPropIOInInteger::StaticClass();
  load_ = NodCast<TNodPropIOInInteger>(
      NodDeclarePin(this, kFpPropLoad, integer, kTextOutLoad, false, six_, 14));
  load_limit1_ = NodCast<TNodPropIOInInteger>(
      NodDeclarePin(this, kFpPropLoadLimit1, integer, kTextOutLoadLimit1, false, six_, 16));
  load_limit2_ = NodCast<TNodPropIOInInteger>(
      NodDeclarePin(this, kFpPropLoadLimit2, integer, kTextOutLoadLimit2, false, six_, 18));
  Props().Declare(*this, kFpPropSix, kFpPropEvFPPowered);
  NodDeclarePin(this, kFpPropMode, TNodPropIOOutVirtualInteger::StaticClass(), kTextOutMode,
                false, true, 10);
  SetActivationTextId(kTextOutActivationPilotWire);
}

// Clears the pointer to a pin that goes away, which On and Read then take as off or 0.
void TNodRessBasic_FP::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  for (TNodPropIOInBoolean** pin : {&run_, &out_freez_, &reduced_, &stop_})
    if (child == *pin) *pin = nullptr;
  for (TNodPropIOInInteger** pin : {&load_, &load_limit1_, &load_limit2_})
    if (child == *pin) *pin = nullptr;
}

const TPropTable<TNodRessBasic_FP>& TNodRessBasic_FP::Props() {
  using P = TProps<TNodRessBasic_FP>;
  using T = TNodRessBasic_FP;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  // Manual runs from -1 to 5, where -1 means automatic and the rest are the modes themselves.
  // DefValue has no automatic and starts at 0.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kFpPropSix, kBool, kOutputPropFlags, kTextOutSix}, &T::six_),
      P::Small({kFpPropManual, kSmall, kOutputPropFlags, kTextOutManual}, &T::manual_, -1, 5),
      P::Long({kFpPropManualDelay, &TNodPropVirtualLong::StaticClass, kOutputPropFlags,
               kTextOutManualDelay},
              &T::manual_delay_, 0, 2147483647),
      P::Small({kFpPropDefValue, kSmall, kOutputPropFlags, kTextOutDefValue}, &T::def_value_, 0, 5),
      P::Bool({kFpPropEvModeChange, kBool, kOutputPropFlags, kTextOutEvModeChange},
              &T::ev_mode_change_),
      P::Bool({kFpPropEvWitnessUp, kBool, kOutputPropFlags, kTextOutEvWitnessUp},
              &T::ev_witness_up_),
      P::Bool({kFpPropEvFPPowered, kBool, kOutputPropFlags, kTextOutEvFPPowered},
              &T::ev_fp_powered_),
      P::Long(PropByHand(kFpPropMode), &T::mode_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessBasic_FP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessBasic_FP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Only Six and Manual are handled here. A new ManualDelay alone does not move a deadline already
// running; it counts from the next change of Manual or the next start.
void TNodRessBasic_FP::Changed(TNod* node) {
  if (node != this && node->Parent() == this) {
    if (node->PropertyIndex() == kFpPropSix) return SixChanged();
    if (node->PropertyIndex() == kFpPropManual) return ManualChanged();
  }
  TNodRess::Changed(node);
}

void TNodRessBasic_FP::SixChanged() {
  for (const int32_t index : kLoadPins) NodEnablePin(this, index, six_);
}

void TNodRessBasic_FP::ManualChanged() {
  // A deadline of 0 means none, so a delay of 0 keeps the manual mode until it is changed. With an
  // uptime of 1000 s and a delay of 60 the deadline is 1060, and Cycle gives up the manual mode
  // once the uptime has passed it, at 1061.
  manual_deadline_ = manual_ >= 0 && manual_delay_ > 0 ? UptimeSecs() + manual_delay_ : 0;
}

// The order sets the priority: Stop beats everything, then Run, then OutFreez. Reduced only has a
// say while Run is on, and OutFreez only while it is off.
int32_t TNodRessBasic_FP::AutomaticMode() {
  if (On(stop_)) return kFpStop;
  if (On(run_)) return On(reduced_) ? kFpReduced : ComfortMode();
  return On(out_freez_) ? kFpOutFreezing : kFpStop;
}

// The second limit is tested first because a load above both must give the higher level. With
// limits of 10 and 20, a load of 30 gives kFpComfort2, 15 gives kFpComfort1, and 10 stays at
// kFpComfort since the comparison is strict.
int32_t TNodRessBasic_FP::ComfortMode() {
  if (six_) {
    const int32_t load = Read(load_);
    if (Read(load_limit2_) < load) return kFpComfort2;
    if (Read(load_limit1_) < load) return kFpComfort1;
  }
  return kFpComfort;
}

// Ends an expired manual mode first, so the automatic mode takes over in this same cycle.
void TNodRessBasic_FP::Cycle() {
  // The return to automatic is not reported: the page shows it anyway.
  if (manual_ >= 0 && manual_deadline_ != 0 && manual_deadline_ < UptimeSecs()) manual_ = -1;
  const int32_t m = manual_ >= 0 ? std::clamp<int32_t>(manual_, 0, 5) : AutomaticMode();
  if (m != mode_) {
    // Worked out before StoreLong, while mode_ still holds the mode being left: the two settings
    // report leaving stop and leaving comfort. However many settings apply, one change gives one
    // entry.
    const bool extra =
        (ev_witness_up_ && mode_ == kFpStop) || (ev_fp_powered_ && mode_ == kFpComfort);
    StoreLong(kFpPropMode, m, mode_);
    if (ev_mode_change_ || extra) JournalEvent(kJrnlPulse, JrnlMode(), StatusValueText(), 0, false);
  }
  SetWitnessInput(mode_ != kFpStop);
}

std::string TNodRessBasic_FP::ValueText() {
  // The clamp keeps the index inside the table of mode names.
  std::string text(GetLangText(kTextOutModes[std::clamp<int32_t>(mode_, 0, kFpModeCount - 1)]));
  if (manual_ >= 0) text += " (Manual)";
  return text;
}

// ---------------------------------------------------------------------------
// TNodRessKelBus_FP

void TNodRessKelBus_FP::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessKelBusFP, kIconOutputs, kTextOutLabelPilotWire);
}

// The mode is the second of two bytes, as AppendMode writes it. The position moves on by two
// whether or not the mode matched, so the next point's data is read from the right place.
void TNodRessKelBus_FP::DecodeMode(const TFieldBusFrame& frame, int32_t& position) {
  if (frame.ByteAt(position + 1) != Mode())
    FieldBusOutputs().Raise(*this, TFieldBusRefresh::kAnalogOutputs);
  position += 2;
}

void TNodRessKelBus_FP::AppendRequest(TFieldBusFrame& frame) {
  // One byte with the default mode, not the current one, held to 0..5.
  frame.Append(uint8_t(std::clamp<int>(DefValue(), 0, 5)));
}

void TNodRessKelBus_FP::AppendMode(TFieldBusFrame& frame) {
  // The leading zero fills the first byte of the pair, so the mode lands where DecodeMode looks
  // for it.
  frame.Append(0);
  frame.Append(Mode());
}
