// The HTTP server driver: protocol 8 "HTTP" on the link framework.
//
// A listening connection (normally the LAN's "HTTP" server) accepts a
// browser; the framework makes a channel, a TMessagerieHTTP and one
// TSocketHTTP. The session cuts the received bytes into requests
// (THttpRequestReader), hands each whole request to the dispatcher
// (http_dispatch.h), writes the response header and sends header and page
// through its protocol instance; then it closes the connection or, when
// the request kept it alive, serves the next request on it.
//
// One request at a time per connection. Bytes that arrive while an answer is
// made or sent stay in the reader: pipelined requests are served in turn,
// never mixed into the answer or the posted body of the one before.
//
// Idle time-out. A request that does not grow for KeepAliveTimeOut seconds
// (connection property 40, clamped to 5..900, 30 without connection node)
// closes the connection with 13 ("Time-Out"); the same limit holds for the
// wait for the next request on a kept-alive connection.
//
// Header deadline. Once the first byte of a request has come, its whole
// header must be there within HttpHeaderTimeOut seconds (station setting,
// section "COM" of Config.ini; 20 by default, 1..900), however the bytes
// trickle in: a client that sends one byte every few seconds is closed
// with 13 ("Time-Out") and holds no connection for long. Its body is held
// to the same deadline, pushed back one second per kHttpBodyMinRate bytes
// received (a minimum rate): an upload on a slow line ends, a body sent a
// byte at a time does not keep the connection.
//
// Log-in. A request answered for a logged-in user tells the channel
// (TCv::SessionLoggedIn): its connection no longer counts against the
// limits on connections before log-in (links/core/lan_admission.h).
//
// Sending. Header and page go to the instance in one buffer (one write on
// the wire for small answers). A "Wait" answer keeps the rest for the next
// tick; any other failure closes the session with that code.
//
// Memory. An idle kept-alive connection holds no buffer memory: the request
// reader is made when a request's first bytes arrive and goes with its
// answer (unless the next request's bytes are already in), the response
// buffer lives from the answer until it has gone, the channel's blocks are
// given back when they empty; the 64 KB page buffer is made when a request
// is complete and freed when its answer has gone.
//
// Codings. A page kept compressed (EncodingCode) goes out as it is only
// when the request's Accept-Encoding allows its coding; otherwise it is
// decoded and sent as identity (http_coding.h).
//
// Closing. An answer that ends the connection says "Connection: close", and
// the channel ends as soon as its last byte is sent (TCv::EndWhenSent).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "links/core/link_objects.h"
#include "web/server/http_request.h"
#include "web/toolkit/html_buffer.h"

class TNodConnexion;

// Connection properties of the protocol.
enum : int32_t {
  kHttpPropKeepAliveTimeOut = 40,
  kHttpPropAllowedCORsOrigins = 41,
};

inline constexpr int32_t kHttpIdleDefaultSecs = 30;
inline constexpr int32_t kHttpIdleMinSecs = 5;
inline constexpr int32_t kHttpIdleMaxSecs = 900;
inline constexpr std::string_view kHttpHeaderTimeOutKey = "HttpHeaderTimeOut";
inline constexpr int32_t kHttpHeaderDefaultSecs = 20;
// Bytes of a request that buy one more second of its deadline.
inline constexpr uint32_t kHttpBodyMinRate = 500;
inline constexpr int32_t kHttpHeaderMinSecs = 1;
inline constexpr int32_t kHttpHeaderMaxSecs = 900;
// The connection-kind mask of the protocol.
inline constexpr uint16_t kHttpConnectionKinds = 4;
// The default cross-origin allow-list: none. A station names the origins of
// its own rich-client host explicitly.
inline constexpr std::string_view kHttpDefaultCorsOrigins = "";

// States of a session.
enum : uint8_t {
  kHttpStateHeader = 0,
  kHttpStateBody = 1,
  kHttpStateSending = 2,
};

class TSocketHTTP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketHTTP)

 public:
  void Event(TTeleEvent kind) override;
  // Appends the bytes to the request being read and runs a tick at once.
  TComResult Receive(TBuffer& buffer) override;
  void Close(TComResult reason) override;

  uint8_t State() const { return state_; }
  int32_t IdleSecs() const { return idle_secs_; }
  int16_t Status() const { return status_; }
  // Requests answered on this connection.
  uint32_t Served() const { return served_; }

 protected:
  TSocketHTTP() = default;

 private:
  void NewRequest();
  void Poll();
  // True when the request has not grown for the idle time (then closed).
  bool IdleExpired();
  // True when the request being read has passed its deadline (then closed).
  bool RequestLate();
  void Answer();
  // Decodes a compressed page for a client whose Accept-Encoding does not
  // allow its coding (http_coding.h).
  void DecodeUnlessAccepted(std::string_view accept_encoding);
  void Refuse(int16_t status);
  // False when the session closed.
  bool SendStep();
  void FillEndpoints(THTMLBuffer& page);

  bool busy_ = false;
  std::unique_ptr<TBuffer> response_;
  std::unique_ptr<THTMLBuffer> request_;
  std::unique_ptr<THttpRequestReader> reader_;
  int32_t idle_timer_ = 0;
  uint32_t received_mark_ = 0;
  uint8_t state_ = kHttpStateHeader;
  int16_t status_ = 0;
  int32_t idle_secs_ = kHttpIdleDefaultSecs;
  int32_t header_secs_ = kHttpHeaderDefaultSecs;
  int32_t header_timer_ = 0;
  bool header_started_ = false;
  bool keep_alive_ = false;
  bool close_after_ = false;
  uint32_t served_ = 0;
};

class TMessagerieHTTP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieHTTP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kHttpConnectionKinds; }
  // Declares KeepAliveTimeOut (30) and AllowedCORsOrigins on the connection.
  static void InitProps(TNodConnexion* connection);
  // The rows of the two properties on the connection's page.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TMessagerieHTTP() = default;
};

// The idle limit of a connection: property 40 clamped to 5..900, 30 without
// connection node or property.
int32_t HttpIdleSecsOf(TNod* connection);
// The header deadline: the station setting HttpHeaderTimeOut clamped to
// 1..900, 20 without it.
int32_t HttpHeaderSecs();
// The allow-list of a connection (property 41); empty without one.
std::string HttpCorsOriginsOf(TNod* connection);

// Enters the driver in the protocol registry (the station calls it at start,
// before the tree is built, so the HTTP connections get their properties).
void RegisterHttpDriver();
