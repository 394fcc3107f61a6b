#include "web/server/http_driver.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"
#include "web/server/http_coding.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

// No block between answers: an idle kept-alive connection holds none.
constexpr uint32_t kResponseMinimum = 0;
constexpr uint32_t kResponseStep = 512;
constexpr uint8_t kPropFlags = kPropFlagsStored;  // saved, readable, settable
// Answers per tick on one connection (pipelined requests beyond wait).
constexpr int kAnswersPerTick = 16;
// Dictionary texts: the two property names and their page labels.
constexpr uint32_t kTextKeepAliveTimeOut = 380001;  // "KeepAliveTimeOut"
constexpr uint32_t kTextAllowedCORsOrigins = 380065;  // "AllowedCORsOrigins"
constexpr uint32_t kTextKeepAliveLabel = 380129;  // "Time-Out du Keep-Alive (s)"
constexpr uint32_t kTextCorsLabel = 380193;  // "URIs Cross-Domain autorisées"
// Answers above this size grow their block as they are copied.
constexpr uint64_t kHttpAnswerMax = 64u << 20;
// What a connection may hold unanswered: one whole request and a margin.
constexpr uint32_t kPendingMargin = 65536;
// Room left behind a decoded body for the response header to go in front.
constexpr uint32_t kHeaderRoom = 1024;

}  // namespace

int32_t HttpIdleSecsOf(TNod* connection) {
  if (connection == nullptr) return kHttpIdleDefaultSecs;
  TNod* property = connection->PropertyNode(kHttpPropKeepAliveTimeOut);
  if (property == nullptr) return kHttpIdleDefaultSecs;
  return std::clamp<int32_t>(property->AsLong(), kHttpIdleMinSecs, kHttpIdleMaxSecs);
}

int32_t HttpHeaderSecs() {
  THard* hard = Hard();
  if (hard == nullptr) return kHttpHeaderDefaultSecs;
  return std::clamp<int32_t>(hard->IniReadInt("COM", kHttpHeaderTimeOutKey, kHttpHeaderDefaultSecs),
                             kHttpHeaderMinSecs, kHttpHeaderMaxSecs);
}

std::string HttpCorsOriginsOf(TNod* connection) {
  if (connection == nullptr) return {};
  TNod* property = connection->PropertyNode(kHttpPropAllowedCORsOrigins);
  return property != nullptr ? property->AsText() : std::string();
}

// ---------------------------------------------------------------------------
// TMessagerieHTTP

void TMessagerieHTTP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("HTTP", kProtocolHTTP, TSocketHTTP::StaticClass(), d);
}

void TMessagerieHTTP::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  if (TNod* timeout = connection->DeclareProperty(kHttpPropKeepAliveTimeOut,
                                                  TNodPropLong::StaticClass(), kPropFlags,
                                                  kTextKeepAliveTimeOut)) {
    timeout->SetLong(kHttpIdleDefaultSecs);
  }
  if (TNod* origins = connection->DeclareProperty(kHttpPropAllowedCORsOrigins,
                                                  TNodPropString::StaticClass(), kPropFlags,
                                                  kTextAllowedCORsOrigins)) {
    origins->SetText(kHttpDefaultCorsOrigins);
  }
}

void TMessagerieHTTP::Options(TNodConnexion* connection, THTMLBuffer& page) {
  if (connection == nullptr) return;
  page.WritePropRowId(kTextKeepAliveLabel, kHttpPropKeepAliveTimeOut);
  page.WritePropRowId(kTextCorsLabel, kHttpPropAllowedCORsOrigins);
}

TComResult TMessagerieHTTP::Receive(TBuffer& buffer) {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (s->Closed()) continue;
    if (auto* session = dynamic_cast<TSocketHTTP*>(s)) return session->Receive(buffer);
  }
  return kComErrorParam;
}

// ---------------------------------------------------------------------------
// TSocketHTTP

void TSocketHTTP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      idle_secs_ = HttpIdleSecsOf(Connexion());
      header_secs_ = HttpHeaderSecs();
      NewRequest();
      return;
    case kTeleTick:
      Poll();
      return;
    case kTeleClosing:
      // The buffers live until the session is freed: the close may come
      // from inside a send of this session.
      state_ = kHttpStateHeader;
      return;
    default:
      return;
  }
}

void TSocketHTTP::Close(TComResult reason) {
  state_ = kHttpStateHeader;
  TSocketMono::Close(reason);
}

TComResult TSocketHTTP::Receive(TBuffer& buffer) {
  if (Closed()) return kComErrorParam;
  if (buffer.Count() == 0) return kComWait;
  // The reader exists while a request is read or answered (see NewRequest).
  if (!reader_) reader_ = std::make_unique<THttpRequestReader>();
  if (!reader_->Feed(buffer)) return kComErrorParam;
  // A peer that sends far more than one request while its answers wait.
  if (reader_->Pending() > kHttpMaxHeader + kHttpDefaultMaxBody + kPendingMargin) {
    Close(kComTooBig);
    return kComOk;
  }
  Poll();
  return kComOk;
}

void TSocketHTTP::NewRequest() {
  // Between requests a kept-alive connection holds neither reader nor
  // response: an idle browser connection costs only its link objects.
  // Bytes of a next request already received keep the reader.
  request_.reset();
  response_.reset();
  if (reader_ && reader_->Pending() == 0) reader_.reset();
  state_ = kHttpStateHeader;
  busy_ = false;
  received_mark_ = 0;
  status_ = 0;
  keep_alive_ = false;
  close_after_ = false;
  header_started_ = false;
  SecTimerStart(idle_timer_, idle_secs_);
}

bool TSocketHTTP::RequestLate() {
  if (!reader_ || reader_->Pending() == 0) return false;
  if (!header_started_) {
    header_started_ = true;
    SecTimerStart(header_timer_, header_secs_);
    return false;
  }
  // A body earns a second per kHttpBodyMinRate bytes that came: a slow
  // upload goes through, a dripped one is cut like a dripped header.
  const int32_t earned =
      reader_->HeaderDone() ? int32_t(reader_->Pending() / kHttpBodyMinRate) : 0;
  if (!SecTimerDone(header_timer_ + earned)) return false;
  Close(kComTimeOut);
  return true;
}

bool TSocketHTTP::IdleExpired() {
  const uint32_t pending = reader_ ? reader_->Pending() : 0;
  if (pending > received_mark_) {
    received_mark_ = pending;
    SecTimerStart(idle_timer_, idle_secs_);
    return false;
  }
  if (!SecTimerDone(idle_timer_)) return false;
  Close(kComTimeOut);
  return true;
}

void TSocketHTTP::Poll() {
  if (Closed()) return;
  if (busy_) return;
  for (int n = 0; n < kAnswersPerTick && !Closed(); ++n) {
    if (state_ == kHttpStateSending) {
      if (!SendStep()) return;
      continue;
    }
    if (!reader_) {
      // Nothing received since the last answer: only the idle limit runs.
      IdleExpired();
      return;
    }
    switch (reader_->Step()) {
      case THttpStep::kAgain:
        state_ = reader_->Pending() != 0 && reader_->HeaderDone() ? kHttpStateBody
                                                                  : kHttpStateHeader;
        if (!RequestLate()) IdleExpired();
        return;
      case THttpStep::kRefused:
        Refuse(reader_->Status());
        break;
      case THttpStep::kReady:
        Answer();
        break;
    }
  }
}

void TSocketHTTP::FillEndpoints(THTMLBuffer& page) {
  page.Endpoints = TEndpoints{};
  if (auto* cv = dynamic_cast<TCvIP*>(Cv())) {
    const TIPEndpointPair& pair = cv->Addresses();
    page.Endpoints.LocalAddress = pair.Local.Address;
    page.Endpoints.LocalPort = pair.Local.Port;
    page.Endpoints.RemoteAddress = pair.Remote.Address;
    page.Endpoints.RemotePort = pair.Remote.Port;
  }
}

void TSocketHTTP::Answer() {
  busy_ = true;
  received_mark_ = 0;
  const THttpRequestHead head = reader_->Head();
  request_ = std::make_unique<THTMLBuffer>();
  reader_->TakeRequest(*request_);
  FillEndpoints(*request_);
  request_->Net = Net();
  keep_alive_ = head.KeepAlive;

  // The session the request names: the Authorization header (its
  // credentials, or "#" + id), else its path prefix, an API query or a
  // log-in by "VLOG".
  bool basic = false;
  uint32_t session = SessionOfAuthorization(*request_, head.AuthScheme, head.AuthText, &basic);
  if (session != 0)
    DropRequestSessionNames(*request_);
  else
    session = SessionOfRequest(*request_);

  THttpDispatchContext context;
  context.ServedRoot = ServedRoot();
  context.Connexion = Connexion();
  context.SessionId = session;
  context.SessionByBasic = basic;
  context.IfModifiedSince = head.IfModifiedSince;
  context.Origin = head.Origin;
  context.AuthScheme = head.AuthScheme;
  context.AuthText = head.AuthText;
  const THttpDispatchResult result = HttpDispatch(*request_, context);
  busy_ = false;
  if (Closed()) return;
  status_ = result.Status;
  if (request_->User != nullptr) {
    if (TCv* cv = Cv()) cv->SessionLoggedIn();
  }

  response_ = std::make_unique<TBuffer>(kResponseMinimum, kResponseStep);
  if (request_->NoHeader) {
    // A page that answers in a protocol of its own: its bytes alone, then
    // the connection ends.
    close_after_ = true;
    response_->AppendBytes(request_->Data(), request_->Count());
  } else {
    bool body_in_place = false;
    THttpAnswer answer;
    answer.VaryCoding = !CodingName(request_->EncodingCode).empty();
    if (answer.VaryCoding) DecodeUnlessAccepted(head.AcceptEncoding);
    answer.Status = status_;
    answer.Method = request_->Method;
    answer.KeepAlive = keep_alive_;
    answer.Now = UTCNow();
    answer.AllowOrigin = result.AllowOrigin;
    answer.Credentials = result.Credentials;
    // 304 and HEAD answers carry no body.
    const uint32_t body = WriteResponseHeader(answer, *request_, *response_);
    if (body != 0 && status_ != 304) {
      if (body == request_->Count() && request_->FreeSpace() >= response_->Count()) {
        // The header goes in front of the page inside the page's own block,
        // which then becomes the answer: no new block for each answer.
        request_->Seek(0);
        if (request_->InsertBytes(response_->Data(), response_->Count())) {
          response_->SwapData(request_.get());
          body_in_place = true;
        }
      }
      if (!body_in_place) {
        // Room for the body at once, not block after block.
        response_->Reserve(int32_t(std::min<uint64_t>(uint64_t{response_->Count()} + body,
                                                      kHttpAnswerMax)));
        response_->AppendBytes(request_->Data(), body);
      }
    }
  }
  request_.reset();
  state_ = kHttpStateSending;
}

void TSocketHTTP::DecodeUnlessAccepted(std::string_view accept_encoding) {
  THTMLBuffer& page = *request_;
  if (AcceptsCoding(accept_encoding, CodingName(page.EncodingCode))) return;
  const int32_t coding = page.EncodingCode;
  page.EncodingCode = 0;
  // 304 and HEAD answers send no body: the header alone changes.
  if (status_ == 304 || page.Method == kHttpHead || page.Count() == 0) return;
  if (DecodeBodyCached(page, coding, kHeaderRoom)) return;
  // Bytes that do not decode cannot be sent as what they claim to be.
  status_ = 500;
  page.TBuffer::Clear();
}

void TSocketHTTP::Refuse(int16_t status) {
  status_ = status;
  close_after_ = true;
  keep_alive_ = false;
  response_ = std::make_unique<TBuffer>(kResponseMinimum, kResponseStep);
  response_->AppendStr(HttpStatusText(status));
  response_->AppendCrLf();
  response_->AppendStr("Server:" + std::string(kProductName) + " " +
                       std::string(kProductVersion) + " " + std::string(kProductBuildDate));
  response_->AppendCrLf();
  response_->AppendStr("Content-Length:0");
  response_->AppendCrLf();
  response_->AppendStr("Connection: close");
  response_->AppendCrLf();
  response_->AppendCrLf();
  state_ = kHttpStateSending;
}

bool TSocketHTTP::SendStep() {
  if (response_ && response_->Count() != 0) {
    TMessagerie* instance = Instance();
    TComResult result = kComErrorMemory;
    if (instance != nullptr) result = instance->Send(*response_);
    if (Closed()) return false;
    if (result == kComWait) result = kComOk;
    if (result != kComOk) {
      Close(result);
      return false;
    }
    // The channel takes what it can; the rest goes on a later tick.
    if (response_->Count() != 0) return false;
  }
  ++served_;
  state_ = kHttpStateHeader;
  if (close_after_ || !keep_alive_) {
    TCv* channel = Cv();
    Close(kComEnd);
    if (channel != nullptr) channel->EndWhenSent();
    return false;
  }
  NewRequest();
  return true;
}

void RegisterHttpDriver() {
  RegisterProtocolClass(TMessagerieHTTP::StaticClass());
  // The log-in form's password never shows in a trace of the traffic.
  AddTraceSecretKey(FieldKey(kLoginFieldA, kLoginFieldPassword) + "=");
  // Nor does a session's key: "Cookie:" also masks the "Set-Cookie:" that
  // hands it out.
  AddTraceSecretKey("Cookie:");
}
