// The TAVEL channel points built on the regulation and pilot-wire resources:
// the regulated three-point command (230), the regulated analog output
// (231) and the pilot wire's direct command (234).
#include <algorithm>

#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "resources/outputs/outputs_ids.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

// ---- Pilot wire, direct command ---------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelFPDirect, TNodRessTavelFP)

void TNodRessTavelFPDirect::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelFPDirect,
                   TavelPointIcon(kClassIdTavelFPDirect, false), kTextTavelPointFPDirect);
}

void TNodRessTavelFPDirect::Action(int action) {
  // The base handles the action first; the input is declared afterwards, and on creation alone.
  TNodRessTavelFP::Action(action);
  if (action != kActCreate) return;
  in_link_ = NodCast<TNodPropIOInInteger>(NodDeclarePin(this, kTavelFPDirectPropInLink,
                                                        TNodPropIOInInteger::StaticClass(),
                                                        kTextOutInLink, false, true, 9));
  // Unlinked, the order stays Stop until something drives it.
  if (in_link_ != nullptr && !in_link_->IsLinked()) {
    TVODRecord stop;
    MakeValueLong(stop, kFpStop);
    in_link_->SetValue(stop);
  }
}

void TNodRessTavelFPDirect::ChildRemoved(TNod* child) {
  TNodRessTavelFP::ChildRemoved(child);
  // Forgets the input when it is removed, so AutomaticMode falls back to Stop instead of reading
  // through a stale pointer.
  if (child == in_link_) in_link_ = nullptr;
}

int32_t TNodRessTavelFPDirect::AutomaticMode() {
  const int32_t wanted = in_link_ != nullptr ? in_link_->Value() : kFpStop;
  // The input can hold any integer, so it is kept to the orders this wire knows: without Six, 7
  // becomes 3 and -2 becomes 0; with Six, 9 becomes 5. Comfort on a six-order wire is then handed
  // to ComfortMode, which may pick another order.
  const int32_t order = std::clamp<int32_t>(wanted, 0, Six() ? 5 : 3);
  return Six() && order == kFpComfort ? ComfortMode() : order;
}

// ---- Regulated three-point command ----------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelPID_SVA, TNodRess_PID_SVAxxx)

void TNodRessTavelPID_SVA::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelPIDSVA, TavelPointIcon(kClassIdTavelPIDSVA, false),
                   kTextTavelPointPIDSVA);
}

void TNodRessTavelPID_SVA::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  // An empty reply keeps the last known state of the output.
  if (reply.empty()) return;
  opening_ = (static_cast<uint8_t>(reply[0]) & 0x01) != 0;
  // Each half of the echo arrives in its own call, this one for opening and DecodeSecond for
  // closing. Both store the pair, so the half not being decoded keeps its last value.
  StoreOutputs(closing_, opening_);
}

void TNodRessTavelPID_SVA::DecodeSecond(std::string_view reply) {
  if (reply.empty()) return;
  closing_ = (static_cast<uint8_t>(reply[0]) & 0x01) != 0;
  StoreOutputs(closing_, opening_);
}

void TNodRessTavelPID_SVA::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  int32_t movement = 0;
  // A command is taken here and not in EncodeSecond, so EncodeRecord must run first: both halves
  // then describe the same movement held in record_.
  if (TakeCommand(movement)) {
    record_.Move(movement);
    // The stored movement is 16 bits wide while the record gets the full value: -200000 is stored
    // as -32768.
    StoreMovement(static_cast<int16_t>(std::clamp<int32_t>(movement, -32768, 32767)));
  }
  record_.Encode(Running(), false, request);
}

void TNodRessTavelPID_SVA::EncodeSecond(char* request) {
  record_.Encode(Running(), true, request);
}

// ---- Regulated analog output ----------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTavelAVA, TNodRessXXX_AV)

void TNodRessTavelAVA::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelAVA, TavelPointIcon(kClassIdTavelAVA, false),
                   kTextTavelPointAVA);
}

const TPropTable<TNodRessTavelAVA>& TNodRessTavelAVA::Props() {
  using T = TNodRessTavelAVA;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Small({kTavelAVAPropConvert, kVSmall, kPropFlagsStored, 0}, &T::convert_, 0, 1)
          .Named("Convert"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTavelAVA::PropertyName(int32_t index) const {
  // The point's own table answers first; an index it doesn't know goes to the base, as in
  // GetProperty and SetProperty.
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessXXX_AV::PropertyName(index);
}

bool TNodRessTavelAVA::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessXXX_AV::GetProperty(index, rec);
}

bool TNodRessTavelAVA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessXXX_AV::SetProperty(index, rec);
}

void TNodRessTavelAVA::Action(int action) {
  TNodRessXXX_AV::Action(action);
  if (action != kActCreate) return;
  NodSetPinState(this, kPidPropOutput, true, true, 6);
  Props().Declare(*this);
  SetBoolean(false);
  // Marks the safety value as not yet sent, so the first request after creation carries it.
  safety_sent_ = kSafetyNotSent;
}

void TNodRessTavelAVA::DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) {
  (void)module;
  if (reply.empty()) return;
  // The module reports the signal it drives; the fault comes from comparing that with the signal
  // chosen in Convert.
  SetFault(TavelAnalogOutputFault(static_cast<uint8_t>(reply[0]), static_cast<uint8_t>(convert_)));
}

void TNodRessTavelAVA::EncodeRecord(char* request, const TNodRessTAVELIO& module) {
  (void)module;
  // The pending state must be read before safety_sent_ is overwritten, or a changed safety value
  // would look sent and never go out.
  const bool safety = SafetyPending();
  safety_sent_ = DefAO();
  const uint8_t convert = static_cast<uint8_t>(convert_);
  // A pending safety value takes the place of the regulated output for this one request. With
  // Convert at 1, 40 % gives 8000 and 100 % gives 20000.
  const int32_t scaled = TavelRegulatedOutputScale(convert, safety ? double(DefAO()) : Output());
  TavelAnalogOutputEncode(convert, Manual() != kPidAutomatic, safety, scaled, request);
}
