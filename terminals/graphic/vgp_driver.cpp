/*
 * Runs a stop-and-wait exchange of datagrams with one terminal. The display's frames are copied
 * into a ring, and ticks take them out one at a time. Receive records what the peer acknowledged
 * and whether an answer is owed, leaving the sending to the next tick. Opening creates the ring,
 * buffer and display that the other methods work on; closing drops them.
 */
#include "terminals/graphic/vgp_driver.h"

#include <cstring>

#include "kernel/lib/clock.h"
#include "links/core/protocol_registry.h"
#include "meters/enocean/enocean_site.h"

std::string VGPHexText(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // The cap bounds the text at 764 characters: 255 pairs and 254 separators.
  const size_t n = std::min<size_t>(bytes.size(), 255);
  for (size_t i = 0; i < n; ++i) {
    if (i) text += '|';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

void TSocketVGP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      write_ = send_ = last_sent_ = 0;
      // Equal sequence_ and acknowledged_ mean nothing is in flight, so the first tick may send at
      // once.
      sequence_ = acknowledged_ = peer_sequence_ = 0;
      ack_pending_ = attempts_ = 0;
      ring_ = std::make_unique<TRing>();
      transmit_ = std::make_unique<TBuffer>(kVGPTransmitBuffer, kVGPTransmitBuffer);
      display_ = std::make_unique<TVUIDisplaySender>(
          kVUIWidth, kVUIHeight, [this](std::span<const uint8_t> f) { return QueueFrame(f); });
      break;
    case kTeleClosing:
      // The display goes before the ring its handler writes into.
      display_.reset();
      transmit_.reset();
      ring_.reset();
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

bool TSocketVGP::QueueFrame(std::span<const uint8_t> frame) {
  if (!ring_ || frame.size() < kVUIHeaderSize) return false;
  const uint16_t next = uint16_t((write_ + 1) % kVGPRingSlots);
  // The slot kept free is the one before send_, which after a send is last_sent_, so a full ring
  // never overwrites the frame Repeat may still need.
  if (next == send_) {
    // 799 frames wait: taking one more would make the ring look empty.
    ++refused_;
    // Traced at refusals 1, 100, 200 and so on, to keep a stuck link from flooding the trace.
    if (refused_ == 1 || refused_ % 100 == 0)
      Trace(kTraceError, "## Ring full, frames refused: " + std::to_string(refused_));
    return false;
  }
  auto& slot = (*ring_)[write_];
  const size_t n = std::min(frame.size(), slot.size());
  std::memcpy(slot.data(), frame.data(), n);
  write_ = next;
  return true;
}

void TSocketVGP::Tick() {
  if (!display_ || !transmit_) {
    Close(kComErrorMedia);
    return;
  }
  // SendAcknowledgement sets attempts_ to the limit, so its unanswered number does not hold up the
  // ring here.
  const bool waiting = sequence_ != acknowledged_ && attempts_ < kVGPAttempts;
  if (waiting) {
    if (!SecTimerDone(ack_timer_)) {
      NotifyConnexion(kCnxEventTerminal);
      return;
    }
    // Expiries 1 to 9 repeat the frame and the 10th closes: with 5 s timers, a silent terminal is
    // given up after about 50 s.
    if (++attempts_ >= kVGPAttempts) {
      Close(kComEndTenta);
      return;
    }
    Repeat();
  } else {
    transmit_->Clear();
    if (write_ != send_) {
      SendNext();
    } else {
      // Reached only with an empty ring and no frame awaited, so a sent file becomes done once its
      // last queued frame is acknowledged.
      if (display_->FileState() == kVUIFileSent) display_->SetFileState(kVUIFileDone);
      if (ack_pending_) SendAcknowledgement();
    }
  }
  if (!Closed()) NotifyConnexion(kCnxEventTerminal);
}

void TSocketVGP::Repeat() {
  uint8_t* frame = (*ring_)[last_sent_].data();
  // The number stays the same so the terminal can recognise a duplicate; byte 2 is refreshed
  // because an event frame may have arrived since.
  frame[1] = sequence_;
  frame[2] = peer_sequence_;
  transmit_->Clear();
  transmit_->AppendBytes(frame, kVUIHeaderSize + LengthOf(frame));
  Transmit("REPEAT(" + std::to_string(attempts_) + ")= ");
  SecTimerStart(ack_timer_, kVGPAckSecs);
}

void TSocketVGP::SendNext() {
  sequence_ = NextSequence();
  uint8_t* frame = (*ring_)[send_].data();
  frame[1] = sequence_;
  frame[2] = peer_sequence_;
  // The length is read low byte first: 0x2E then 0x00 gives 46.
  const uint16_t n = LengthOf(frame);
  transmit_->AppendBytes(frame, kVUIHeaderSize + n);
  last_sent_ = send_;
  send_ = uint16_t((send_ + 1) % kVGPRingSlots);
  Transmit("SEND= ");
  const bool app_header = n == 46 && frame[kVUIHeaderSize] == kVUIAppBlock;
  SecTimerStart(ack_timer_, app_header ? kVGPAppHeaderAckSecs : kVGPAckSecs);
  ack_pending_ = 0;
  attempts_ = 0;
}

void TSocketVGP::SendAcknowledgement() {
  ack_pending_ = 0;
  sequence_ = NextSequence();
  const uint8_t ack[kVUIHeaderSize] = {0, sequence_, peer_sequence_, 0, 0};
  transmit_->AppendBytes(ack, sizeof ack);
  Transmit("ACK= ");
  attempts_ = kVGPAttempts;  // nobody acknowledges an acknowledgement
}

void TSocketVGP::Transmit(std::string_view prefix) {
  if (Instance() == nullptr) return;
  if (Instance()->TraceRecording(Connexion()))
    Trace(kTraceTx, std::string(prefix) +
                        VGPHexText({transmit_->Data(), size_t(transmit_->Count())}));
  Instance()->Send(*transmit_);
  Instance()->Kick();
  transmit_->Clear();
}

TComResult TSocketVGP::Receive(TBuffer& buffer) {
  const std::span<const uint8_t> bytes(buffer.Data(), buffer.Count());
  if (bytes.size() > kVUIHeaderSize - 1 && display_) {
    if (Instance() != nullptr && Instance()->TraceRecording(Connexion()))
      Trace(kTraceRx, VGPHexText(bytes));
    acknowledged_ = bytes[2];
    if (bytes[1] != peer_sequence_) {
      peer_sequence_ = bytes[1];
      // Answering a frame without payload would make both ends acknowledge each other's
      // acknowledgements endlessly.
      if ((bytes[3] | bytes[4]) != 0) {
        ack_pending_ = 1;
        display_->Parse(bytes);
        HandRadioToSite();
      }
    }
  }
  buffer.Clear();
  return kComOk;
}

// A radio telegram the terminal heard goes to the enOcean radio network
// site that names this session's connection among its gateways; without
// such a site it is dropped.
void TSocketVGP::HandRadioToSite() {
  TEnOceanTelegram telegram;
  if (!display_->TakeRadio(telegram)) return;
  // Counted before the site lookup, so a telegram dropped for want of a site shows as heard but
  // not taken.
  ++radio_heard_;
  auto* site = NodCast<TNodRessIE_BXSNet>(FindNode(TNodRessIE_BXSNet::StaticClass()));
  if (site == nullptr) return;
  TNodRessIEEOM* device = nullptr;
  if (site->HandleTelegram(telegram, device)) ++radio_taken_;
}

void TMessagerieVGP_IP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("VGP_IP", kProtocolVGP, TSocketVGP::StaticClass(), d);
}

void RegisterVGPProtocol() { RegisterProtocolClass(TMessagerieVGP_IP::StaticClass()); }
