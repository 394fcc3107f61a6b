/*
 * Runs the sending side of an ESPA session as a state machine with two inputs: ticks, which send
 * and watch the deadline, and received pieces, which set the state the next tick acts on. A page
 * goes from Ready, which fetches it and sends the call-up, through WaitCallUp, SendBlock and
 * WaitBlock to End, whose EOT offers the line to the paging system before Ready asks for the next
 * page. block_ keeps the page across repeats, and an empty block_ means that a new one is to be
 * fetched. reply_ tells End whether to send an ACK or the EOT.
 */
#include "alarms/paging/espa_driver.h"

#include "alarms/paging/pager_feed.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/encodings.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"

// ---------------------------------------------------------------------------
// TSocketESPA

void TSocketESPA::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(512, 256);
      state_ = kEspaOpened;
      reply_ = false;
      tries_ = 0;
      deadline_ = 0;
      block_.clear();
      reader_.Clear();
      return;
    case kTeleClosing:
      out_.reset();
      return;
    case kTeleTick:
      Tick();
      return;
  }
}

// Null when the session has no action or its action is no pager feed; Ready then closes the
// session when it needs a page.
TPagerFeed* TSocketESPA::Feed() const { return dynamic_cast<TPagerFeed*>(TeleAction()); }

void TSocketESPA::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 255));
}

void TSocketESPA::FailAction(uint8_t code) {
  TATAction* action = TeleAction();
  if (action == nullptr) return;
  action->SetMark(kMarkLog, kMarkFailed);
  action->Fail(code, {});
}

void TSocketESPA::Tick() {
  if (!out_) {
    Close(kComErrorMemory);
    return;
  }
  switch (state_) {
    case kEspaOpened:
      state_ = kEspaReady;
      return;
    case kEspaReady:
      Ready();
      return;
    case kEspaWaitCallUp:
    case kEspaWaitBlock:
    case kEspaAnswered:
      if (UptimeSecs() >= deadline_) TimedOut();
      return;
    case kEspaWaitSystem:
      // Silence is no error here: the paging system had nothing to send, so the line is taken back
      // when the offer runs out.
      if (UptimeSecs() >= deadline_) state_ = kEspaReady;
      return;
    case kEspaEnd:
      EndStep();
      return;
    case kEspaSendBlock:
      SendBytes(EspaFrame(block_), block_);
      state_ = kEspaWaitBlock;
      deadline_ = UptimeSecs() + kEspaAnswerSecs;
      return;
    case kEspaDone:
      Close(kComEnd);
      return;
    default:
      return;
  }
}

void TSocketESPA::Ready() {
  TPagerFeed* feed = Feed();
  // A block still held belongs to a page under way. Only its call-up is repeated, and the feed is
  // not asked again, so a retry cannot swap the page for another.
  if (block_.empty()) {
    TPagerMessage& message = message_;
    if (feed == nullptr || !feed->NextMessage(message)) {
      Close(kComEnd);
      return;
    }
    const TEspaCodes codes = feed->EspaCodes();
    block_ = EspaBlockText({message.address, message.text, std::to_string(codes.beep),
                            std::to_string(codes.call), std::to_string(codes.count),
                            std::to_string(codes.priority)});
  }
  SendBytes(EspaCallUp(), "1<ENQ>2<ENQ>");
  state_ = kEspaWaitCallUp;
  deadline_ = UptimeSecs() + kEspaAnswerSecs;
  if (TATAction* action = TeleAction()) action->SetMark(kMarkLog, kMarkInProgress);
}

void TSocketESPA::EndStep() {
  if (reply_) {
    // The paging system has the line: it is answered, and heard again.
    TraceLine(kTraceTx, "<Ack>");
    SendBytes(std::string(1, espa::kACK), {});
    state_ = kEspaAnswered;
    deadline_ = UptimeSecs() + kEspaAnswerSecs;
    return;
  }
  // The page is over (delivered or given up): its block is not sent again.
  block_.clear();
  SendBytes(std::string(1, espa::kEOT), "<Eot>");
  state_ = kEspaWaitSystem;
  deadline_ = UptimeSecs() + kEspaLineOfferSecs;
}

void TSocketESPA::TimedOut() {
  ++tries_;
  if (tries_ < kEspaTriesMost) {
    // An unanswered block is sent again without a new call-up; from the other states the next step
    // starts at Ready.
    state_ = state_ == kEspaWaitBlock ? kEspaSendBlock : kEspaReady;
    return;
  }
  // The paging system is silent: the session is ended properly and the
  // page, when it was still under way, fails as too late.
  tries_ = 0;
  reply_ = false;
  // Read before state_ changes. In kEspaAnswered the page may already be delivered, so that
  // silence fails the action only when it has not reached kActionTransmitted.
  const bool paging = state_ != kEspaAnswered;
  // Going to End with reply_ cleared makes the next tick send the EOT and drop the block, instead
  // of leaving the line in the middle of an exchange.
  state_ = kEspaEnd;
  TATAction* action = TeleAction();
  if (paging || (action != nullptr && action->State() < kActionTransmitted))
    FailAction(uint8_t(kComTimeOut));
}

void TSocketESPA::SendBytes(const std::string& bytes, std::string_view trace) {
  if (!out_) return;
  // Every step goes into an emptied buffer: what the channel had not taken
  // of an earlier step is not sent in front of it.
  out_->Clear();
  out_->AppendStr(bytes);
  TraceLine(kTraceTx, trace);
  SendOutput();
}

void TSocketESPA::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

TComResult TSocketESPA::Receive(TBuffer& buffer) {
  if (buffer.Count() == 0) return kComNo;
  const std::string_view bytes = buffer.View();
  if (Instance() != nullptr && Instance()->TraceRecording(Connexion()))
    TraceLine(kTraceEvent, "Mess:" + BytesToHexText(bytes.substr(0, 255), false));
  reader_.Append(bytes);
  buffer.Clear();
  // Every chunk that comes while an answer is awaited moves the deadline on, so an answer arriving
  // in parts gets time to complete.
  if (state_ == kEspaWaitCallUp || state_ == kEspaWaitBlock) deadline_ += kEspaChunkSecs;
  bool any = false;
  // Piece may close the session, and the pieces behind it are then not handled.
  for (TEspaPiece piece = reader_.Next(); piece.kind != TEspaPieceKind::kNone && !Closed();
       piece = reader_.Next()) {
    Piece(piece);
    any = true;
  }
  return any ? kComOk : kComErrorParam;
}

void TSocketESPA::Piece(const TEspaPiece& piece) {
  const std::string& p = piece.bytes;
  TraceLine(kTraceRx, BytesToHexText(std::string_view(p).substr(0, 255), false));
  // A NAK comes alone or after one reason byte, as in "1" NAK. Any other piece shows that the
  // paging system is responding and starts the count of tries again.
  const bool nak = p.front() == espa::kNAK || (p.size() >= 2 && p[1] == espa::kNAK);
  if (!nak) tries_ = 0;
  // Ready is included because the paging system's call-up may arrive before the tick that would
  // send ours.
  if (state_ == kEspaReady || state_ == kEspaWaitSystem || state_ == kEspaAnswered) {
    SystemPiece(piece);
    return;
  }
  if (state_ != kEspaWaitCallUp && state_ != kEspaWaitBlock) return;
  if (piece.kind == TEspaPieceKind::kControl && p.front() == espa::kACK) {
    TraceLine(kTraceRx, "<Ack>");
    if (state_ == kEspaWaitBlock) {
      state_ = kEspaEnd;
      tries_ = 0;
      TATAction* action = TeleAction();
      if (TPagerFeed* feed = Feed()) feed->MessageDelivered(message_);
      if (action != nullptr) action->SetMark(kMarkLog, kMarkDone);
    } else {
      // This ACK answers the call-up only; the block itself goes out at the next tick.
      state_ = kEspaSendBlock;
    }
    return;
  }
  if (!nak) return;
  TraceLine(kTraceRx, "<Nak>");
  if (p.size() >= 2) {
    switch (p.front()) {
      case '1':
        TraceLine(kTraceRx, "Erreur de transmission");
        break;
      case '2':
        TraceLine(kTraceRx, "Busy");
        break;
      case '3':
        TraceLine(kTraceRx, "Message invalide");
        break;
      default:
        break;
    }
  }
  // Refusals and timeouts share one counter, so a mix of both also uses up the tries. At the limit
  // a refused page fails with kComErrorParam, where a silent system gives kComTimeOut.
  if (++tries_ >= kEspaTriesMost) {
    tries_ = 0;
    state_ = kEspaDone;
    FailAction(uint8_t(kComErrorParam));
    Close(kComErrorParam);
    return;
  }
  state_ = state_ == kEspaWaitBlock ? kEspaSendBlock : kEspaReady;
}

// What the paging system sends when it has the line.
void TSocketESPA::SystemPiece(const TEspaPiece& piece) {
  const std::string& p = piece.bytes;
  if (piece.kind == TEspaPieceKind::kControl && p.front() == espa::kEOT) {
    // The paging system gives the line back, and Ready goes on with the held block or asks for the
    // next page.
    reply_ = false;
    state_ = kEspaReady;
    deadline_ = UptimeSecs() + kEspaLineOfferSecs;
    return;
  }
  if (state_ != kEspaAnswered) {
    // Its call-up: "1" ENQ.
    if (piece.kind == TEspaPieceKind::kControl && p.size() == 2 && p[0] == '1' &&
        p[1] == espa::kENQ) {
      reply_ = true;
      state_ = kEspaEnd;
    }
    return;
  }
  if (piece.kind != TEspaPieceKind::kBlock) return;
  static constexpr const char* kKinds[] = {"Appel de pager", "Info de statut",
                                           "Demande de statut", "Appel sur ligne"};
  const char first = p.empty() ? 0 : p.front();
  // The first byte picks the caption: '2' gives index 1, "Info de statut", and a byte outside '1'
  // to '4' or an empty block gives "?".
  std::string line = first >= '1' && first <= '4' ? kKinds[first - '1'] : "?";
  const size_t stx = p.find(espa::kSTX);
  if (stx != std::string::npos) line += " " + p.substr(stx + 1);
  TraceLine(kTraceRx, line);
  // The block is acknowledged by way of End, after which kEspaAnswered waits for a further block
  // or the EOT.
  reply_ = true;
  state_ = kEspaEnd;
}

// ---------------------------------------------------------------------------
// TMessagerieESPA

void TMessagerieESPA::Descriptor(TProtocolDescriptor& d) {
  // Binds the protocol number to the session class, so that connections of this protocol run
  // TSocketESPA.
  SetMessagerieDescriptor("ESPA", kProtocolESPA, TSocketESPA::StaticClass(), d);
}

void RegisterEspaProtocol() { RegisterProtocolClass(TMessagerieESPA::StaticClass()); }
