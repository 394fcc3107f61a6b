/*
 * Buffers printer text per session and passes it to the channel. PrinterWrite only appends; the
 * tick, or a direct SendWaiting, hands the content on. The buffer exists from kTeleOpened on, so
 * the methods test out_ first.
 */
#include "logic/scripted/text_printer_driver.h"

#include "kernel/lib/clock.h"
#include "links/core/protocol_registry.h"

namespace {

constexpr uint32_t kSendBufferStep = 1024;

}  // namespace

void TMessagerieTextPrinter::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor(::ProtocolName(kProtocolTextPrinter), kProtocolTextPrinter,
                          TSocketTextPrinter::StaticClass(), d);
}

void TSocketTextPrinter::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(kSendBufferStep, kSendBufferStep);
      return;
    case kTeleTick:
      SendWaiting();
      return;
    case kTeleClosing:
      // Freed with the session (after the event), so a writer inside this
      // event still finds it; it takes nothing more.
      if (out_) out_->Clear();
      return;
    default:
      return;
  }
}

void TSocketTextPrinter::SendWaiting() {
  if (!out_ || out_->Count() == 0 || Closed()) return;
  if (TMessagerie* instance = Instance()) instance->Send(*out_);
}

TComResult TSocketTextPrinter::Receive(TBuffer& buffer) {
  // Emptied so that the printer's replies do not pile up in the buffer.
  buffer.Clear();
  return kComOk;
}

bool TSocketTextPrinter::PrinterReady() const {
  // With 49 bytes waiting the session is ready, with 50 it is not. PrinterWrite does not enforce
  // this limit; the writer has to ask first.
  return out_ && !Closed() && out_->Count() < kPrinterReadyBelow;
}

bool TSocketTextPrinter::LinkUp() const {
  const TCv* channel = Closed() ? nullptr : Cv();
  return out_ && channel != nullptr && !channel->Closed() && channel->PeerReachable();
}

// An empty buffer alone proves nothing, because closing clears it too; the channel must also be
// open and confirm its output.
bool TSocketTextPrinter::Delivered() const {
  const TCv* channel = Closed() ? nullptr : Cv();
  return out_ && Pending() == 0 && channel != nullptr && !channel->Closed() &&
         channel->OutputDelivered();
}

void TSocketTextPrinter::AwaitVerdict(bool on) {
  if (on) {
    MsTimerStart(verdict_timer_, kPrinterVerdictMs);
  } else {
    MsTimerStop(verdict_timer_);
  }
}

bool TSocketTextPrinter::WorkPending() const {
  // Ends by itself when the timer runs out, so a missing verdict cannot hold the channel for good.
  return verdict_timer_ != kMsTimerStopped && !MsTimerDone(verdict_timer_);
}

bool TSocketTextPrinter::PrinterWrite(std::string_view text) {
  if (!out_ || Closed()) return false;
  return out_->AppendStr(text);
}

void RegisterTextPrinterProtocol() {
  // The test makes repeated calls harmless.
  if (!ProtocolHasDriver(kProtocolTextPrinter)) {
    RegisterProtocolClass(TMessagerieTextPrinter::StaticClass());
  }
}
