/*
 * Reads JSON by recursive descent into a tree of TJsonValue and decodes the leaves only when
 * asked. ParseJson runs a TJsonParser, whose Value picks a routine by the first character; Array
 * and Object call Value again for what they hold. These routines share one position, and a failure
 * ends the whole parse with that position as the error offset. Strings and numbers are checked
 * while parsing but stored as written. Text and Number convert them later without checking again,
 * so a looser grammar in the parser would break them.
 */
#include "kernel/lib/json_reader.h"

#include <cstdlib>
#include <algorithm>
#include <cstdint>

#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"

double TJsonValue::Number() const {
  // A quoted "12" also gives 0 here, so a caller that must tell a real 0 from another kind asks
  // IsNumber first.
  if (type_ != TJsonType::Number) return 0;
  // The grammar was checked while reading.
  return std::strtod(raw_.c_str(), nullptr);
}

namespace {

// The caller guarantees four hex digits from at on; no bound is tested here. "00e9" gives 0xE9.
uint32_t Hex4(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v * 16 + uint32_t(HexDigitValue(s[at + i]));
  return v;
}

// One UTF-8 character from s at i (i moves past it); U+FFFD for a byte that
// does not start a well-formed sequence.
uint32_t NextUtf8(std::string_view s, size_t& i) {
  const auto c = static_cast<uint8_t>(s[i++]);
  if (c < 0x80) return c;
  const int more = c >= 0xF0 && c < 0xF5   ? 3
                   : c >= 0xE0 && c < 0xF0 ? 2
                   : c >= 0xC2 && c < 0xE0 ? 1
                                           : -1;
  if (more < 0) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // more bytes. For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 is 0xE9.
  uint32_t cp = c & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    // i stays on the byte that broke the sequence, so the next call reads that byte as a start of
    // its own.
    if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string TJsonValue::Text() const {
  if (type_ == TJsonType::Number) return std::string(raw_);
  if (type_ != TJsonType::String) return {};
  std::string out;
  // Each decoded character yields one byte and uses at least one raw byte, so the output never
  // outgrows this reservation.
  out.reserve(raw_.size());
  size_t i = 0;
  while (i < raw_.size()) {
    uint32_t cp;
    if (raw_[i] != '\\') {
      cp = NextUtf8(raw_, i);
    } else {
      // The reader checked every escape.
      char e = raw_[i + 1];
      i += 2;
      switch (e) {
        case 'b': cp = 8; break;
        case 'f': cp = 12; break;
        case 'n': cp = 10; break;
        case 'r': cp = 13; break;
        case 't': cp = 9; break;
        case 'u':
          cp = Hex4(raw_, i);
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= raw_.size() && raw_[i] == '\\' &&
              raw_[i + 1] == 'u') {
            uint32_t low = Hex4(raw_, i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            }
          }
          break;
        // The quote, the backslash and the slash stand for themselves.
        default: cp = static_cast<uint8_t>(e); break;
      }
    }
    uint8_t byte;
    out.push_back(UnicodeToCp1252(cp, byte) ? static_cast<char>(byte) : ' ');
  }
  return out;
}

const TJsonValue* TJsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : members_)
    if (key == name) return &value;
  return nullptr;
}

// Serves one text only, since position, count and error are never reset. It is a friend of
// TJsonValue and fills the fields directly. The text is held as a view and must outlive the
// parser.
class TJsonParser {
 public:
  explicit TJsonParser(std::string_view text) : text_(text) {}

  bool Document(TJsonValue& value) {
    SkipBlanks();
    if (!Value(value, 0)) return false;
    SkipBlanks();
    if (pos_ != text_.size()) return Fail("unexpected text after the value");
    return true;
  }

  std::string Error() const { return error_ + " at byte " + std::to_string(pos_); }

 private:
  // Returns false so that callers can write return Fail(...). The first message is kept.
  bool Fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  void SkipBlanks() {
    while (!AtEnd()) {
      char c = Peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  bool Literal(std::string_view word, TJsonType type, TJsonValue& value) {
    // Value has ruled out the end of the text, so substr cannot throw; a tail that is too short
    // simply compares unequal. Letters after the word, as in "truex", are left for the caller to
    // refuse.
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown word");
    pos_ += word.size();
    value.type_ = type;
    return true;
  }

  bool Value(TJsonValue& value, int depth) {
    // Containers count as well as their contents: "[0,0]" is three values. Exactly kJsonMaxValues
    // are still accepted.
    if (++count_ > kJsonMaxValues) return Fail("too many values");
    if (AtEnd()) return Fail("a value is missing");
    switch (Peek()) {
      // Only containers add to the depth: the outermost one gets 1, and one past kJsonMaxDepth is
      // refused before it recurses. This is what bounds the stack.
      case '{': return Object(value, depth + 1);
      case '[': return Array(value, depth + 1);
      case '"':
        value.type_ = TJsonType::String;
        return String(value.raw_);
      case 't': return Literal("true", TJsonType::True, value);
      case 'f': return Literal("false", TJsonType::False, value);
      case 'n': return Literal("null", TJsonType::Null, value);
      default: return NumberValue(value);
    }
  }

  bool Digits() {
    size_t start = pos_;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool NumberValue(TJsonValue& value) {
    size_t start = pos_;
    if (!AtEnd() && Peek() == '-') ++pos_;
    if (AtEnd()) return Fail("bad number");
    if (Peek() == '0') {
      // Nothing may follow a leading zero but a fraction or exponent. In "01" the number ends
      // after the 0, and the caller then refuses the 1.
      ++pos_;
    } else if (!Digits()) {
      return Fail("unexpected character");
    }
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (!Digits()) return Fail("bad number");
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (!Digits()) return Fail("bad number");
    }
    value.type_ = TJsonType::Number;
    value.raw_.assign(text_.substr(start, pos_ - start));
    return true;
  }

  static bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  // One well-formed UTF-8 sequence from the position (no overlong form, no
  // surrogate, nothing above U+10FFFF); the position moves past it.
  bool Utf8Sequence() {
    const auto c = static_cast<uint8_t>(Peek());
    int more;
    // The narrower bounds refuse what the lead byte alone lets through: after E0 and F0 the
    // overlong forms, after ED the surrogates (ED A0 80 is U+D800), after F4 anything above
    // U+10FFFF.
    uint32_t low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int i = 1; i <= more; ++i) {
      if (pos_ + i >= text_.size()) return false;
      const auto b = static_cast<uint8_t>(text_[pos_ + i]);
      if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return false;
    }
    // The position moves only once the whole sequence has passed, so an error points at its lead
    // byte.
    pos_ += size_t(more) + 1;
    return true;
  }

  // The raw content between the quotes; escapes are checked, not decoded.
  bool String(std::string& raw) {
    ++pos_;  // opening quote
    size_t start = pos_;
    while (true) {
      if (AtEnd()) return Fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') break;
      if (c < 0x20) return Fail("control character in a string");
      if (c >= 0x80) {
        if (!Utf8Sequence()) return Fail("invalid UTF-8 in a string");
        // Utf8Sequence has already moved past the character; the step at the end of the loop would
        // skip one more byte.
        continue;
      }
      if (c == '\\') {
        ++pos_;
        if (AtEnd()) return Fail("unterminated string");
        char e = Peek();
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i)
            if (pos_ + i >= text_.size() || !Hex(text_[pos_ + i])) return Fail("bad \\u escape");
          pos_ += 4;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return Fail("bad escape");
        }
      }
      ++pos_;
    }
    raw.assign(text_.substr(start, pos_ - start));
    ++pos_;  // closing quote
    return true;
  }

  bool Array(TJsonValue& value, int depth) {
    if (depth > kJsonMaxDepth) return Fail("nested too deep");
    value.type_ = TJsonType::Array;
    ++pos_;
    SkipBlanks();
    // The empty array is handled apart, so that after a comma a value is required and "[1,]"
    // fails.
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // The item is built in place. The reference stays valid during the nested call, which adds
      // only to the item's own vectors.
      value.items_.emplace_back();
      if (!Value(value.items_.back(), depth)) return false;
      SkipBlanks();
      if (AtEnd()) return Fail("unterminated array");
      char c = Peek();
      ++pos_;
      if (c == ']') return true;
      if (c != ',') {
        // Steps back so that the error offset is that of the wrong character.
        --pos_;
        return Fail("expected , or ]");
      }
    }
  }

  bool Object(TJsonValue& value, int depth) {
    if (depth > kJsonMaxDepth) return Fail("nested too deep");
    value.type_ = TJsonType::Object;
    ++pos_;
    SkipBlanks();
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipBlanks();
      if (AtEnd() || Peek() != '"') return Fail("expected a member name");
      std::string name;
      if (!String(name)) return false;
      SkipBlanks();
      if (AtEnd() || Peek() != ':') return Fail("expected :");
      ++pos_;
      SkipBlanks();
      // Duplicate names are all kept, in order; Find then returns the first.
      value.members_.emplace_back(std::move(name), TJsonValue{});
      if (!Value(value.members_.back().second, depth)) return false;
      SkipBlanks();
      if (AtEnd()) return Fail("unterminated object");
      char c = Peek();
      ++pos_;
      if (c == '}') return true;
      if (c != ',') {
        --pos_;
        return Fail("expected , or }");
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t count_ = 0;
  std::string error_;
};

bool ParseJson(std::string_view text, TJsonValue& value, std::string* error) {
  TJsonParser parser(text);
  // Parsing goes into a local tree, so the caller's value never holds half a document.
  TJsonValue result;
  if (!parser.Document(result)) {
    value = TJsonValue{};
    if (error) *error = parser.Error();
    return false;
  }
  value = std::move(result);
  if (error) error->clear();
  return true;
}

namespace {

// Scalars count 0 and each container adds one: [[1],2] gives 2. The recursion is bounded because
// the parser has already limited the tree.
int Depth(const TJsonValue& v) {
  int deepest = 0;
  for (const TJsonValue& item : v.Items()) deepest = std::max(deepest, Depth(item));
  for (const auto& member : v.Members()) deepest = std::max(deepest, Depth(member.second));
  return v.IsArray() || v.IsObject() ? deepest + 1 : deepest;
}

}  // namespace

bool JsonTextValid(std::string_view text, int max_depth, size_t max_bytes) {
  TJsonValue value;
  // The order matters: an oversized text is refused before any parsing, and the depth is measured
  // only on a tree that was read. With max_depth 0 only a scalar passes.
  return text.size() <= max_bytes && ParseJson(text, value) && Depth(value) <= max_depth;
}
