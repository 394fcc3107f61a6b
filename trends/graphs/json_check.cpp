/*
 * Checks JSON by recursive descent over the text itself, without building a tree or copying
 * anything. All methods share the cursor at_ and move it past what they accept; the first false is
 * passed straight up and ends the check. Document starts the walk, Value picks a method by the
 * next character, and Object and Array come back to Value with the depth reached.
 */
#include "trends/graphs/json_check.h"

#include <cstdint>

namespace {

class TJsonChecker {
 public:
  TJsonChecker(std::string_view text, size_t max_depth) : s_(text), max_depth_(max_depth) {}

  bool Document() {
    Blanks();
    if (!Value(0)) return false;
    Blanks();
    // One value has to use up the whole text, which is why "{} {}" fails although its first value
    // is fine.
    return at_ == s_.size();
  }

 private:
  bool End() const { return at_ >= s_.size(); }
  // The zero character at the end matches none of the characters the callers look for, so they
  // need no range check of their own.
  char Peek() const { return End() ? '\0' : s_[at_]; }

  void Blanks() {
    while (!End() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
      ++at_;
  }

  bool Literal(std::string_view word) {
    // substr shortens itself at the end of the text, so "tru" simply compares unequal to "true".
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // The outermost bracket gets depth 1 and each nested one adds 1, so a limit of 64 refuses the
  // 65th open bracket.
  bool Value(size_t depth) {
    switch (Peek()) {
      case '{': return Object(depth + 1);
      case '[': return Array(depth + 1);
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }

  bool Object(size_t depth) {
    // Tested before going further down, so the limit also bounds the recursion and with it the
    // stack.
    if (depth > max_depth_) return false;
    ++at_;
    Blanks();
    // The empty object is accepted only here. After a comma the loop insists on a key, so {"a":1,}
    // fails at the brace.
    if (Peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Blanks();
      if (Peek() != '"' || !String()) return false;
      Blanks();
      if (Peek() != ':') return false;
      ++at_;
      Blanks();
      if (!Value(depth)) return false;
      Blanks();
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      if (Peek() != '}') return false;
      ++at_;
      return true;
    }
  }

  bool Array(size_t depth) {
    if (depth > max_depth_) return false;
    ++at_;
    Blanks();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      Blanks();
      if (!Value(depth)) return false;
      Blanks();
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      if (Peek() != ']') return false;
      ++at_;
      return true;
    }
  }

  static bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  // One UTF-8 sequence starting at a byte of 0x80 or more.
  bool Utf8() {
    const auto b = uint8_t(s_[at_]);
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, and bytes above F4 would lead past U+10FFFF, so
    // neither is a lead byte.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (at_ + n >= s_.size()) return false;
    for (size_t i = 1; i <= n; ++i) {
      const auto c = uint8_t(s_[at_ + i]);
      if ((c & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 29 hex, which
      // is E9.
      cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    at_ += n + 1;
    return true;
  }

  // Called with the cursor on the opening quote and leaves it just after the closing one; reaching
  // the end of the text first is a failure.
  bool String() {
    ++at_;
    while (!End()) {
      const auto c = uint8_t(s_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        const char e = Peek();
        if (e == 'u') {
          // The four digits lie at at_ + 1 to at_ + 4, so the last of these must be inside the
          // text. The step of 5 then passes the "u" and the digits.
          if (at_ + 4 >= s_.size()) return false;
          for (size_t i = 1; i <= 4; ++i)
            if (!Hex(s_[at_ + i])) return false;
          at_ += 5;
          continue;
        }
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
            e != 't') {
          return false;
        }
        ++at_;
        continue;
      }
      if (c >= 0x80) {
        if (!Utf8()) return false;
        continue;
      }
      ++at_;
    }
    return false;
  }

  bool Digits() {
    const size_t from = at_;
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return at_ > from;
  }

  bool Number() {
    if (Peek() == '-') ++at_;
    // A leading 0 ends the integer part. In "01" the 1 is left over and the caller fails on it.
    if (Peek() == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++at_;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digits()) return false;
    }
    return true;
  }

  std::string_view s_;
  size_t max_depth_;
  size_t at_ = 0;
};

}  // namespace

bool JsonTextValid(std::string_view text, size_t max_depth, size_t max_bytes) {
  if (text.size() > max_bytes) return false;
  return TJsonChecker(text, max_depth).Document();
}
