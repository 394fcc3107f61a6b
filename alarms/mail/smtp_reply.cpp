/*
 * Cuts single reply lines out of a byte buffer that may hold part of a line or several, and reads
 * the mechanisms out of an AUTH line. Nothing is kept between calls: an unfinished line stays in
 * the caller's buffer until its CR arrives.
 */
#include "alarms/mail/smtp_reply.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/lib/buffer.h"

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TSmtpReply TakeSmtpReply(TBuffer& input) {
  TSmtpReply reply;
  const uint32_t window = std::min(input.Count(), kSmtpReplyMax);
  const auto* cr = static_cast<const uint8_t*>(std::memchr(input.Data(), '\r', window));
  uint32_t n = 0;
  if (cr != nullptr) {
    n = static_cast<uint32_t>(cr - input.Data()) + 1;
  } else if (input.Count() >= kSmtpReplyMax) {
    n = kSmtpReplyMax;
  } else {
    return reply;
  }
  reply.Got = true;
  reply.Line.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const auto c = static_cast<char>(input.Data()[i]);
    // Drops the CR, and also the LF that a CR LF pair leaves at the front of the input for the
    // next call; kept, it would push the code's digits off index 0.
    if (static_cast<uint8_t>(c) >= 32) reply.Line.push_back(c);
  }
  // The two ranges can overlap, which memcpy does not allow.
  std::memmove(input.Data(), input.Data() + n, input.Count() - n);
  input.SetSize(input.Count() - n);
  const std::string& line = reply.Line;
  if (line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
      (line.size() == 3 || line[3] == ' ')) {
    reply.Code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  }
  if (line.size() > 4) reply.Text = line.substr(4);
  return reply;
}

bool ParseSmtpAuthLine(std::string_view text, uint8_t& methods) {
  constexpr std::string_view kBlanks = " \t";
  bool first = true;
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::string_view word = text.substr(0, text.find_first_of(kBlanks));
    text.remove_prefix(word.size());
    if (first) {
      // "AUTH=LOGIN" is a single word here, so it fails the match and methods keeps the caller's
      // value.
      if (!SameWord(word, "AUTH")) return false;
      first = false;
      methods = 0;
      continue;
    }
    // Unknown words add no bit: "AUTH LOGIN GSSAPI PLAIN" gives 2 | 4 = 6.
    if (SameWord(word, "LOGIN")) methods |= kSmtpAuthLogin;
    if (SameWord(word, "PLAIN")) methods |= kSmtpAuthPlain;
    if (SameWord(word, "CRAM-MD5")) methods |= kSmtpAuthCramMd5;
    if (SameWord(word, "DIGEST-MD5")) methods |= kSmtpAuthDigestMd5;
  }
  // Still true for empty or blank text, which therefore returns false.
  return !first;
}
