/*
 * Builds a mail as one run of bytes in a buffer: header lines first, then, for a multipart mail,
 * parts set apart by boundary lines. Create writes the header; the caller then opens each part
 * with AddPart, appends its content, and calls Close once at the end. Every call simply appends,
 * so this order is the caller's to keep. The free functions clean, check and encode the values,
 * and AppendBase64Lines fills a binary part in the same buffer. Refused memory shows as false, or
 * as null from Create.
 */
#include "alarms/mail/mail.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/text_ops.h"

namespace {

// Indexed by the status values of mail.h, so both must keep the same order.
constexpr std::string_view kStatusTexts[] = {"---",     "To Send",    "Sending",
                                             "Sent",    "TimeOut",    "Unknown",
                                             "Parameters", "Full"};
constexpr std::string_view kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The station's texts are Windows-1252 bytes.
constexpr std::string_view kCharset = "windows-1252";
constexpr std::string_view kWordStart = "=?windows-1252?Q?";
// RFC 2047: an encoded word is at most 75 characters.
constexpr size_t kEncodedWordMax = 75;
constexpr char kHex[] = "0123456789ABCDEF";

// Numbers of the mails alive now; a new mail takes the next one. A 32-bit
// count does not come round while any mail of its first turn is still alive.
uint32_t NextBoundaryId() {
  static uint32_t last = 0;
  return ++last;
}

bool IsSpecial(char c) {
  return std::string_view("()<>[]:;,\\\"").find(c) != std::string_view::npos;
}

// "=", "?" and "_" are not plain: inside an encoded word they start an escape, separate the fields
// and stand for a blank.
bool QPlain(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '!' || c == '*' || c == '+' || c == '-' || c == '/';
}

}  // namespace

std::string_view MailStatusText(uint8_t status) {
  return status < std::size(kStatusTexts) ? kStatusTexts[status] : kStatusTexts[kMailUnknown];
}

std::string MailHeaderValue(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The cast keeps the Windows-1252 letters above 127: in a signed char they are negative and
    // would pass for control characters.
    if (static_cast<uint8_t>(c) < 32 || c == 127) c = ' ';
  }
  return out;
}

bool MailAddressValid(std::string_view address) {
  if (address.empty() || address.size() > kMailAddressMax) return false;
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : address.substr(0, at)) {
    const auto b = static_cast<uint8_t>(c);
    if (b <= 32 || b >= 127 || IsSpecial(c)) return false;
  }
  const std::string_view domain = address.substr(at + 1);
  // front and back need a non-empty domain, which the test on the "@" position has already made
  // sure of.
  if (domain.front() == '.' || domain.back() == '.') return false;
  for (char c : domain) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string MailSubjectHeader(std::string_view subject) {
  const std::string clean = MailHeaderValue(subject);
  bool eight_bit = false;
  for (char c : clean) eight_bit = eight_bit || static_cast<uint8_t>(c) > 127;
  if (!eight_bit) return clean;
  std::string out;
  std::string word(kWordStart);
  for (char c : clean) {
    const auto b = static_cast<uint8_t>(c);
    std::string code;
    if (b == ' ') {
      code = "_";
    } else if (QPlain(b)) {
      code = std::string(1, c);
    } else {
      code = {'=', kHex[b >> 4], kHex[b & 15]};
    }
    // The 2 leaves room for the closing "?=". The word start takes 17 characters, so 56 remain: 56
    // plain letters, or 18 escapes of three characters. The test comes before the append, so an
    // escape is never split between two words.
    if (word.size() + code.size() + 2 > kEncodedWordMax) {
      out += word + "?=\r\n ";
      word = kWordStart;
    }
    word += code;
  }
  return out + word + "?=";
}

std::string MailDateText(int32_t utc_secs) {
  const TDateRec d = SecsToDateRec(utc_secs);
  char text[40];
  // Adding 6 modulo 7 turns day 1 into index 0, Monday, and both 0 and 7 into 6, Sunday; month 1
  // becomes index 0 in the same way. The names can go to %s through data() only because they are
  // literals, ended by a NUL.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d",
                kDayNames[(DayOfWeek(utc_secs) + 6) % 7].data(), d.day,
                kMonthNames[(d.month + 11) % 12].data(), kCalendarFirstYear + d.year, d.hour,
                d.minute, d.second);
  return text;
}

bool AppendBase64Lines(TBuffer& out, std::string_view bytes) {
  // Three input bytes make four characters: 57 bytes fill one line of 76.
  constexpr size_t kBytesPerLine = kMailBase64Line / 4 * 3;
  const uint64_t lines = (bytes.size() + kBytesPerLine - 1) / kBytesPerLine;
  // For 100 bytes: 2 lines, 34 groups of four characters are 136, and one CR LF between the lines
  // makes 138. This must equal what the loop below writes, byte for byte.
  const uint64_t size = (bytes.size() + 2) / 3 * 4 + (lines > 0 ? (lines - 1) * 2 : 0);
  const uint32_t start = out.Count();
  // The whole text is laid out once in place (libcrypto encodes each line):
  // a large attachment is neither grown step by step nor copied.
  if (start + size > kHostMemMax || !out.SetSize(uint32_t(start + size))) return false;
  // Taken after the resize, so that it points into the buffer as it now stands.
  uint8_t* dst = out.Data() + start;
  const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
  uint8_t line[kMailBase64Line + 1];  // the encoder ends its text with a NUL
  for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    if (at != 0) {
      *dst++ = '\r';
      *dst++ = '\n';
    }
    // 57 is a multiple of 3, so "=" padding can appear on the last line only.
    const int n = static_cast<int>(std::min(kBytesPerLine, bytes.size() - at));
    // Encoded straight into dst, the last line's closing NUL would land one byte past the space
    // laid out.
    const int chars = EVP_EncodeBlock(line, src + at, n);
    std::memcpy(dst, line, size_t(chars));
    dst += chars;
  }
  return true;
}

TMail::TMail() : TBuffer(1024, 1024) {}

TMail::~TMail() = default;

std::unique_ptr<TMail> TMail::Create(std::string_view sender, bool multipart,
                                     std::string_view subject, std::string_view recipient) {
  std::unique_ptr<TMail> mail(new TMail());
  mail->CreationTime = UTCNow();
  mail->sender_ = MailHeaderValue(Cut(sender, kMailAddressMax));
  mail->recipient_ = MailHeaderValue(Cut(recipient, kMailAddressMax));
  // The subject is kept uncleaned here; MailSubjectHeader cleans the copy that is written.
  mail->subject_ = Cut(subject, kMailSubjectMax);
  mail->multipart_ = multipart;
  mail->boundary_id_ = NextBoundaryId();
  mail->boundary_ = "wMailID" + std::to_string(mail->boundary_id_);
  // The first refused append stops the chain, and the half-written mail is dropped below.
  bool ok = mail->AppendStr("To: " + mail->recipient_ + "\r\n") &&
            mail->AppendStr("From: " + mail->sender_ + "\r\n") &&
            mail->AppendStr("Subject: " + MailSubjectHeader(mail->subject_) + "\r\n") &&
            mail->AppendStr("Date: " + MailDateText(mail->CreationTime) + " +0000\r\n");
  if (ok && multipart) {
    ok = mail->AppendStr("MIME-Version: 1.0\r\n") &&
         mail->AppendStr("Content-Type: multipart/mixed;Boundary=\"" + mail->boundary_ + "\"\r\n");
  }
  if (!ok) return nullptr;
  return mail;
}

bool TMail::AddPart(uint8_t code, std::string_view name) {
  if (!multipart_) return false;
  // Before the first part, the first CR LF makes the empty line that ends the mail's header. After
  // base64 content, which has no line end of its own, it closes the last line.
  std::string head = "\r\n\r\n--" + boundary_ + "\r\n";
  if (code == kMailPartText) {
    head += "Content-Type: text/plain; charset=" + std::string(kCharset) + ";";
  } else {
    head += "Content-Type: application/octet-stream";
  }
  const std::string file = MailHeaderValue(Cut(name, kMailPartNameMax));
  if (!file.empty()) {
    head += "; name=" + file + "\r\nContent-Disposition: attachment; filename=" + file;
  } else {
    head += "\r\nContent-Disposition: inline";
  }
  if (code == kMailPartBinary) head += "\r\nContent-Transfer-Encoding: base64";
  head += "\r\n\r\n";
  return AppendStr(head);
}

bool TMail::AppendContent(const TBuffer& content) {
  if (!multipart_) return false;
  // The bytes go in as they are. A part opened as kMailPartBinary is announced as base64, so its
  // content comes from AppendBase64Lines instead.
  return AppendBytes(content.Data(), content.Count());
}

bool TMail::Close() {
  if (!multipart_) return false;
  // The two dashes after the boundary mark the end of the last part.
  return AppendStr("\r\n\r\n--" + boundary_ + "--\r\n");
}

void TMail::SetFailPhase(uint8_t phase) {
  fail_phase_ = phase;
  // A skipped recipient leaves the status alone, as the mail goes on.
  if (phase == kMailFailRecipientRefused) Status = kMailParameters;
}
