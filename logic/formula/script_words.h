// The lexical level of the script language: lines and words.
//
// A script is read line by line; a line holds one statement. Lines end at
// CR (a LF that no CR precedes also ends one, so that a text written on this
// host reads as it does on the station); control characters are removed,
// lines are cut at 255 characters and empty ones skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of a source, cleaned as above.
std::vector<std::string> ScriptLines(std::string_view source);

// Takes the next word of a line from pos (ScriptNextWord):
// - blanks and "=" before it are skipped; when an "=" was skipped, the word
//   is the whole rest of the line;
// - otherwise it runs to the next blank outside quotes and parentheses (a
//   quote opens until the same quote closes; parentheses nest); for the
//   first word of a line an "=" there also ends it.
// Quotes and parentheses stay in the word. Empty at the end of the line.
std::string ScriptNextWord(std::string_view line, size_t& pos, bool first_word);

// Keyword codes of a line's first word.
enum : uint8_t {
  kKwNone = 0,
  kKwComment = 1,
  kKwBreak = 3,
  kKwEnd = 4,
  kKwIf = 5,
  kKwThen = 6,
  kKwElse = 7,
  kKwRepeat = 8,
  kKwUntil = 9,
  kKwWhile = 10,
  kKwFor = 11,
  kKwVar = 12,
  kKwArg = 13,
  kKwResult = 14,
  kKwExit = 15,
  kKwIn = 16,
  kKwOut = 17,
  kKwWait = 18,
  kKwRaz = 19,
};

// The keyword of a first word (at most 6 characters, letters without case;
// "//" at its start makes a comment). ARG and RESULT are keywords only in
// routines, EXIT, IN, OUT, WAIT and RAZ only in tasks; elsewhere they, and
// every other word, give kKwNone.
uint8_t ScriptKeyword(std::string_view word, bool routine, bool no_task);
