// TMail: one outgoing e-mail, the bytes handed to the SMTP client after DATA
// (header lines and body) with the envelope the client needs and the status
// the client writes back.
//
// Headers. "To", "From", "Subject" and "Date" always; "MIME-Version" and the
// multipart "Content-Type" with the boundary when the mail is multipart. The
// header values come from settings, templates and event texts: every
// control character in them (CR and LF above all) becomes a blank before it
// is written, so no value can start a header line of its own. A subject with
// bytes above 127 is written as RFC 2047 encoded words in the station's own
// character set, Windows-1252; so is the charset of the text parts.
//
// Parts. A multipart mail takes parts (AddPart) and their contents
// (AppendContent, or TBuffer's appends for text); Close writes the closing
// boundary. A plain mail holds the four header lines only: the part calls do
// nothing on it.
//
// The boundary is "wMailID" and a number no other mail alive in the process
// has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"

// The mail's delivery status, written by the SMTP client.
enum : uint8_t {
  kMailNothing = 0,    // "---"
  kMailToSend = 1,     // "To Send"
  kMailSending = 2,    // "Sending"
  kMailSent = 3,       // "Sent"
  kMailTimeOut = 4,    // "TimeOut"
  kMailUnknown = 5,    // "Unknown"
  kMailParameters = 6, // "Parameters": a refused address or command
  kMailFull = 7,       // "Full": the server's storage is full
};
// The status's name; "Unknown" for a value outside 0..7.
std::string_view MailStatusText(uint8_t status);

// Failure phases (SetFailPhase).
enum : uint8_t {
  kMailFailNone = 0,
  kMailFailRecipientSkipped = 1,  // a recipient was not taken; the mail goes on
  kMailFailRecipientRefused = 2,  // the recipient was refused: status 6
};

// Content codes of AddPart.
enum : uint8_t {
  kMailPartBinary = 1,  // application/octet-stream, base64
  kMailPartText = 2,    // text/plain
};

inline constexpr size_t kMailAddressMax = 63;
inline constexpr size_t kMailSubjectMax = 255;
inline constexpr size_t kMailPartNameMax = 127;
inline constexpr size_t kMailBase64Line = 76;

// A header value as written: each control character a blank.
std::string MailHeaderValue(std::string_view text);
// Whether the text is a plain mailbox address local@domain (at most 63
// characters, no blank, control character, angle bracket or other special,
// a domain of letters, digits, "-" and "."): what RCPT TO and MAIL FROM take.
bool MailAddressValid(std::string_view address);
// The subject as a header value: unchanged when 7-bit, else RFC 2047 "Q"
// encoded words of the Windows-1252 bytes, folded onto continuation lines.
std::string MailSubjectHeader(std::string_view subject);
// "Ddd, dd Mmm yyyy hh:mm:ss" of kernel seconds (UTC), English names.
std::string MailDateText(int32_t utc_secs);
// Appends the bytes base64-encoded, in lines of 76 characters separated by
// CR LF (none after the last line). False when memory is refused.
bool AppendBase64Lines(TBuffer& out, std::string_view bytes);

class TMail : public TBuffer {
 public:
  // Fills the fields and writes the header lines. Sender and recipient are
  // cut to 63 characters, the subject to 255.
  static std::unique_ptr<TMail> Create(std::string_view sender, bool multipart,
                                       std::string_view subject, std::string_view recipient);
  ~TMail() override;

  // Starts a body part: a content code and a file name (cut to 127; empty
  // for an inline part). Multipart mails only.
  bool AddPart(uint8_t code, std::string_view name);
  // Appends the buffer's bytes. Multipart mails only.
  bool AppendContent(const TBuffer& content);
  // The closing boundary. Multipart mails only.
  bool Close();
  // Phase 2 also sets the status to 6 ("Parameters").
  void SetFailPhase(uint8_t phase);

  uint8_t Status = kMailNothing;
  int32_t CreationTime = 0;  // UTC kernel seconds
  const std::string& Sender() const { return sender_; }
  const std::string& Recipient() const { return recipient_; }
  const std::string& Subject() const { return subject_; }
  const std::string& Boundary() const { return boundary_; }
  bool Multipart() const { return multipart_; }
  uint8_t FailPhase() const { return fail_phase_; }

 private:
  TMail();
  std::string sender_;
  std::string recipient_;
  std::string subject_;
  std::string boundary_;
  uint32_t boundary_id_ = 0;
  uint8_t fail_phase_ = kMailFailNone;
  bool multipart_ = false;
};
