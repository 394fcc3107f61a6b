// Reading the lines a Hayes (AT-command) modem answers.
//
// A line is classified by the first known reply it contains (upper-cased,
// anywhere in the line, in the order of the table below); the helpers read
// the numbers of the replies the modem dialogue acts on. Everything here is
// bounded by the line it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reply codes (0: not recognised).
enum : uint8_t {
  kAtNone = 0,
  kAtBusyRetry = 1,   // error 515 (busy), set by the dialogue
  kAtTooMany = 2,     // repeated errors, set by the dialogue
  kAtOk = 3,
  kAtRing = 4,
  kAtConnect = 5,
  kAtCme = 6,
  kAtCms = 7,
  kAtError = 8,
  kAtNoCarrier = 9,
  kAtNoDialTone = 10,
  kAtBusy = 11,
  kAtNoAnswer = 12,
  kAtDelayed = 13,
  kAtBlacklisted = 14,
  kAtBlacklistFull = 15,
  kAtPinReady = 16,
  kAtPinSim = 17,
  kAtCpms = 18,
  kAtCmti = 19,
  kAtCmgr = 20,
  kAtCreg = 21,
  kAtCgreg = 22,
  kAtIo = 23,
  kAtCgclass = 24,
  kAtCsq = 25,
  kAtPrompt = 26,
  kAtCmgf = 27,
  kAtWimei = 28,
  kAtCgatt = 29,
};

// The code of a line (any case); an unrecognised line of at most 3 digits
// whose value is 0 counts as "OK" (the numeric form of the answer).
uint8_t AtReplyCode(std::string_view line);

// The text after the first ":" with blanks trimmed; empty without ":".
std::string_view AtReplyValue(std::string_view line);
// The n-th (1-based) ","-separated field of the text after ":", trimmed.
std::string_view AtReplyField(std::string_view line, size_t n);
// The number after "ERROR:" (false without one).
bool AtErrorNumber(std::string_view line, int32_t& number);
// Registration status of "+CREG:" / "+CGREG:": the only field, or the
// second of two or more.
int32_t AtRegistrationStatus(std::string_view line);
// The digits of a text as a number, stopping at the first other character;
// -1 when there is none. Never overflows (capped at 999999).
int32_t AtNumber(std::string_view text);
// The line without control characters and without leading and trailing
// blanks.
std::string AtCleanLine(std::string_view bytes);
