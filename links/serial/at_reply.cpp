/*
 * Classifies one line of a modem's answer and picks values out of it. AtReplyCode names the reply;
 * the field helpers cut views out of the line, and AtNumber turns them into bounded numbers. No
 * state is kept, and the views last only as long as the caller's text.
 */
#include "links/serial/at_reply.h"

#include <array>

namespace {

// In the order of the search, from code 3 on.
constexpr std::array<std::string_view, 27> kReplies = {
    "OK",           "RING",          "CONNECT",      "+CME",    "+CMS",       "ERROR",
    "NO CARRIER",   "NO DIALTONE",   "BUSY",         "NO ANSWER", "DELAYED",  "BLACKLISTED",
    "BLACKLIST FULL", "+CPIN: READY", "+CPIN: SIM",  "+CPMS:",  "+CMTI:",     "+CMGR:",
    "+CREG:",       "+CGREG:",       "+IO=",         "+CGCLASS", "+CSQ:",     ">",
    "+CMGF:",       "+WIMEI:",       "+CGATT:"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string AtCleanLine(std::string_view bytes) {
  std::string line;
  for (char c : bytes) {
    // The cast keeps bytes above 127, which a signed char would make negative.
    if (static_cast<uint8_t>(c) >= 32) line.push_back(c);
  }
  return std::string(Trim(line));
}

uint8_t AtReplyCode(std::string_view line) {
  std::string upper(line);
  for (char& c : upper) c = Upper(c);
  // The code is the table index plus 3, so table and enum must change together. The first hit
  // wins: "+CME ERROR: 515" stops at index 3, code 6, before "ERROR".
  for (size_t i = 0; i < kReplies.size(); ++i) {
    if (upper.find(kReplies[i]) != std::string::npos) return static_cast<uint8_t>(i + 3);
  }
  const std::string_view t = Trim(line);
  // All characters must be digits, since AtNumber alone would read "0x" as 0.
  if (!t.empty() && t.size() <= 3 && t.find_first_not_of("0123456789") == std::string_view::npos &&
      AtNumber(t) == 0) {
    return kAtOk;
  }
  return kAtNone;
}

std::string_view AtReplyValue(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(line.substr(colon + 1));
}

std::string_view AtReplyField(std::string_view line, size_t n) {
  std::string_view rest = AtReplyValue(line);
  // Quotes are not honoured: a comma inside them also parts fields.
  for (size_t i = 1; i < n; ++i) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  return Trim(rest.substr(0, rest.find(',')));
}

int32_t AtNumber(std::string_view text) {
  text = Trim(text);
  int32_t value = -1;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value < 0 ? 0 : value;
    // The largest step is 999998 * 10 + 9 = 9999989, well within 32 bits, before the cap applies.
    if (value < 999999) value = value * 10 + (c - '0');
    if (value > 999999) value = 999999;
  }
  return value;
}

bool AtErrorNumber(std::string_view line, int32_t& number) {
  std::string upper(line);
  for (char& c : upper) c = Upper(c);
  const size_t at = upper.find("ERROR:");
  if (at == std::string::npos) return false;
  number = AtNumber(line.substr(at + 6));
  // "ERROR:" without digits still counts as an error, with number 0.
  if (number < 0) number = 0;
  return true;
}

int32_t AtRegistrationStatus(std::string_view line) {
  const std::string_view value = AtReplyValue(line);
  if (value.find(',') == std::string_view::npos) return AtNumber(value);
  return AtNumber(AtReplyField(line, 2));
}
