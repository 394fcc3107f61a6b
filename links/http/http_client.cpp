/*
 * Runs HTTP exchanges as a state machine moved by ticks and by arriving bytes. A tick does the
 * work of the current Step: compose calls the handler for header and body, send passes both to the
 * instance, wait watches the deadline or closes a finished session. Receive feeds the reader,
 * which fills the shared exchange record, and its verdict moves Phase on until Finish hands the
 * answer over. Handlers run inside SetStage and may close the session there, which frees the
 * buffers, so Closed() is tested again before work goes on.
 */
#include "links/http/http_client.h"

#include <algorithm>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"

namespace {

// The first 255 characters of a buffer, with the value of every
// Authorization line masked: credentials never reach a trace.
std::string TraceText(const TBuffer* buffer) {
  if (buffer == nullptr) return {};
  // Works on a copy, so the masking never touches the bytes to be sent.
  std::string text(buffer->View().substr(0, std::min<uint32_t>(buffer->Count(), kTraceDataHead)));
  size_t at = 0;
  // Offsets found in the upper-cased text are used in the original, which needs both to have the
  // same length. The name is 14 characters long; the search resumes behind it, or it would find
  // the same line for ever.
  while ((at = StrUpper(text).find("AUTHORIZATION:", at)) != std::string::npos) {
    const size_t from = at + 14;
    // A value cut off by the length limit has no CR left and is masked to the end of the text.
    size_t end = text.find('\r', from);
    if (end == std::string::npos) end = text.size();
    text.replace(from, end - from, " " + std::string(kTraceMask));
    at = from;
  }
  return text;
}

bool IsHeadRequest(const TBuffer& header) { return header.View().substr(0, 5) == "HEAD "; }

bool IsSuccess(int32_t status) { return status >= 200 && status <= 299; }

// The answer's "Connection: Keep-Alive" line.
bool SaysKeepAlive(const TBuffer* header) {
  if (header == nullptr) return false;
  const std::string text = StrLower(header->View());
  // The leading line feed ties the name to the start of a line, so "Proxy-Connection:" does not
  // match.
  for (size_t at = text.find("\nconnection:"); at != std::string::npos;
       at = text.find("\nconnection:", at + 1)) {
    // Without a further line feed end is npos, and substr takes the rest of the text.
    const size_t end = text.find('\n', at + 1);
    if (text.substr(at, end - at).find("keep-alive") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// THttpExchange

void THttpExchange::Open() {
  Step = kHttpStepCompose;
  Stage = 0;
  RequestHeader = std::make_unique<TBuffer>(kHttpRequestHeaderSize, kHttpRequestHeaderSize);
  RequestBody = std::make_unique<TBuffer>(kHttpRequestBodySize, kHttpRequestBodySize);
  AnswerHeader.reset();
  AnswerBody.reset();
  HttpStatus = 0;
  AnswerLength = 0;
  ReceivedLength = 0;
  Phase = kHttpPhaseNotSent;
  KeepAlive = false;
  Again = false;
}

// The step, phase and status fields stay as they were; code that runs after a handler must expect
// null buffers.
void THttpExchange::Free() {
  RequestHeader.reset();
  RequestBody.reset();
  AnswerHeader.reset();
  AnswerBody.reset();
}

// ---------------------------------------------------------------------------
// TSocketHTTPCustomer

void TSocketHTTPCustomer::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      exchange_.Open();
      // The method is not known before the handler has written its request line; Compose resets
      // the reader again with it.
      reader_.Reset(false);
      deadline_ = 0;
      body_mark_ = 0;
      EventRecord().Http = &exchange_;
      return;
    case kTeleTick:
      if (!exchange_.RequestHeader || !exchange_.RequestBody) {
        Close(kComErrorMemory);
        return;
      }
      Tick();
      return;
    case kTeleClosing:
      // Withdrawn before the buffers go, so that no handler reaches them through the event record.
      EventRecord().Http = nullptr;
      exchange_.Free();
      return;
    default:
      return;
  }
}

// The handler has run when this returns: it may have filled the request, set Again or closed the
// session.
void TSocketHTTPCustomer::SetStage(uint8_t stage) {
  exchange_.Stage = stage;
  NotifyConnexion(kCnxEventTerminal);
}

void TSocketHTTPCustomer::Tick() {
  // A handler that closes the session from inside a stage ends the tick.
  if (in_tick_ || Closed()) return;
  // Receive ends in a tick too; the flag keeps that one from starting a second step inside the one
  // at work.
  in_tick_ = true;
  switch (exchange_.Step) {
    case kHttpStepCompose:
      Compose();
      break;
    case kHttpStepSend:
      SendStep();
      break;
    case kHttpStepWait:
      WaitStep();
      break;
    default:
      Close(kComEnd);
      break;
  }
  in_tick_ = false;
}

void TSocketHTTPCustomer::Compose() {
  // On a kept connection the header may still hold the previous request.
  exchange_.RequestHeader->Clear();
  SetStage(kHttpStageRequestHeader);
  if (Closed()) return;
  auto* cnx = NodCast<TNodConnexionTCP>(Connexion());
  // An empty header means that no handler wrote a request; without a TCP connection there is no
  // address for Host.
  if (exchange_.RequestHeader->Count() == 0 || cnx == nullptr) {
    Close(kComErrorParam);
    return;
  }
  // HTTP/1.1 names the port in Host when it is not the scheme's default.
  std::string host = "Host: " + cnx->ChildText(kCnxPropDestIP);
  const int32_t port = cnx->DestPort();
  if (port != 80 && port > 0) host += ":" + IntToText(port);
  exchange_.RequestHeader->AppendStr(host + "\r\n");
  SetStage(kHttpStageRequestBody);
  if (Closed() || !exchange_.RequestHeader || !exchange_.RequestBody) return;
  // The body's size is known only after stage 2, so this line and the blank line wait until now. A
  // body of "a=1" gives "Content-Length: 3".
  if (exchange_.RequestBody->Count() != 0) {
    exchange_.RequestHeader->AppendStr("Content-Length: " +
                                       IntToText(int32_t(exchange_.RequestBody->Count())) + "\r\n");
  }
  exchange_.RequestHeader->AppendCrLf();
  if (NetTraceOn()) {
    Trace(kTraceTx, TraceText(exchange_.RequestHeader.get()));
    if (exchange_.RequestBody->Count() != 0) Trace(kTraceTx, TraceText(exchange_.RequestBody.get()));
  }
  // The answer to HEAD may announce a length and yet has no body; the reader can't see that from
  // the answer.
  reader_.Reset(IsHeadRequest(*exchange_.RequestHeader));
  exchange_.Step = kHttpStepSend;
}

void TSocketHTTPCustomer::SendStep() {
  TMessagerie* instance = Instance();
  if (instance == nullptr) {
    Close(kComErrorMemory);
    return;
  }
  TComResult r = instance->Send(*exchange_.RequestHeader);
  // The body is offered only once the header has been accepted. On kComWait the step stays, and
  // the next tick makes both calls again.
  if (r == kComOk && !Closed()) r = instance->Send(*exchange_.RequestBody);
  if (Closed()) return;
  if (r == kComWait) return;  // the channel is full: the rest on a later tick
  if (r != kComOk) {
    Close(r);
    return;
  }
  // From here on Receive feeds the reader; bytes that came earlier were dropped.
  exchange_.Phase = kHttpPhaseHeader;
  deadline_ = UptimeSecs() + kHttpClientWaitSecs;
  exchange_.Step = kHttpStepWait;
}

void TSocketHTTPCustomer::WaitStep() {
  const int32_t now = UptimeSecs();
  switch (exchange_.Phase) {
    case kHttpPhaseHeader:
      // Sent at second 1000, the request times out at 1121, the first second past the deadline.
      if (now > deadline_) Close(kComTimeOut);
      return;
    case kHttpPhaseBody: {
      const uint32_t have = exchange_.AnswerBody ? exchange_.AnswerBody->Count() : 0;
      // Any change in the body's size starts a new wait, so a slow but steady answer may take
      // longer than kHttpClientWaitSecs in all.
      if (have != body_mark_) {
        body_mark_ = have;
        deadline_ = now + kHttpClientWaitSecs;
      }
      if (now > deadline_) Close(kComTimeOut);
      return;
    }
    default:
      // Reached on the tick after Finish when no further request was asked for: 204 closes with
      // kComEnd, 404 with kComRefused.
      Close(IsSuccess(exchange_.HttpStatus) ? kComEnd : kComRefused);
      return;
  }
}

// Stage 3 is for a served answer's body; a refused one is read whole, in
// the same way, and handed over only at stage 4.
void TSocketHTTPCustomer::ReportGrowth() {
  if (IsSuccess(exchange_.HttpStatus)) SetStage(kHttpStageReceiving);
}

void TSocketHTTPCustomer::Finish() {
  // Set before the handler runs: Close completes a body only in kHttpPhaseBody, so a handler that
  // closes at stage 4 can't bring about a second Finish.
  exchange_.Phase = kHttpPhaseDone;
  if (NetTraceOn()) {
    Trace(kTraceRx, TraceText(exchange_.AnswerHeader.get()));
    if (exchange_.AnswerBody && exchange_.AnswerBody->Count() != 0)
      Trace(kTraceRx, TraceText(exchange_.AnswerBody.get()));
  }
  // Another request may follow on this connection only when the server
  // said it keeps it and the answer's end was not the connection's.
  exchange_.KeepAlive = SaysKeepAlive(exchange_.AnswerHeader.get()) &&
                        reader_.Framing() != THttpFraming::kClose;
  // Only an Again set during stage 4 counts.
  exchange_.Again = false;
  SetStage(kHttpStageAnswer);
  // The handler must have copied what it needs by now. Its closing may have freed the buffers,
  // hence the tests.
  if (exchange_.AnswerHeader) exchange_.AnswerHeader->Clear();
  if (exchange_.AnswerBody) exchange_.AnswerBody->Clear();
  if (Closed() || !exchange_.Again || !exchange_.KeepAlive) return;
  // The next request, composed on the next tick of this session.
  exchange_.Step = kHttpStepCompose;
  exchange_.Stage = 0;
  exchange_.HttpStatus = 0;
  exchange_.AnswerLength = 0;
  exchange_.ReceivedLength = 0;
  exchange_.Phase = kHttpPhaseNotSent;
  exchange_.KeepAlive = false;
  exchange_.Again = false;
  reader_.Reset(false);
  deadline_ = 0;
  body_mark_ = 0;
}

TComResult TSocketHTTPCustomer::Receive(TBuffer& buffer) {
  // Kept from before the verdict: an answer that arrives whole in one piece still has the header
  // phase here and goes to stage 4 without a stage 3.
  const uint8_t phase = exchange_.Phase;
  if (phase != kHttpPhaseHeader && phase != kHttpPhaseBody) {
    // Nothing is awaited before sending or after the end, so such bytes are dropped without an
    // error.
    if (NetTraceOn()) Trace(kTraceRx, TraceText(&buffer));
    buffer.Clear();
    return kComOk;
  }
  const THttpFeed r = reader_.Feed(exchange_, buffer.View());
  buffer.Clear();
  switch (r) {
    case THttpFeed::kFailed:
      Close(reader_.Error());
      // Only a memory failure is passed up, as kComErrorMedia; for the others closing the session
      // is enough.
      return reader_.Error() == kComErrorMemory ? kComErrorMedia : kComOk;
    case THttpFeed::kHeader:
      exchange_.Phase = kHttpPhaseBody;
      body_mark_ = 0;
      deadline_ = UptimeSecs() + kHttpClientWaitSecs;
      ReportGrowth();
      break;
    case THttpFeed::kMore:
      if (phase == kHttpPhaseBody) ReportGrowth();
      break;
    case THttpFeed::kDone:
      if (phase == kHttpPhaseBody) ReportGrowth();
      if (!Closed()) Finish();
      break;
  }
  // Closes the finished session or composes the next request without waiting for the timer's tick.
  if (!Closed()) Tick();
  return kComOk;
}

void TSocketHTTPCustomer::Close(TComResult reason) {
  // Only a body framed by the close can be completed by it. One with a length or chunks keeps the
  // caller's reason, and its handler gets no stage 4.
  if (!Closed() && exchange_.Phase == kHttpPhaseBody &&
      reader_.Framing() == THttpFraming::kClose) {
    // The server ended the body by closing: the answer is whole.
    if (reader_.End(exchange_) == THttpFeed::kDone) {
      Finish();
      reason = IsSuccess(exchange_.HttpStatus) ? kComEnd : kComRefused;
    }
  }
  TSocketMono::Close(reason);
}

// ---------------------------------------------------------------------------
// TMessagerieHTTPCustomer

void TMessagerieHTTPCustomer::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("HTTP Customer", kProtocolHTTPCustomer,
                          TSocketHTTPCustomer::StaticClass(), d);
}

TComResult TMessagerieHTTPCustomer::Receive(TBuffer& buffer) {
  TSocketHTTPCustomer* s = nullptr;
  // Closed sockets and those of another class are passed over; the first open HTTP session gets
  // the bytes.
  for (TNetSocket* n = FirstSocket(); n != nullptr && s == nullptr; n = n->NextSocket())
    if (!n->Closed()) s = dynamic_cast<TSocketHTTPCustomer*>(n);
  if (s == nullptr) return kComErrorParam;
  if (buffer.Count() == 0) return kComWait;
  return s->Receive(buffer);
}

void RegisterHttpClientDriver() { RegisterProtocolClass(TMessagerieHTTPCustomer::StaticClass()); }
