// The push text: what a publication hands a peer, lines ended by CR and
// fields separated by TAB. The first line is the header (identity; log-in;
// "2C"; the time-zone offset in seconds; "True"/"False" for summer time; an
// empty field), then one line per ring entry:
//   marker        date; "SITE"; identity; V7.R. (BuildEnd: V7.R.|count); text
//   journal line  date; object path; caption; E7.R. or J7.R.; the rest
//   value         date; full path; caption; kind; value text
// Dates are 14 digits, year first (UTC); captions and texts have their
// control characters turned into blanks.
//
// The kind column: letter (V value, T trace, E live event, J journal build
// line), value type digit 1..7, "W" settable, "R" readable, "F" flag, each
// else "."; optionally "|" and a decimal number.
//
// The reader below is for the peer's side and for tests: it takes the text
// apart, bounded (kVOPPushLinesMax lines, kVOPPushFieldsMax fields a line),
// and trusts nothing in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kVOPPushTextMax = 1298;
inline constexpr size_t kVOPPushLinesMax = 4096;
inline constexpr size_t kVOPPushFieldsMax = 16;

std::string VOPDateText(int32_t utc);
std::string VOPBlankControls(std::string_view text);
std::string VOPKindColumn(char letter, uint8_t type, bool settable, bool readable, bool flag);

struct TVOPKindColumn {
  char Letter = 0;
  uint8_t Type = 0;  // 1..7, else 0
  bool Settable = false;
  bool Readable = false;
  bool Flag = false;
  bool HasNumber = false;
  int32_t Number = 0;
};
// False for a text of 4 characters or fewer.
bool VOPKindColumnParse(std::string_view text, TVOPKindColumn& out);

std::string VOPPushHeaderLine(std::string_view identity, std::string_view login,
                              int32_t time_zone_secs, bool summer);

// A push text taken apart: each line's fields (the header first). False
// when it is not one (no CR-ended header of six fields, too many lines).
struct TVOPPushText {
  std::string Identity;
  std::string Login;
  std::vector<std::vector<std::string>> Lines;  // after the header
};
bool VOPReadPushText(std::string_view text, TVOPPushText& out);
