/*
 * Runs one EMI/UCP submission as a state machine that link ticks push forward and a received
 * result ends. Event with kTeleOpened must come first, since it creates out_ and Tick closes the
 * connection without it. From kUcpNext on, message_ holds the fed message, so a repeat sends the
 * same text and the delivery report names the same message. Answer only picks the final state; the
 * mark and the close follow on the next tick.
 */
#include "alarms/paging/ucp_driver.h"

#include "kernel/lib/clock.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"

void TSocketEMI_UCP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(512, 256);
      tries_ = 0;
      deadline_ = 0;
      error_.clear();
      reader_.Clear();
      // A session whose action is no pager feed still opens; its first tick then marks the failure
      // and closes.
      state_ = Feed() != nullptr ? kUcpLine : kUcpAbandon;
      return;
    case kTeleClosing:
      out_.reset();
      return;
    case kTeleTick:
      Tick();
      return;
  }
}

TPagerFeed* TSocketEMI_UCP::Feed() const { return dynamic_cast<TPagerFeed*>(TeleAction()); }

void TSocketEMI_UCP::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 255));
}

void TSocketEMI_UCP::SetMark(uint8_t mark) {
  if (TATAction* action = TeleAction()) action->SetMark(kMarkLog, mark);
}

void TSocketEMI_UCP::Abandon(std::string error) {
  error_ = error.substr(0, 31);
  TraceLine(kTraceEvent, error_);
  state_ = kUcpAbandon;
}

void TSocketEMI_UCP::Tick() {
  TATAction* action = TeleAction();
  // kUcpAbandon may run without an action: it reads none itself, and SetMark checks for one.
  if (!out_ || (action == nullptr && state_ != kUcpAbandon)) {
    Close(kComErrorMemory);
    return;
  }
  switch (state_) {
    case kUcpLine:
      if (action->Mark(kMarkLog) != kMarkNone) state_ = kUcpNext;
      return;
    case kUcpNext: {
      // The state is kept, so the next tick looks again.
      if (out_->Count() != 0) return;  // the channel has not taken the last bytes yet
      TPagerFeed* feed = Feed();
      if (feed == nullptr || !feed->NextMessage(message_)) {
        state_ = kUcpDone;
        return;
      }
      state_ = kUcpSubmit;
      SetMark(kMarkInProgress);
      tries_ = 0;
      return;
    }
    case kUcpSubmit: {
      // Counts 1, 2 and 3 send a frame; the fourth entry makes it 4 and abandons.
      if (++tries_ > kUcpTriesMost) {
        error_ = "End-Tenta";
        state_ = kUcpAbandon;
        return;
      }
      TPagerFeed* feed = Feed();
      const std::string frame = UcpSubmission(
          UcpData(message_.address, feed != nullptr ? feed->UcpOriginator() : "", message_.text));
      out_->Clear();
      out_->AppendStr(frame);
      TraceLine(kTraceTx, frame.substr(1, frame.size() - 2));
      SendOutput();
      deadline_ = UptimeSecs() + kUcpAnswerSecs;
      state_ = kUcpWait;
      return;
    }
    case kUcpWait:
      if (UptimeSecs() < deadline_) return;
      TraceLine(kTraceError, "## Error Time-Out");
      state_ = kUcpSubmit;
      return;
    case kUcpDone:
      SetMark(kMarkDone);
      Close(kComOk);
      return;
    case kUcpAbandon:
      TraceLine(kTraceError, "## Error " + error_);
      SetMark(kMarkFailed);
      Close(kComEnd);
      return;
    default:
      return;
  }
}

// OutputRoom calls this too, so bytes still waiting in out_ go once the channel has room.
void TSocketEMI_UCP::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

TComResult TSocketEMI_UCP::Receive(TBuffer& buffer) {
  reader_.Append(buffer.View());
  buffer.Clear();
  // The reader's count runs on through the session, so only a change during this call means a bad
  // frame; several bad ones give one trace line.
  const uint32_t dropped = reader_.Dropped();
  std::string text;
  bool any = false;
  while (!Closed() && reader_.Next(text)) {
    Answer(text);
    any = true;
  }
  if (reader_.Dropped() != dropped) TraceLine(kTraceError, "## Error CheckSum");
  return any ? kComOk : kComWait;
}

void TSocketEMI_UCP::Answer(const std::string& text) {
  TraceLine(kTraceRx, text);
  // A result outside the wait is traced but changes nothing.
  if (state_ != kUcpWait) return;
  const TUcpResult result = UcpReadResult(text);
  switch (result.verdict) {
    case TUcpVerdict::kNone:
      // Not a result: the wait goes on with its deadline unchanged.
      return;
    case TUcpVerdict::kAck:
      TraceLine(kTraceEvent, "Rx=Ack");
      if (TPagerFeed* feed = Feed()) feed->MessageDelivered(message_);
      state_ = kUcpDone;
      return;
    case TUcpVerdict::kNak:
      Abandon("Rx=Nak");
      return;
    case TUcpVerdict::kOther:
      // A result with an empty field 5 has code 0 and shows as empty quotes.
      Abandon(std::string("Rx=?? \"") + (result.code != 0 ? std::string(1, result.code) : "") + "\"");
      return;
  }
}

void TMessagerieEMI_UCP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("EMI/UCP", kProtocolUCP, TSocketEMI_UCP::StaticClass(), d);
}

void RegisterUcpProtocol() { RegisterProtocolClass(TMessagerieEMI_UCP::StaticClass()); }
