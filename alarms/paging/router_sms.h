// Protocol 55, "HTTP - Multitech MTR Series": one session sends one short
// message through a cellular router's web API, on a TCP connection to the
// router: GET /api/login (user name and password, the connection's
// properties 40 and 41), GET /api/sms/outbox with the message as JSON and
// the token received, GET /api/logout with the token; each request on the
// same kept-alive connection once the answer to the previous one is read.
//
// Answers are read by their framing (THttpAnswerReader: a body that comes
// in several pieces is read to its Content-Length), a body over
// kRouterBodyMost is refused, and the JSON is read by the JSON reader
// (escapes decoded). An answer succeeds when its HTTP status is 2xx, its
// "code" 200 and its "status" "success"; a log-in answer also needs its
// "token" (at the top or in "result").
//
// The outcome goes to the session's action (a TRouterSmsSource): sent once
// the outbox took the message (a log-out refused afterwards does not make
// it go again); else failed with 12 (refused), 7 (answer not usable), 13
// (no answer within kRouterAnswerSecs), 8 (no user name or password, or a
// router on port 443: the station has no TLS), 3 (the connection ended).
// A refused or timed-out submission still logs out first.
//
// The password travels in the log-in query, as the router's API wants; it
// is masked in every trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/sms_queue.h"
#include "links/serial/net_modem.h"
#include "links/core/link_objects.h"
#include "links/http/http_answer.h"
#include "links/http/http_exchange.h"

class TNodConnexion;

inline constexpr uint8_t kProtocolRouterSms = 55;
inline constexpr uint8_t kProtocolRouterSmsOther = 56;
inline constexpr int32_t kRouterAnswerSecs = 30;
inline constexpr uint32_t kRouterBodyMost = 65536;
inline constexpr int32_t kRouterTlsPort = 443;

enum : int32_t { kRouterPropUsername = 40, kRouterPropPassword = 41 };

// SMS record states: the modems' (kSmsFree .. kSmsRefused, net_modem.h;
// kSmsFailed for a time-out), and one of the router's own.
inline constexpr uint8_t kSmsOtherError = 7;

// The message goes in the record of the modems' SMS queue
// (kernel/lib/sms_queue.h): State, Value (its creation, local seconds),
// Phone and Text.

class TRouterSmsSource {
 public:
  virtual ~TRouterSmsSource() = default;
  virtual TSmsRecord& Sms() = 0;
  virtual void RouterSent() = 0;
  virtual void RouterFailed(uint8_t code, std::string_view why) = 0;
};

// Request kinds.
enum : uint8_t { kRouterNone = 0, kRouterLogin = 1, kRouterLogout = 2, kRouterSubmit = 3 };

// Every byte but A-Z, a-z, 0-9, "-", "." and "_" as "%" and two hex digits.
std::string RouterUrlEncode(std::string_view text);
// {"recipients": ["R"], "message": "M"}, each escaped in ASCII.
std::string RouterMessageJson(std::string_view recipient, std::string_view message);
// The request target of a kind ("" when it cannot be made).
std::string RouterTarget(uint8_t kind, std::string_view user, std::string_view password,
                         std::string_view token, const TSmsRecord& sms);

// What an answer says.
struct TRouterAnswer {
  bool usable = false;  // a JSON object with a "code"
  bool success = false;
  int32_t code = 0;
  std::string status;
  std::string token;
};
TRouterAnswer RouterReadAnswer(int32_t http_status, std::string_view body);

class TSocketRouterSms : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketRouterSms)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t Request() const { return request_; }

 protected:
  TSocketRouterSms() = default;

 private:
  TRouterSmsSource* Source() const;
  void Tick();
  void SendRequest();
  void Answered(const TRouterAnswer& answer);
  void Finish(uint8_t code, std::string_view why);
  void SendOutput();
  void TraceLine(uint8_t kind, std::string_view text);

  uint8_t request_ = kRouterLogin;
  bool waiting_ = false;
  bool finished_ = false;
  bool submitted_ = false;  // the outbox took the message
  uint8_t saved_error_ = 0;
  int32_t deadline_ = 0;  // uptime seconds
  std::string user_;
  std::string password_;
  std::string host_;
  int32_t port_ = 80;
  std::string token_;
  THttpExchange exchange_;
  THttpAnswerReader reader_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieRouterSms : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieRouterSms)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsFixCustomer; }
  static void InitProps(TNodConnexion* connection);
  static bool StartsAloneOn(const TNodConnexion&) { return false; }

 protected:
  TMessagerieRouterSms() = default;
};

void RegisterRouterSmsProtocol();
