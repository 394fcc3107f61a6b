/*
 * Runs the client side of an SMTP dialogue that hands one mail to a server, driven by the link's
 * ticks. Receive only stores incoming bytes; Tick looks the mail up again, takes at most one reply
 * line, lets Step pick the next command from the state and the reply code, and then sends what has
 * gathered in the output buffer. Finish settles the mail's status and says QUIT, while EndSession
 * skips QUIT; in both cases the link closes from Tick. The opened event must come first, as it
 * creates both buffers, and the mail is held only by pointer.
 */
#include "alarms/mail/smtp_client.h"

#include "alarms/mail/digest_md5.h"
#include "alarms/mail/mail.h"
#include "alarms/mail/smtp_reply.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crypto.h"
#include "links/core/link_runtime.h"
#include "links/core/net_lan.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "tree/system/station_texts.h"

namespace {

// What the session keeps of a server that sends without end: the dialogue
// reads one line per tick, nothing it waits for is longer.
constexpr uint32_t kInputMax = 65536;
// Bytes a modem link moves in about two seconds: after DATA a large mail
// gets that long per block.
constexpr uint32_t kModemBytesPer2Secs = 2000;

std::string Base64(std::string_view text) {
  TBuffer b(uint32_t(text.size() * 4 / 3 + 8), 0);
  if (!b.AppendStr(text) || !b.Base64Encode()) return {};
  return std::string(b.View());
}

std::string Base64Decoded(std::string_view text) {
  TBuffer b(uint32_t(text.size() + 8), 0);
  if (!b.AppendStr(text) || !b.Base64Decode()) return {};
  return std::string(b.View());
}

std::string LowerHex(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise shift to a
    // negative index.
    out.push_back(kHex[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kHex[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

bool OneOf(int32_t code, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace

// A line that starts with a dot gets a second one, so that no line of the mail can be taken for
// the lone dot that ends the content: ".end" goes out as "..end". The end mark brings its own CR
// LF, so it stands on its own line even when the mail does not end with a line break. False means
// the buffer could not grow.
bool AppendSmtpContent(TBuffer& out, std::string_view mail) {
  // The extra 1/64 is an estimate for the doubled dots, not an upper bound, so the appends below
  // are still checked.
  if (!out.Reserve(int32_t(out.Count() + mail.size() + mail.size() / 64 + 8))) return false;
  size_t at = 0;
  while (at < mail.size()) {
    // at is the start of a line.
    if (mail[at] == '.' && !out.AppendByte('.')) return false;
    const size_t lf = mail.find('\n', at);
    const size_t end = lf == std::string_view::npos ? mail.size() : lf + 1;
    if (!out.AppendBytes(mail.data() + at, uint32_t(end - at))) return false;
    at = end;
  }
  return out.AppendStr("\r\n.\r\n");
}

// Whatever is not an ASCII letter, digit or dot becomes an underscore, which also keeps spaces and
// line breaks out of the EHLO command. "Pump Station #1" gives "Pump_Station__1".
std::string SmtpEhloName(std::string_view identity) {
  std::string name(identity.empty() ? kSmtpDefaultName : identity);
  for (char& c : name) {
    const bool keep = c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z');
    if (!keep) c = '_';
  }
  return name;
}

std::string CramMd5Answer(std::string_view user, std::string_view password,
                          std::string_view challenge64) {
  // The password is the key and the decoded challenge the message. The answer is the user, a space
  // and the digest in lower-case hex, encoded as a whole.
  const std::string digest = HmacMd5Str(password, Base64Decoded(challenge64));
  return Base64(std::string(user) + " " + LowerHex(digest));
}

// ---------------------------------------------------------------------------
// TSocketSMTP

void TSocketSMTP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(1000, 256);
      in_ = std::make_unique<TBuffer>(1000, 256);
      state_ = kSmtpOpened;
      close_reason_ = kComEnd;
      return;
    // Without the buffers, a late Receive reports a memory error instead of storing bytes. The
    // mail is only forgotten here, not deleted.
    case kTeleClosing:
      SetSecretOutput(false);
      out_.reset();
      in_.reset();
      mail_ = nullptr;
      return;
    case kTeleTick:
      Tick();
      return;
  }
}

TComResult TSocketSMTP::Receive(TBuffer& buffer) {
  if (!in_) {
    buffer.Clear();
    return kComErrorMemory;
  }
  // With 65000 bytes waiting, 536 more are taken and the rest is dropped with a trace. The
  // caller's buffer is emptied in any case, and the session goes on.
  const uint32_t room = in_->Count() < kInputMax ? kInputMax - in_->Count() : 0;
  const uint32_t n = std::min(room, buffer.Count());
  if (n < buffer.Count()) Trace(kTraceError, "Reply too long");
  in_->AppendBytes(buffer.Data(), n);
  buffer.Clear();
  return kComOk;
}

// Runs on every tick, because the mail can disappear between two ticks. It comes either from a
// tele action that builds it or from a requester bound to the connection.
bool TSocketSMTP::FindMail() {
  TSocketEventRecord& record = EventRecord();
  if (TATAction* action = TeleAction()) {
    // The action's mail; an action that is gone took its mail with it.
    auto* source = dynamic_cast<TMailSource*>(action);
    if (mail_ == nullptr && source != nullptr) mail_ = source->BuildMail();
    if (source == nullptr) mail_ = nullptr;
    return mail_ != nullptr;
  }
  // An action id without an action means the action has gone, so the pointer is dropped without
  // being read.
  if (params_.ActionId != 0) {
    mail_ = nullptr;
    return false;
  }
  if (mail_ == nullptr) {
    // The requester is asked only while no mail is held. The record is cleared first so that an
    // old pointer cannot pass for an answer, and the handler may close the session, hence the
    // check after the call.
    record.Mail = nullptr;
    NotifyConnexion(kCnxEventTerminal);
    if (Closed()) return false;
  }
  // A requester that withdraws its mail sets the record's Mail to nil.
  mail_ = record.Mail;
  return mail_ != nullptr;
}

void TSocketSMTP::Tick() {
  if (!out_ || !in_) {
    Close(kComErrorMemory);
    return;
  }
  if (!FindMail()) {
    if (!Closed()) Close(kComEnd);
    return;
  }
  if (state_ == kSmtpOpened) {
    StartDialogue();
  } else if (state_ == kSmtpClosing) {
    // Closing waits until the output buffer is empty, so that a last line still leaves.
    if (out_->Count() == 0) {
      Close(close_reason_);
      return;
    }
  } else if (UptimeSecs() > deadline_) {
    // A server that never greeted gets no QUIT and the mail keeps its status. After QUIT the
    // status has already been settled. In other states the mail is marked kMailTimeOut and the
    // session says QUIT.
    if (state_ == kSmtpGreeting || state_ == kSmtpQuitSent) {
      EndSession(kComTimeOut);
    } else {
      Finish(kMailTimeOut, kComTimeOut);
    }
  } else {
    const TSmtpReply reply = TakeSmtpReply(*in_);
    if (reply.Got && !reply.Line.empty()) Trace(kTraceRx, reply.Line);
    if (reply.Got) Step(reply.Code, reply.Text);
  }
  SendOutput();
}

void TSocketSMTP::StartDialogue() {
  // A mail that is not waiting to be sent keeps its status, as Finish writes the same value back.
  if (mail_->Status != kMailToSend) {
    Finish(mail_->Status, kComEnd);
    return;
  }
  // Nothing from outside reaches the envelope's command lines unchecked.
  if (!MailAddressValid(mail_->Sender()) || !MailAddressValid(mail_->Recipient())) {
    Trace(kTraceError, "Address ?");
    mail_->SetFailPhase(kMailFailRecipientRefused);
    EndSession(kComErrorParam);
    return;
  }
  // The server speaks first in SMTP, so nothing is sent until its greeting arrives.
  Expect(kSmtpGreeting);
}

void TSocketSMTP::Step(int32_t code, const std::string& text) {
  // The AUTH offer can stand on any line of the EHLO reply, so lines with code 0 are searched too,
  // although they move no state. Without a password the offer is not noted.
  if (state_ == kSmtpEhloSent && (code == 0 || code == 250) &&
      !StationTexts().MailPassword().empty()) {
    uint8_t methods = 0;
    if (ParseSmtpAuthLine(text, methods)) {
      auth_methods_ = methods;
      challenge_.clear();
    }
  }
  // The text after 334 is the server's base64 challenge. It is cut to a maximum length and freed
  // of outer spaces before AnswerChallenge decodes it.
  if (code == 334) challenge_ = text.substr(0, kSmtpReplyMax);
  if (code == 334) {
    const size_t first = challenge_.find_first_not_of(' ');
    challenge_ = first == std::string::npos ? std::string() : challenge_.substr(first);
    while (!challenge_.empty() && challenge_.back() == ' ') challenge_.pop_back();
  }
  if (code == 0) return;
  switch (state_) {
    case kSmtpGreeting:
      StepGreeting(code);
      return;
    case kSmtpEhloSent:
      StepEhlo(code);
      return;
    case kSmtpAuthSent:
    case kSmtpFirstCredential:
    case kSmtpSecondCredential:
      StepAuth(code);
      return;
    case kSmtpMailFromSent:
    case kSmtpRcptToSent:
      StepEnvelope(code);
      return;
    case kSmtpDataSent:
    case kSmtpContentSent:
      StepData(code);
      return;
    case kSmtpQuitSent:
      // A 500 also ends the session, for a server that rejects QUIT itself. Other codes are
      // ignored until the deadline.
      if (code == 221 || code == 500) EndSession(close_reason_);
      return;
    default:
      return;
  }
}

void TSocketSMTP::StepGreeting(int32_t code) {
  // A code other than 220 and 421 changes nothing, and the wait ends with the deadline.
  if (code == 220) {
    SendLine("EHLO " + SmtpEhloName(StationTexts().Identity()));
    Expect(kSmtpEhloSent);
  } else if (code == 421) {
    EndSession(kComErrorParam);
  }
}

void TSocketSMTP::StepEhlo(int32_t code) {
  if (code == 235 || code == 250) {
    ChooseAuth();
  } else if (OneOf(code, {421, 500, 501, 504})) {
    Finish(kMailParameters, kComErrorParam);
  } else if (code == 535) {
    SendMailFrom();
  }
}

void TSocketSMTP::StepAuth(int32_t code) {
  // A refused log-in ends the dialogue: the server said who may send.
  if (code >= 400 && code < 500) {
    Finish(kMailTimeOut, kComErrorMedia);
    return;
  }
  if (code >= 500) {
    Trace(kTraceError, "AUTH refused");
    Finish(kMailParameters, kComErrorParam);
    return;
  }
  // This test must stand before the general one below, which would take the same 334 as a finished
  // log-in. The flag lets it match once, so the next reply leads on to MAIL FROM.
  if (state_ == kSmtpSecondCredential && code == 334 && auth_chosen_ == kSmtpAuthDigestMd5 &&
      !digest_confirmed_) {
    // RFC 2831: the server's rspauth is acknowledged by an empty answer.
    digest_confirmed_ = true;
    // Written straight to the buffer, because SendLine ignores an empty text.
    out_->AppendCrLf();
    Expect(kSmtpSecondCredential);
  } else if (state_ == kSmtpSecondCredential) {
    SendMailFrom();
  } else if (code == 334 && state_ == kSmtpAuthSent) {
    AnswerChallenge();
  } else if (code == 334 && auth_chosen_ == kSmtpAuthLogin) {
    SendSecretLine(Base64(StationTexts().MailPassword()));
    Expect(kSmtpSecondCredential);
  }
}

void TSocketSMTP::StepEnvelope(int32_t code) {
  // MAIL FROM and RCPT TO share this step, and the state tells which of them was accepted.
  if (code == 250 || code == 251) {
    if (state_ == kSmtpMailFromSent) {
      SendLine("RCPT TO:<" + mail_->Recipient() + ">");
      Expect(kSmtpRcptToSent);
    } else {
      SendLine("DATA");
      Expect(kSmtpDataSent);
    }
  } else if (code == 421) {
    Finish(kMailParameters, kComErrorParam);
  } else if (OneOf(code, {450, 550, 551, 500, 501, 503, 553})) {
    RecipientStep(kMailFailRecipientRefused);
  } else if (code == 451) {
    Finish(kMailTimeOut, kComErrorMedia);
  } else if (code == 452 || code == 552) {
    RecipientStep(kMailFailRecipientSkipped);
  }
}

// Serves both the reply to DATA and the one to the content: 354 asks for the text and 250 confirms
// delivery. The refusals are sorted into wrong settings, a passing failure and a full mailbox.
void TSocketSMTP::StepData(int32_t code) {
  if (code == 354) {
    SendContent();
  } else if (code == 250) {
    Finish(kMailSent, kComOk);
  } else if (OneOf(code, {421, 500, 501, 503})) {
    Finish(kMailParameters, kComErrorParam);
  } else if (code == 451 || code == 554) {
    Finish(kMailTimeOut, kComErrorMedia);
  } else if (code == 452 || code == 552) {
    Finish(kMailFull, kComFull);
  } else if (code == 550) {
    RecipientStep(kMailFailRecipientRefused);
  }
}

void TSocketSMTP::ChooseAuth() {
  static constexpr struct {
    uint8_t bit;
    std::string_view command;
  } kChoices[] = {{kSmtpAuthLogin, "AUTH LOGIN"},
                  {kSmtpAuthPlain, "AUTH PLAIN"},
                  {kSmtpAuthCramMd5, "AUTH CRAM-MD5"},
                  {kSmtpAuthDigestMd5, "AUTH DIGEST-MD5"}};
  // The table's order is the preference, and the first method the server offers wins: one offering
  // PLAIN and CRAM-MD5 gets PLAIN.
  for (const auto& choice : kChoices) {
    if ((auth_methods_ & choice.bit) == 0) continue;
    auth_chosen_ = choice.bit;
    // Switched on before the first AUTH line, and off again by SendMailFrom, Finish or the closing
    // event.
    SetSecretOutput(true);
    SendLine(choice.command);
    Expect(kSmtpAuthSent);
    return;
  }
  SendMailFrom();
}

void TSocketSMTP::AnswerChallenge() {
  const std::string& user = mail_->Sender();
  const std::string& password = StationTexts().MailPassword();
  switch (auth_chosen_) {
    case kSmtpAuthLogin:
      SendSecretLine(Base64(user));
      // LOGIN returns here because the password is still to come. The other methods answer once
      // and wait for the verdict.
      Expect(kSmtpFirstCredential);
      return;
    case kSmtpAuthPlain:
      // PLAIN is an empty identity, the user and the password, parted by zero bytes: user "u" with
      // password "p" gives four bytes. The first zero is built with a count, since a "\0" literal
      // would convert to an empty string.
      SendSecretLine(Base64(std::string(1, '\0') + user + '\0' + password));
      break;
    case kSmtpAuthCramMd5:
      SendSecretLine(CramMd5Answer(user, password, challenge_));
      break;
    case kSmtpAuthDigestMd5:
      AnswerDigest(user, password);
      break;
    default:
      break;
  }
  Expect(kSmtpSecondCredential);
}

void TSocketSMTP::AnswerDigest(const std::string& user, const std::string& password) {
  const std::string challenge = Base64Decoded(challenge_);
  std::string host = DigestMd5Directive(challenge, "realm");
  if (host.empty()) host = IPToText(params_.DestAddress);
  const std::string response =
      DigestMd5Response(challenge, user, password, "smtp/" + host, DigestMd5Cnonce());
  if (response.empty()) {
    // RFC 4954's cancel: the server's refusal then ends the dialogue.
    SendLine("*");
  } else {
    SendSecretLine(Base64(response));
  }
}

void TSocketSMTP::SendMailFrom() {
  SetSecretOutput(false);
  SendLine("MAIL FROM:<" + mail_->Sender() + ">");
  Expect(kSmtpMailFromSent);
}

void TSocketSMTP::SendContent() {
  const uint32_t before = out_->Count();
  AppendSmtpContent(*out_, mail_->View());
  if (NetTraceOn()) {
    Trace(kTraceTx, "(" + std::to_string(out_->Count() - before) + " bytes)");
  }
  Expect(kSmtpContentSent);
  // Must follow Expect, which sets the normal deadline. A buffer of 122000 bytes gives 61 blocks,
  // so 122 seconds; one byte less gives 120 and the normal deadline stands.
  if (OnModem()) {
    const int32_t secs = int32_t(out_->Count() / kModemBytesPer2Secs) * 2;
    if (secs >= 121) deadline_ = UptimeSecs() + secs;
  }
}

void TSocketSMTP::Expect(uint8_t state) {
  state_ = state;
  deadline_ = UptimeSecs() + kSmtpReplySecs;
}

// The mail's status is final here, before the server answers QUIT. The close reason is kept for
// the 221 reply, and masking is switched off because a log-in may be broken off midway.
void TSocketSMTP::Finish(uint8_t status, TComResult reason) {
  SetSecretOutput(false);
  mail_->Status = status;
  close_reason_ = reason;
  SendLine("QUIT");
  state_ = kSmtpQuitSent;
  deadline_ = UptimeSecs() + kSmtpQuitSecs;
}

// Only marks the session. A following tick closes it, once the output buffer is empty.
void TSocketSMTP::EndSession(TComResult reason) {
  close_reason_ = reason;
  state_ = kSmtpClosing;
}

void TSocketSMTP::RecipientStep(uint8_t phase) {
  mail_->SetFailPhase(phase);
  // A refusal ends the dialogue. A skipped recipient goes on to DATA, and the reply to that
  // settles the mail.
  if (phase != kMailFailRecipientSkipped) {
    Finish(kMailParameters, kComErrorParam);
    return;
  }
  SendLine("DATA");
  Expect(kSmtpDataSent);
}

void TSocketSMTP::SendLine(std::string_view text) {
  if (text.empty()) return;
  out_->AppendStr(text);
  out_->AppendCrLf();
  Trace(kTraceTx, text);
}

// The bytes go out unchanged, but the trace shows only the mask, so credentials must not pass
// through SendLine.
void TSocketSMTP::SendSecretLine(std::string_view text) {
  out_->AppendStr(text);
  out_->AppendCrLf();
  Trace(kTraceTx, kTraceMask);
}

void TSocketSMTP::SetSecretOutput(bool on) {
  // A channel of another type has no such switch and is left alone.
  if (auto* cv = dynamic_cast<TCvTCPWin*>(Cv())) cv->SetSecretOutput(on);
}

void TSocketSMTP::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

bool TSocketSMTP::OnModem() const {
  auto* net = dynamic_cast<const TNodNetIPVumo*>(Net());
  return net != nullptr && net->IsModemNetwork();
}

void TMessagerieSMTP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("SMTP", kProtocolSMTP, TSocketSMTP::StaticClass(), d);
}

void RegisterSmtpProtocol() { RegisterProtocolClass(TMessagerieSMTP::StaticClass()); }
