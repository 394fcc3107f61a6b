// Protocol 9, SMTP: one session sends one mail to a mail server over its
// connection's TCP link, as a state machine advanced by the link's tick.
//
// Where the mail comes from. On its first tick without a mail the session
// tells its connection (event 3); a requester bound to the connection may
// then hand a mail in the event record (Mail). Otherwise the session asks
// the queued remote-management action whose id its link record carries; an
// action that delivers mail (TMailSource) builds it. Still none: the session
// closes with 3 ("End"). The mail belongs to its requester, which outlives
// the session.
//
// The dialogue. One reply line per tick; each state waits 120 s for its
// reply (5 s for the answer to QUIT), longer after DATA on a modem network
// for a large mail. Greeting, EHLO (the station's identity, characters other
// than letters, digits and "." as "_"), AUTH when a mail password is set and
// the server offers a mechanism (LOGIN, then PLAIN, then CRAM-MD5, then
// DIGEST-MD5, in that order of choice), MAIL FROM with the mail's sender
// (also the log-in name), RCPT TO, DATA, the mail with dot-stuffing and the
// closing ".", QUIT. DIGEST-MD5 (RFC 2831, "auth" only) answers the
// challenge and then the server's "rspauth" with an empty line.
//
// Outcome: the mail's status and the session's close reason.
//   sent                                   3 "Sent"        0
//   greeting refused (421)                 unchanged       8
//   no greeting, no answer to QUIT         unchanged       13
//   no answer in any other state           4 "TimeOut"     13
//   refused address, command or log-in    6 "Parameters"  8
//   server error (451, 554), 4xx to AUTH   4               10
//   storage full after DATA (452, 552)     7 "Full"        6
// A refused authentication ends the dialogue: the mail is not offered
// without the log-in the server asked for. A sender or recipient that is
// not a plain address ends the session before anything is sent (status 6,
// failure phase 2, reason 8).
//
// Secrets. The credentials travel in clear (there is no TLS: a site uses a
// relay on its own LAN, or one reached through a tunnel). The lines that
// carry them show masked in the session's trace and in the channel's
// traffic lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

class TMail;

// What an action that delivers mail gives the SMTP session. The action
// keeps the mail; nil when it has none to send.
class TMailSource {
 public:
  virtual ~TMailSource() = default;
  virtual TMail* BuildMail() = 0;
};

// Session states.
enum : uint8_t {
  kSmtpOpened = 0,
  kSmtpGreeting = 1,
  kSmtpEhloSent = 2,
  kSmtpAuthSent = 3,
  kSmtpFirstCredential = 4,
  kSmtpSecondCredential = 5,
  kSmtpMailFromSent = 6,
  kSmtpRcptToSent = 7,
  kSmtpDataSent = 8,
  kSmtpContentSent = 9,
  kSmtpQuitSent = 10,
  kSmtpClosing = 11,
};

inline constexpr int32_t kSmtpReplySecs = 120;
inline constexpr int32_t kSmtpQuitSecs = 5;
// The EHLO name when the station has no identity.
inline constexpr std::string_view kSmtpDefaultName = "brixy-Data-PC";

// The mail's bytes with dot-stuffing and the closing line, appended to out.
bool AppendSmtpContent(TBuffer& out, std::string_view mail);
// The EHLO name of an identity.
std::string SmtpEhloName(std::string_view identity);
// The answer to a CRAM-MD5 challenge (base64 as the server sent it).
std::string CramMd5Answer(std::string_view user, std::string_view password,
                          std::string_view challenge64);

class TSocketSMTP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketSMTP)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }
  uint8_t AuthMethods() const { return auth_methods_; }
  TComResult CloseReason() const { return close_reason_; }

 protected:
  TSocketSMTP() = default;

 private:
  void Tick();
  bool FindMail();
  void StartDialogue();
  void Step(int32_t code, const std::string& text);
  void StepGreeting(int32_t code);
  void StepEhlo(int32_t code);
  void StepAuth(int32_t code);
  void StepEnvelope(int32_t code);
  void StepData(int32_t code);
  void ChooseAuth();
  void AnswerChallenge();
  void AnswerDigest(const std::string& user, const std::string& password);
  void SendMailFrom();
  void SendContent();

  void Expect(uint8_t state);
  void Finish(uint8_t status, TComResult reason);
  void EndSession(TComResult reason);
  void RecipientStep(uint8_t phase);
  void SendLine(std::string_view text);
  // A line that carries a credential: masked in every trace.
  void SendSecretLine(std::string_view text);
  void SetSecretOutput(bool on);
  void SendOutput();
  bool OnModem() const;

  std::unique_ptr<TBuffer> out_;
  std::unique_ptr<TBuffer> in_;
  uint8_t state_ = kSmtpOpened;
  int32_t deadline_ = 0;  // uptime seconds
  TMail* mail_ = nullptr;
  TComResult close_reason_ = kComEnd;
  uint8_t auth_methods_ = 0;
  uint8_t auth_chosen_ = 0;
  // DIGEST-MD5: the server's proof of the password came and was answered.
  bool digest_confirmed_ = false;
  std::string challenge_;
};

class TMessagerieSMTP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieSMTP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsNoAutoStart | kCnxKindsFixCustomer; }

 protected:
  TMessagerieSMTP() = default;
};

// Enters protocol 9 in the protocol registry.
void RegisterSmtpProtocol();
