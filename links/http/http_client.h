// The HTTP client driver: protocol 28 "HTTP Customer" on the link
// framework, for the code that posts to or asks outside HTTP servers (SMA
// devices, alarm agents, the point-sharing and front-end clients).
//
// The driver composes no request of its own. A connection of protocol 28
// (a TCP client) opens one session per exchange (or per series of exchanges,
// below); at fixed stages the session
// hands its exchange record (http_exchange.h, reached as the event record's
// Http field) to the connection's socket-event handler, kind 3:
// - stage 1: write the request line and header lines into RequestHeader;
// - stage 2: write the body into RequestBody (may stay empty);
// - stage 3: more of a 2xx answer's body arrived (ReceivedLength);
// - stage 4: the answer is complete: read HttpStatus and AnswerBody (a
//   refused answer's body too, read whole by its framing like any other).
// The driver adds "Host" (with the port when it is not 80), "Content-Length"
// for a non-empty body and the blank line, sends, reads the answer
// (THttpAnswerReader: Content-Length, chunked, or until the server closes)
// and closes the session once the handler has read it: with 3 ("End") for a
// 2xx answer, with 12 ("Refused") for any other status, so that the
// connection's Error tells a refused request from a served one. A handler
// that sets Again at stage 4 while KeepAlive is set (the server said
// "Connection: Keep-Alive" and did not end the answer by closing) gets one
// more exchange on the same session: the stages start over at 1.
//
// Time-outs. No answer header within 120 s of sending, or a body that stops
// growing for 120 s, close the session with 13 ("Time-Out"). A connection
// that cannot be made fails as the network reports it (12 for a refused
// port); a connection that ends before the answer is complete fails with
// the channel's code and no stage 4.
//
// Traces. While tracing is on, the first 255 characters of the request and
// of the answer are traced; the values of Authorization lines are masked.
#pragma once

#include <cstdint>

#include "links/core/link_objects.h"
#include "links/http/http_answer.h"
#include "links/http/http_exchange.h"

inline constexpr uint8_t kProtocolHTTPCustomer = 28;
// Seconds the answer's header, then each pause of its body, may take.
inline constexpr int32_t kHttpClientWaitSecs = 120;

class TSocketHTTPCustomer : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketHTTPCustomer)

 public:
  void Event(TTeleEvent kind) override;
  // Takes the bytes into the answer, then runs a tick at once.
  TComResult Receive(TBuffer& buffer) override;
  // A connection that ends while a body runs to the close completes it.
  void Close(TComResult reason) override;

  const THttpExchange& Exchange() const { return exchange_; }
  int32_t Deadline() const { return deadline_; }

 protected:
  TSocketHTTPCustomer() = default;

 private:
  void SetStage(uint8_t stage);
  void Tick();
  void Compose();
  void SendStep();
  void WaitStep();
  void ReportGrowth();
  void Finish();
  void TraceHead(uint8_t kind, const TBuffer* buffer);

  THttpExchange exchange_;
  THttpAnswerReader reader_;
  int32_t deadline_ = 0;
  uint32_t body_mark_ = 0;
  bool in_tick_ = false;
};

class TMessagerieHTTPCustomer : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieHTTPCustomer)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsFixCustomer; }
  // 8 without session, 2 for an empty buffer, else the session's answer.
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TMessagerieHTTPCustomer() = default;
};

// Enters the driver in the protocol registry.
void RegisterHttpClientDriver();
