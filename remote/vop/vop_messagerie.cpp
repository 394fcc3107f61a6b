#include "remote/vop/vop_driver.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/protocol_registry.h"
#include "links/serial/net_com.h"

uint32_t ReadVOPMessageMax() {
  THard* hard = Hard();
  if (hard == nullptr) return kVOPMessageMaxDefault;
  const int64_t set = hard->IniReadInt(kVOPSettingsSection, kVOPMessageMaxKey, -1);
  if (set < 0) return kVOPMessageMaxDefault;
  return uint32_t(std::clamp<int64_t>(set, kVOPMessageMaxLeast, kVOPMessageMaxMost));
}

TMessagerieVOP::~TMessagerieVOP() = default;

void TMessagerieVOP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("VOP", kProtocolVOPNumber, TSocketVOP::StaticClass(), d);
}

void TMessagerieVOP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TVOPSegmenter>();
      in_ = std::make_unique<TVOPReassembler>(ReadVOPMessageMax());
      frame_.clear();
      SecTimerStart(idle_timer_, kVOPIdleFirstSecs);
      // A peer's Ping carries its log-in in clear, inside a binary frame
      // no keyword rule can find: the channel's traces show no received
      // byte, and the session traces each message with the password masked.
      if (Channel() != nullptr) Channel()->SetSecretInput(true);
      break;
    case kTeleClosing:
      out_.reset();
      in_.reset();
      frame_.clear();
      break;
    case kTeleTick:
      if (State() != kTeleRunning) return;
      if (DirectSerial() && SecTimerDone(idle_timer_)) {
        Close(kComEnd);
        return;
      }
      if (!out_ || !in_) {
        Close(kComErrorMemory);
        return;
      }
      TickSockets();
      if (!Closed()) SendStep();
      if (!Closed()) ReceiveStep();
      break;
  }
}

TComResult TMessagerieVOP::OpenSocket(TNod* connection, const TCnxRequest& record) {
  if (connection == nullptr) return kComErrorParam;
  if (FirstSocket() != nullptr) return kComBusy;
  return CreateSocket(TSocketVOP::StaticClass(), record, connection);
}

TComResult TMessagerieVOP::Receive(TBuffer& buffer) {
  if (in_) in_->Feed(buffer.View());
  buffer.Clear();
  return kComOk;
}

TSocketVOP* TMessagerieVOP::Session() const {
  TNetSocket* s = FirstSocket();
  return s != nullptr && !s->Closed() ? dynamic_cast<TSocketVOP*>(s) : nullptr;
}

void TMessagerieVOP::StartMessage(std::string message) {
  if (!out_) return;
  out_->Start(std::move(message));
  SendStep();
}

void TMessagerieVOP::SendEscape() {
  TBuffer raw;
  raw.SetStr("  \x1BW20");
  SecTimerStart(idle_timer_, kVOPIdleSecs);
  Send(raw);
  frame_.clear();
}

void TMessagerieVOP::SendStep() {
  if (frame_.empty() && Channel() != nullptr &&
      out_->NextFrame(uint32_t(std::max(Channel()->SendBufferSize(), 0)), frame_)) {
    // The session shows how far the message has gone (the whole of it
    // with its last frame).
    if (TSocketVOP* s = Session()) {
      s->TransferProgress(out_->Announced(), out_->Sending() ? out_->Done() : out_->Length());
      if (Closed()) return;
    }
  }
  if (frame_.empty()) return;
  SecTimerStart(idle_timer_, kVOPIdleSecs);
  TBuffer buffer;
  buffer.SetStr(frame_);
  const TComResult r = Send(buffer);
  if (r == kComOk) {
    frame_.clear();
  } else if (r != kComWait) {
    Close(r);
  }
}

void TMessagerieVOP::ReceiveStep() {
  const TVOPReceived r = in_->Step(Sending());
  // A segment taken, even one that ends up dropped with its message, is
  // the peer at work.
  if (r == TVOPReceived::kSegment || r == TVOPReceived::kMessage || r == TVOPReceived::kOutOfStep ||
      r == TVOPReceived::kTooBig || r == TVOPReceived::kHeaderOnly)
    SecTimerStart(idle_timer_, kVOPIdleSecs);
  if (r != TVOPReceived::kSegment && r != TVOPReceived::kMessage) return;
  // The handler may send a reply, which must not cut the message short.
  const std::string message = r == TVOPReceived::kMessage ? in_->Message() : std::string();
  TSocketVOP* s = Session();
  if (s == nullptr) return;
  s->TransferProgress(in_->ProgressAnnounced(), in_->ProgressBytes());
  if (r == TVOPReceived::kMessage && !Closed() && !s->Closed()) s->HandleMessage(message);
}

bool TMessagerieVOP::DirectSerial() const {
  return NodCast<TNodNetCom>(Net()) != nullptr;
}

void RegisterVOPProtocol() {
  RegisterProtocolClass(TMessagerieVOP::StaticClass());
}
