/*
 * Cuts script source into lines, lines into words, and matches words to keyword codes.
 * ScriptNextWord is called repeatedly on one line, moving the caller's position until it returns
 * an empty word. No state is kept between calls.
 */
#include "logic/formula/script_words.h"

#include <array>

#include "kernel/lib/text_ops.h"

namespace {

constexpr size_t kLineMax = 255;

struct TKeyword {
  std::string_view Word;
  uint8_t Code;
};

constexpr std::array<TKeyword, 17> kKeywords = {{
    {"BREAK", kKwBreak},   {"END", kKwEnd},       {"IF", kKwIf},         {"THEN", kKwThen},
    {"ELSE", kKwElse},     {"REPEAT", kKwRepeat}, {"UNTIL", kKwUntil},   {"WHILE", kKwWhile},
    {"FOR", kKwFor},       {"VAR", kKwVar},       {"ARG", kKwArg},       {"RESULT", kKwResult},
    {"EXIT", kKwExit},     {"IN", kKwIn},         {"OUT", kKwOut},       {"WAIT", kKwWait},
    {"RAZ", kKwRaz},
}};

void FlushLine(std::string& line, std::vector<std::string>& out) {
  // A line beyond 255 bytes is cut, and the rest is lost.
  if (!line.empty()) out.push_back(line.substr(0, kLineMax));
  line.clear();
}

}  // namespace

std::vector<std::string> ScriptLines(std::string_view source) {
  std::vector<std::string> out;
  std::string line;
  char prev = 0;
  for (char c : source) {
    // The line feed of a CR LF pair fails this test and is then dropped as a control character.
    if (c == '\r' || (c == '\n' && prev != '\r')) {
      FlushLine(line, out);
    } else if (uint8_t(c) >= 32 && c != 127) {
      line.push_back(c);
    }
    prev = c;
  }
  FlushLine(line, out);
  return out;
}

std::string ScriptNextWord(std::string_view line, size_t& pos, bool first_word) {
  bool skipped_equal = false;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '=')) {
    if (line[pos] == '=') skipped_equal = true;
    ++pos;
  }
  // Text after an equal sign is one word, blanks included, so a value needs no quotes or
  // parentheses.
  if (skipped_equal) {
    std::string rest(line.substr(pos));
    pos = line.size();
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    return rest;
  }
  const size_t start = pos;
  char quote = 0;
  int depth = 0;
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray closing parenthesis must not take the depth below zero, or later blanks would no
      // longer split words.
      if (depth > 0) --depth;
    } else if (depth == 0 && (c == ' ' || (first_word && c == '='))) {
      break;
    }
  }
  return std::string(line.substr(start, pos - start));
}

uint8_t ScriptKeyword(std::string_view word, bool routine, bool no_task) {
  if (word.substr(0, 2) == "//") return kKwComment;
  // No keyword is longer than six letters.
  if (word.size() > 6) return kKwNone;
  for (const TKeyword& k : kKeywords) {
    if (!StrSameText(word, k.Word)) continue;
    // A keyword that this kind of script lacks is reported as an ordinary word, not as an error.
    if ((k.Code == kKwArg || k.Code == kKwResult) && !routine) return kKwNone;
    const bool task_only = k.Code == kKwExit || k.Code == kKwIn || k.Code == kKwOut ||
                           k.Code == kKwWait || k.Code == kKwRaz;
    if (task_only && no_task) return kKwNone;
    return k.Code;
  }
  return kKwNone;
}
