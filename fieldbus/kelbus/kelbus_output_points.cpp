/*
 * Translates between the heating points on a module's channels and the bytes of the module's
 * frames. The site passes a point; its kind is worked out first and selects both the class to cast
 * to and the method that appends or reads the bytes. Those methods work on a small frame of their
 * own, and the two templates below join it to the site's request or answer, so a point needs no
 * knowledge of its offset. In the other direction, a point that raises a change reaches its parent
 * site through the one registered service, and the site marks the matching write.
 */
#include "fieldbus/kelbus/kelbus_output_points.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_site.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"

namespace {

// The point's part of an answer as a module frame of its own (first data
// byte at 1), then the position advanced by what the point took.
template <class Decode>
void DecodeFrom(std::string_view frame, size_t end, size_t& position, Decode decode) {
  // The caller's end may exceed a truncated answer, so it is cut to the bytes received.
  end = std::min(end, frame.size());
  // substr throws when its start lies beyond the string, so an exhausted answer gives the decoder
  // an empty frame instead.
  const std::string_view data =
      position < end ? frame.substr(position, end - position) : std::string_view();
  const TFieldBusFrame part = TFieldBusFrame::FromData(data);
  int32_t at = 1;
  decode(part, at);
  // The position moves by the bytes consumed: from 10, with at left at 5, it becomes 14. The inner
  // max keeps a negative count from turning into a huge size_t; the outer one keeps a position
  // already beyond end where it is, rather than pulling it back.
  position = std::min(position + static_cast<size_t>(std::max(at - 1, 0)), std::max(end, position));
}

template <class Encode>
void EncodeTo(std::string& request, Encode encode) {
  TFieldBusFrame part;
  encode(part);
  request.append(part.Data());
}

class TKelBusOutputsService final : public TFieldBusOutputs {
 public:
  void Raise(TNodRess& point, TFieldBusRefresh what) override {
    // Points can also live outside a module; without a site as direct parent there is no write to
    // mark, and the call does nothing.
    auto* site = NodCast<TNodRessKelBusSite>(point.Parent());
    if (site == nullptr) return;
    switch (what) {
      case TFieldBusRefresh::kDigitalOutputs:
        site->RaiseWrite(kKelBusWriteDOChanged);
        return;
      case TFieldBusRefresh::kAnalogOutputs:
        site->RaiseWrite(kKelBusWriteAOChanged);
        return;
      case TFieldBusRefresh::kCommands:
        site->RaiseWrite(kKelBusWriteRegulationChanged);
        return;
    }
  }
};

// Static storage keeps the pointer handed over at registration valid while the program runs.
TKelBusOutputsService g_service;

}  // namespace

// The static_casts in the functions below rely on this answer, so a kind must be returned only for
// its own class or one derived from it. Null and ordinary inputs or outputs give kNone, which lets
// callers pass any channel.
TKelBusOutputKind KelBusOutputKind(const TNod* point) {
  if (point == nullptr) return TKelBusOutputKind::kNone;
  if (point->IsA(TNodRessKelBus_AV::StaticClass())) return TKelBusOutputKind::kAnalogValue;
  if (point->IsA(TNodRessKelBus_FP::StaticClass())) return TKelBusOutputKind::kPilotWire;
  if (point->IsA(TNodRessKelBus_SV2DO::StaticClass())) return TKelBusOutputKind::kTwoOutputs;
  if (point->IsA(TNodRessKelBus_PID_SVA::StaticClass())) return TKelBusOutputKind::kRegulation;
  return TKelBusOutputKind::kNone;
}

void KelBusEncodeOutputRead(TNod* point, std::string& request) {
  switch (KelBusOutputKind(point)) {
    case TKelBusOutputKind::kAnalogValue:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_AV*>(point)->AppendRequest(f);
      });
      return;
    case TKelBusOutputKind::kPilotWire:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_FP*>(point)->AppendRequest(f);
      });
      return;
    case TKelBusOutputKind::kTwoOutputs:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_SV2DO*>(point)->AppendRequest(f);
      });
      return;
    case TKelBusOutputKind::kRegulation:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_PID_SVA*>(point)->AppendRequest(f);
      });
      return;
    case TKelBusOutputKind::kNone:
      return;
  }
}

// An answer holding regulations needs two passes: one over the channels with movement false, then
// one after the last channel with it true. Only regulations look at the flag; another kind passed
// in the second pass would decode again from the movement bytes.
void KelBusDecodeOutputRead(TNod* point, std::string_view frame, size_t end, size_t& position,
                            bool movement) {
  switch (KelBusOutputKind(point)) {
    case TKelBusOutputKind::kAnalogValue:
      DecodeFrom(frame, end, position, [&](const TFieldBusFrame& f, int32_t& at) {
        static_cast<TNodRessKelBus_AV*>(point)->DecodeOutput(f, at);
      });
      return;
    case TKelBusOutputKind::kPilotWire:
      DecodeFrom(frame, end, position, [&](const TFieldBusFrame& f, int32_t& at) {
        static_cast<TNodRessKelBus_FP*>(point)->DecodeMode(f, at);
      });
      return;
    case TKelBusOutputKind::kTwoOutputs:
      DecodeFrom(frame, end, position, [&](const TFieldBusFrame& f, int32_t& at) {
        static_cast<TNodRessKelBus_SV2DO*>(point)->DecodeOutputs(f, at);
      });
      return;
    case TKelBusOutputKind::kRegulation:
      DecodeFrom(frame, end, position, [&](const TFieldBusFrame& f, int32_t& at) {
        // The flag is inverted because the callee's argument selects the four-byte form. In the
        // two-byte form, FF D0 reads as a movement of -48.
        static_cast<TNodRessKelBus_PID_SVA*>(point)->DecodeMovement(f, at, !movement);
      });
      return;
    case TKelBusOutputKind::kNone:
      return;
  }
}

void KelBusEncodeDigitalWrite(TNod* point, std::string& request) {
  switch (KelBusOutputKind(point)) {
    case TKelBusOutputKind::kTwoOutputs:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_SV2DO*>(point)->AppendOutputs(f, true);
      });
      return;
    case TKelBusOutputKind::kRegulation:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        // The digital form has no mask of changed valves, so this result is dropped. The
        // regulation is still encoded to hold its two bytes; without them the outputs of later
        // channels would shift.
        bool sent = false;
        static_cast<TNodRessKelBus_PID_SVA*>(point)->AppendCommand(f, true, sent);
      });
      return;
    default:
      return;
  }
}

// Each of the two kinds handled adds its own bytes; for the others the request stays untouched, so
// the caller can run through the channels in order.
void KelBusEncodeAnalogWrite(TNod* point, std::string& request) {
  switch (KelBusOutputKind(point)) {
    case TKelBusOutputKind::kAnalogValue:
      EncodeTo(request,
               [&](TFieldBusFrame& f) { static_cast<TNodRessKelBus_AV*>(point)->AppendOutput(f); });
      return;
    case TKelBusOutputKind::kPilotWire:
      EncodeTo(request,
               [&](TFieldBusFrame& f) { static_cast<TNodRessKelBus_FP*>(point)->AppendMode(f); });
      return;
    default:
      return;
  }
}

void KelBusEncodeRegulationWrite(TNod* point, std::string& request, bool& changed) {
  // Cleared first so that a point that sends no movement cannot leave the previous channel's
  // result in the caller's variable.
  changed = false;
  switch (KelBusOutputKind(point)) {
    case TKelBusOutputKind::kTwoOutputs:
      // A two-output point is written in the digital form: here it holds
      // its place with two zero bytes and never reports a change.
      EncodeTo(request, [&](TFieldBusFrame& f) {
        static_cast<TNodRessKelBus_SV2DO*>(point)->AppendOutputs(f, false);
      });
      return;
    case TKelBusOutputKind::kRegulation:
      EncodeTo(request, [&](TFieldBusFrame& f) {
        // A pending command of -35 goes out as FF DD and sets changed, from which the valve's bit
        // in the write's mask can be made.
        static_cast<TNodRessKelBus_PID_SVA*>(point)->AppendCommand(f, false, changed);
      });
      return;
    default:
      return;
  }
}

// Until this has run, a point's raised change does not reach its site through this service.
void RegisterKelBusOutputs() {
  SetFieldBusOutputs(&g_service);
}
