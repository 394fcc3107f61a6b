// The SMTP client's reader of the server's replies: one line per call, taken
// out of the session's input buffer, and the AUTH capability line of the
// EHLO answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TBuffer;

// The longest reply line taken at once (RFC 5321's limit for a reply line,
// CR LF included); a longer line comes in pieces.
inline constexpr uint32_t kSmtpReplyMax = 512;

struct TSmtpReply {
  bool Got = false;   // a line was taken
  int32_t Code = 0;   // 0 for a continuation line (such as "250-...")
  std::string Line;   // without control characters
  std::string Text;   // the line from its fifth character on
};

// Takes the bytes up to and including the next CR (at most 512: a longer
// line is taken 512 bytes at a time) out of the input; nothing while no CR
// came and fewer than 512 bytes wait. The code is the three digits that
// begin a line of exactly three characters or one whose fourth is a blank.
TSmtpReply TakeSmtpReply(TBuffer& input);

// Authentication mechanisms (bits of the offered set).
enum : uint8_t {
  kSmtpAuthLogin = 2,
  kSmtpAuthPlain = 4,
  kSmtpAuthCramMd5 = 8,
  kSmtpAuthDigestMd5 = 16,
};
// True when the reply text's first word is "AUTH" (any case); methods then
// holds the mechanisms its further words name.
bool ParseSmtpAuthLine(std::string_view text, uint8_t& methods);
