/*
 * Sends one short message through the router's web API, as a small state machine stepped by the
 * session's events. Opening loads the account and sets the log-in as the first request; a tick
 * then sends the request held in request_, or checks its deadline if one is under way. Receive
 * gathers the answer and hands it to Answered, which only chooses the next request, so the
 * following tick sends it. The token of the log-in is needed by the submission and the log-out.
 * Finish reports the outcome to the action once and closes the session.
 */
#include "alarms/paging/router_sms.h"

#include "alarms/paging/paging_texts.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/json_reader.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "tree/values/typed_props.h"

namespace {

constexpr int32_t kPropDestIP = 23;

// A missing connection or property reads as empty text, which RouterTarget then treats as an
// account not set.
std::string TextProp(TNod* c, int32_t index) {
  TNod* p = c != nullptr ? c->PropertyNode(index) : nullptr;
  return p != nullptr ? p->AsText() : std::string();
}

}  // namespace

std::string RouterUrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // The byte is made unsigned first: where char is signed, a byte above 127 would be negative
    // and give a negative index into kHex. Byte E9, for instance, gives 14 and 9, hence "%E9".
    const auto c = uint8_t(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string RouterMessageJson(std::string_view recipient, std::string_view message) {
  return "{\"recipients\": [\"" + StrEscapeJsonFull(recipient) + "\"], \"message\": \"" +
         StrEscapeJsonFull(message) + "\"}";
}

// An empty result is the only sign of failure, and SendRequest ends the session on it rather than
// send a request with a part missing.
std::string RouterTarget(uint8_t kind, std::string_view user, std::string_view password,
                         std::string_view token, const TSmsRecord& sms) {
  switch (kind) {
    case kRouterLogin:
      if (user.empty() || password.empty()) return {};
      return "/api/login?username=" + RouterUrlEncode(user) + "&password=" + RouterUrlEncode(password);
    case kRouterLogout:
      if (token.empty()) return {};
      return "/api/logout?token=" + RouterUrlEncode(token);
    case kRouterSubmit:
      if (token.empty() || sms.Phone.empty() || sms.Text.empty()) return {};
      // Two layers of escaping, in this order: the texts are escaped for JSON, then the whole JSON
      // for the query, so its opening {" becomes %7B%22. The request itself is a GET; the POST is
      // asked for by the "method" parameter.
      return "/api/sms/outbox?data=" + RouterUrlEncode(RouterMessageJson(sms.Phone, sms.Text)) +
             "&token=" + RouterUrlEncode(token) + "&method=POST";
    default:
      return {};
  }
}

// An early return leaves usable false, which Answered reports as kComErrorUnknown; a usable answer
// without success counts as kComRefused.
TRouterAnswer RouterReadAnswer(int32_t http_status, std::string_view body) {
  TRouterAnswer a;
  TJsonValue root;
  if (!ParseJson(body, root) || !root.IsObject()) return a;
  const TJsonValue* code = root.Find("code");
  if (code == nullptr || !code->IsNumber()) return a;
  a.usable = true;
  const double n = code->Number();
  // The range is checked before the cast, as converting a double that does not fit an int32_t is
  // undefined. Such a code becomes 0, which can never pass for 200.
  a.code = n >= 0 && n <= 65535 ? int32_t(n) : 0;
  if (const TJsonValue* status = root.Find("status"); status != nullptr && status->IsString())
    a.status = status->Text().substr(0, 255);
  const TJsonValue* token = root.Find("token");
  // "result" is searched only when the top level has no "token" at all; one at the top that is not
  // a string leaves the token empty.
  if (token == nullptr) {
    if (const TJsonValue* result = root.Find("result"); result != nullptr) token = result->Find("token");
  }
  if (token != nullptr && token->IsString()) a.token = token->Text().substr(0, 255);
  // All three must agree: an HTTP 200 whose body holds code 401 is still a failure.
  a.success = http_status >= 200 && http_status <= 299 && a.code == 200 && a.status == "success";
  return a;
}

// ---------------------------------------------------------------------------
// TSocketRouterSms

void TSocketRouterSms::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      out_ = std::make_unique<TBuffer>(1000, 1000);
      TNod* c = Connexion();
      user_ = TextProp(c, kRouterPropUsername);
      password_ = TextProp(c, kRouterPropPassword);
      host_ = TextProp(c, kPropDestIP);
      auto* tcp = NodCast<TNodConnexionTCP>(c);
      port_ = tcp != nullptr ? tcp->DestPort() : 80;
      request_ = kRouterLogin;
      waiting_ = finished_ = submitted_ = false;
      saved_error_ = 0;
      token_.clear();
      return;
    }
    case kTeleClosing:
      // The connection ended before an outcome was known, so the action is told kComEnd. After
      // Finish the flag is already set and nothing is reported twice.
      if (!finished_) {
        finished_ = true;
        if (TRouterSmsSource* source = Source()) source->RouterFailed(uint8_t(kComEnd), {});
      }
      out_.reset();
      exchange_.Free();
      password_.clear();
      token_.clear();
      return;
    case kTeleTick:
      Tick();
      return;
  }
}

// The action is found through its second interface, hence the dynamic cast; null means there is no
// action or it is no router source. SendRequest uses the result unchecked because Tick has just
// checked it.
TRouterSmsSource* TSocketRouterSms::Source() const {
  return dynamic_cast<TRouterSmsSource*>(TeleAction());
}

void TSocketRouterSms::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 255));
}

void TSocketRouterSms::Tick() {
  // out_ exists only between the opening and the closing, so a tick outside that span does
  // nothing.
  if (finished_ || !out_) return;
  TRouterSmsSource* source = Source();
  if (source == nullptr) {
    Finish(uint8_t(kComErrorParam), {});
    return;
  }
  if (port_ == kRouterTlsPort) {
    // The router's HTTPS port: this station speaks no TLS, and the
    // password must not go in clear to a port that expects it.
    Finish(uint8_t(kComErrorParam), "HTTPS (port 443) is not available: the station has no TLS");
    return;
  }
  if (waiting_) {
    if (UptimeSecs() < deadline_) return;
    TraceLine(kTraceError, "## Error Time-Out");
    waiting_ = false;
    // A submission without an answer still has a token to give back: the error is kept and the
    // log-out goes at the next tick. A log-in that times out has no token, so it ends the session.
    if (request_ == kRouterSubmit && !submitted_) {
      saved_error_ = uint8_t(kComTimeOut);
      request_ = kRouterLogout;
      return;
    }
    // Once the outbox has the message, a silent log-out still counts as sent; reporting a failure
    // could make the same message go out again.
    Finish(request_ == kRouterLogout && submitted_ ? uint8_t(kComOk) : uint8_t(kComTimeOut), {});
    return;
  }
  if (request_ == kRouterSubmit && source->Sms().State == kSmsToSend) source->Sms().State = kSmsSending;
  SendRequest();
}

void TSocketRouterSms::SendRequest() {
  TRouterSmsSource* source = Source();
  const std::string target = RouterTarget(request_, user_, password_, token_, source->Sms());
  if (target.empty()) {
    // An error kept from an earlier request wins over the missing parameter, since it is the true
    // cause.
    Finish(saved_error_ != 0 ? saved_error_ : uint8_t(kComErrorParam),
           request_ == kRouterLogin ? "no user name or password" : "");
    return;
  }
  std::string host = host_;
  // The port is added only when it is not the default of HTTP: 8080 gives "host:8080", 80 gives
  // "host".
  if (port_ != 80 && port_ != 0) host += ":" + std::to_string(port_);
  const std::string tail = " HTTP/1.1\r\nHost: " + host + "\r\nConnection: keep-alive\r\nDate: " +
                           FormatSecs(UTCNow(), 10) + "\r\n\r\n";
  out_->Clear();
  out_->AppendStr("GET " + target + tail);
  if (Instance() != nullptr && Instance()->TraceRecording(Connexion())) {
    // The log-in line is rebuilt for the trace with a mask where the password stands; the request
    // in out_ keeps the real one.
    const std::string shown =
        request_ == kRouterLogin
            ? "/api/login?username=" + RouterUrlEncode(user_) + "&password=" + std::string(kTraceMask)
            : target;
    TraceLine(kTraceTx, "GET " + shown + " HTTP/1.1");
  }
  // The exchange and the reader start afresh for each request, so that the lengths and body of the
  // previous answer do not count towards this one.
  exchange_.Free();
  exchange_.Open();
  reader_.Reset(false);
  waiting_ = true;
  deadline_ = UptimeSecs() + kRouterAnswerSecs;
  SendOutput();
}

// Also called by OutputRoom, so that output still in out_ can go when the connection has room
// again.
void TSocketRouterSms::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

TComResult TSocketRouterSms::Receive(TBuffer& buffer) {
  // The bytes are copied before the buffer is cleared, because the view refers to the buffer's own
  // storage.
  const std::string bytes(buffer.View());
  buffer.Clear();
  if (!waiting_ || finished_) return kComOk;
  const THttpFeed feed = reader_.Feed(exchange_, bytes);
  // An announced or received body past the bound is refused before it
  // is held.
  if (uint32_t(exchange_.AnswerLength) > kRouterBodyMost ||
      uint32_t(exchange_.ReceivedLength) > kRouterBodyMost) {
    TraceLine(kTraceError, "## Error answer too long");
    waiting_ = false;
    Finish(uint8_t(kComErrorUnknown), {});
    return kComErrorUnknown;
  }
  if (feed == THttpFeed::kFailed) {
    waiting_ = false;
    Finish(uint8_t(kComErrorUnknown), {});
    return kComErrorUnknown;
  }
  if (feed != THttpFeed::kDone) return kComWait;
  waiting_ = false;
  const std::string body = exchange_.AnswerBody ? std::string(exchange_.AnswerBody->View()) : "";
  TraceLine(kTraceRx, "HTTP " + std::to_string(exchange_.HttpStatus) + " " + body);
  Answered(RouterReadAnswer(exchange_.HttpStatus, body));
  return kComOk;
}

void TSocketRouterSms::Answered(const TRouterAnswer& answer) {
  const uint8_t refused = answer.usable ? uint8_t(kComRefused) : uint8_t(kComErrorUnknown);
  switch (request_) {
    case kRouterLogin:
      if (!answer.success || answer.token.empty()) {
        // A log-in that succeeds without a token is not a refusal but an answer that cannot be
        // used.
        Finish(answer.success ? uint8_t(kComErrorUnknown) : refused, {});
        return;
      }
      token_ = answer.token;
      request_ = kRouterSubmit;
      return;
    case kRouterSubmit:
      if (answer.success) {
        submitted_ = true;
      } else {
        saved_error_ = refused;
      }
      request_ = kRouterLogout;
      return;
    case kRouterLogout:
    default:
      // The message went out once the outbox took it, whatever the log-out.
      Finish(submitted_ ? uint8_t(kComOk) : (saved_error_ != 0 ? saved_error_ : refused), {});
      return;
  }
}

void TSocketRouterSms::Finish(uint8_t code, std::string_view why) {
  if (finished_) return;
  // Set before the action is told and before Close, so that a closing event arriving meanwhile
  // does not report kComEnd over the real outcome.
  finished_ = true;
  if (!why.empty()) TraceLine(kTraceError, why);
  if (TRouterSmsSource* source = Source()) {
    if (code == uint8_t(kComOk)) {
      source->RouterSent();
    } else {
      source->RouterFailed(code, why);
    }
  }
  Close(code == uint8_t(kComOk) ? kComOk : ComResultOf(code));
}

// ---------------------------------------------------------------------------
// TMessagerieRouterSms

void TMessagerieRouterSms::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("HTTP - Multitech MTR Series", kProtocolRouterSms,
                          TSocketRouterSms::StaticClass(), d);
}

void TMessagerieRouterSms::InitProps(TNodConnexion* c) {
  auto* tcp = NodCast<TNodConnexionTCP>(c);
  // A connection that is not TCP gets neither the account properties nor a port.
  if (tcp == nullptr) return;
  // No built-in account: both stay empty until an installer sets them.
  tcp->DeclareProperty(kRouterPropUsername, TNodPropStr63::StaticClass(), kPropFlagsStored,
                       kTextRouterNameUsername);
  tcp->DeclareProperty(kRouterPropPassword, TNodPropStr63::StaticClass(), kPropFlagsStored,
                       kTextRouterNamePassword);
  // Only an unset port is filled in, so one already chosen is kept.
  if (tcp->DestPort() == 0) tcp->SetDestPort(80);
}

void RegisterRouterSmsProtocol() {
  RegisterProtocolClass(TMessagerieRouterSms::StaticClass());
  // The log-in query's password, in the line's raw trace.
  AddTraceSecretKey("password=");
}
