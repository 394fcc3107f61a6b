/*
 * Drives the paging dialogue as a state machine in which ticks send and received lines decide.
 * Tick sends the current step, sets a deadline in uptime seconds and moves to a waiting state.
 * Receive gathers bytes into lines, and Line moves the state on, so the answer to a line goes out
 * at a later tick. Failed steps back to the sending state or gives up. Messages come from the
 * session's action through TPagerFeed, and the outcome returns to it as a mark.
 */
#include "alarms/paging/tap_driver.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/text_ops.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"

namespace {

// The bound is written as i + 3 so that a line shorter than three characters ends the loop at
// once; size() - 3 would wrap around, being unsigned.
bool HasPrompt(std::string_view line) {
  for (size_t i = 0; i + 3 <= line.size(); ++i) {
    if ((line[i] == 'I' || line[i] == 'i') && (line[i + 1] == 'D' || line[i + 1] == 'd') &&
        line[i + 2] == '=')
      return true;
  }
  return false;
}

}  // namespace

// The output buffer lives from opening to closing; its absence tells Tick and SendBytes that
// nothing can be sent.
void TSocketTAP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(512, 256);
      tries_ = 0;
      deadline_ = 0;
      reader_.Clear();
      // Without a recipient to serve the call is abandoned at its first tick.
      state_ = Feed() != nullptr ? kTapLine : kTapAbandon;
      return;
    case kTeleClosing:
      out_.reset();
      password_.clear();
      return;
    case kTeleTick:
      Tick();
      return;
  }
}

TPagerFeed* TSocketTAP::Feed() const { return dynamic_cast<TPagerFeed*>(TeleAction()); }

void TSocketTAP::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 255));
}

void TSocketTAP::SetMark(uint8_t mark) {
  if (TATAction* action = TeleAction()) action->SetMark(kMarkLog, mark);
}

void TSocketTAP::Tick() {
  if (!out_) {
    Close(kComErrorMemory);
    return;
  }
  TATAction* action = TeleAction();
  // Abandoning goes on without an action, since SetMark checks for one itself; the other states
  // dereference it or have nobody to serve.
  if (action == nullptr && state_ != kTapAbandon) return;
  const int32_t now = UptimeSecs();
  switch (state_) {
    case kTapLine:
      if (action->Mark(kMarkLog) == kMarkNone) return;
      if (TPagerFeed* feed = Feed()) {
        const TTapLogon logon = feed->TapLogon();
        seven_bits_ = !logon.eight_bits;
        password_ = logon.password.substr(0, kTapPasswordMost);
      }
      // The line's raw trace masks it as the link's own password.
      if (TCv* cv = Cv(); cv != nullptr && !password_.empty()) cv->SetRecordPassword(password_);
      state_ = kTapWake;
      return;
    case kTapWake:
      SendBytes(std::string(1, tap::kCR), "<CR>");
      state_ = kTapWaitPrompt;
      deadline_ = now + kTapPromptSecs;
      return;
    case kTapLogon:
      SendBytes(TapLogon(password_), "<ESC><PG1>" + std::string(kTraceMask) + "<CR>");
      state_ = kTapWaitGoAhead;
      deadline_ = now + kTapAnswerSecs;
      return;
    case kTapNext: {
      // The deadline stays as the last send left it. With a block sent at second 100 and
      // acknowledged at 103, an empty feed is asked again until 112, and then the log-off goes
      // out.
      tries_ = 0;
      TPagerFeed* feed = Feed();
      if (feed != nullptr && feed->NextMessage(message_)) {
        state_ = kTapSendBlock;
        SetMark(kMarkInProgress);
        return;
      }
      // Nothing left: the call stays up until the deadline of the log-on or
      // the last block, for an event that comes meanwhile.
      if (now < deadline_) return;
      SendBytes(std::string{tap::kEOT, tap::kCR}, "<EOT><CR>");
      state_ = kTapLoggedOff;
      return;
    }
    case kTapSendBlock: {
      const std::string block = TapBlock(message_.address, message_.text);
      SendBytes(block, block.substr(0, block.size() - 1));
      state_ = kTapWaitBlock;
      deadline_ = now + kTapAnswerSecs;
      return;
    }
    case kTapLoggedOff:
      SetMark(kMarkDone);
      Close(kComOk);
      return;
    case kTapAbandon:
      SetMark(kMarkFailed);
      Close(kComEnd);
      return;
    case kTapWaitPrompt:
    case kTapWaitGoAhead:
    case kTapWaitBlock:
      if (now < deadline_) return;
      TraceLine(kTraceError, "## Error Time Out");
      Failed();
      return;
    default:
      return;
  }
}

void TSocketTAP::Failed() {
  // A step that succeeds before the log-on is complete does not reset the count: two unanswered
  // wake-ups and one refused log-on already make three.
  if (++tries_ >= kTapTriesMost) {
    tries_ = 0;
    state_ = kTapAbandon;
    return;
  }
  switch (state_) {
    case kTapWaitPrompt:
      state_ = kTapWake;
      break;
    case kTapWaitGoAhead:
      state_ = kTapLogon;
      break;
    // The message is still held in message_, so the same block is built again with a fresh
    // deadline.
    case kTapWaitBlock:
      state_ = kTapSendBlock;
      break;
    default:
      break;
  }
}

void TSocketTAP::SendBytes(std::string bytes, std::string_view trace) {
  if (!out_) return;
  // Parity goes on last, after the block's checksum is made: CR, 0x0D with three bits set, leaves
  // as 0x8D.
  if (seven_bits_) TapEvenParity(bytes);
  out_->Clear();
  out_->AppendStr(bytes);
  TraceLine(kTraceTx, trace);
  SendOutput();
}

void TSocketTAP::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

TComResult TSocketTAP::Receive(TBuffer& buffer) {
  if (buffer.Count() == 0) return kComOk;
  std::string bytes(buffer.View());
  buffer.Clear();
  // Parity must go before the reader sees the bytes, or a CR arriving as 0x8D would not end a
  // line.
  if (seven_bits_) TapStripParity(bytes);
  reader_.Append(bytes);
  std::string line;
  bool any = false;
  while (!Closed() && reader_.Next(line)) {
    Line(line);
    any = true;
  }
  // A service may show its prompt without a line end.
  if (!Closed() && state_ == kTapWaitPrompt && HasPrompt(reader_.Partial())) {
    // A prompt left in the reader would stand before the go-ahead, whose line must start with ESC.
    reader_.Clear();
    TraceLine(kTraceRx, "ID=");
    state_ = kTapLogon;
    any = true;
  }
  return any ? kComOk : kComWait;
}

void TSocketTAP::Line(const std::string& line) {
  TraceLine(kTraceRx, BytesToHexText(std::string_view(line).substr(0, 255), false));
  if (state_ == kTapWaitPrompt) {
    if (HasPrompt(line)) state_ = kTapLogon;
    return;
  }
  // A CR that follows an already accepted prompt gives an empty line, dropped here before front()
  // is called.
  if ((state_ != kTapWaitGoAhead && state_ != kTapWaitBlock) || line.empty()) return;
  switch (line.front()) {
    case tap::kACK:
      TraceLine(kTraceRx, "<ACK>");
      // An ACK before the go-ahead changes nothing, and the log-on's deadline keeps running.
      if (state_ == kTapWaitBlock) {
        if (TPagerFeed* feed = Feed()) feed->MessageDelivered(message_);
        state_ = kTapNext;
      }
      return;
    case tap::kNAK:
    case tap::kRS:
      TraceLine(kTraceRx, "<NACK>");
      Failed();
      return;
    case tap::kESC:
      if (state_ == kTapWaitGoAhead && line.find("[p") != std::string::npos) {
        TraceLine(kTraceRx, "<ESC>[p<CR>");
        state_ = kTapNext;
      } else if (line.size() >= 2 && line[1] == tap::kEOT) {
        TraceLine(kTraceRx, "Deconnexion du Serveur");
        state_ = kTapAbandon;
      }
      return;
    default:
      return;
  }
}

void TMessagerieTAP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("TAP", kProtocolTAP, TSocketTAP::StaticClass(), d);
}

void RegisterTapProtocol() { RegisterProtocolClass(TMessagerieTAP::StaticClass()); }
