/*
 * Converts short texts between Windows-1252 and UTF-8, JSON, URL, hex, Base64, xx, uu and GSM
 * 03.38 forms. Code points are the common ground: the JSON coders go through the UTF-8 and
 * Windows-1252 functions, so a character one side lacks becomes a blank rather than an error. The
 * group coders share one encoder and one decoder, told apart by the alphabet and by the value that
 * stands in for missing input. The lookup tables are built at compile time and never change, so
 * the functions keep no state between calls. Text builders that reach their length limit stop
 * quietly and return what fitted.
 */
#include "kernel/lib/encodings.h"

#include <algorithm>
#include <array>

#include "kernel/lib/char_codes.h"
#include "kernel/lib/number_text.h"

namespace {

// Longest text the capped functions return, in bytes. Several limits further down (252, 127, 189)
// are derived from it, so they have to change together.
constexpr size_t kMax = 255;
using char_codes::kHexUpper;

// Windows-1252 0x80..0x9F. The five undefined positions keep their own
// value (U+0081 ...), as browsers decode them, so that every byte survives
// the trip to UTF-8 and back.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Handles code points up to U+FFFF only, which covers whatever Cp1252ToUnicode gives. U+20AC takes
// the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Must agree with the branches of AppendUtf8: StrAnsiToUtf8 tests the room with this length before
// it appends.
size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; }

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Reads one UTF-8 character at text[i]. Answers the bytes consumed (at least
// 1) and sets cp, or sets valid to false for a sequence that is not
// well-formed: a stray continuation byte, a lead without its continuation
// bytes, an overlong form or a lead above 11110xxx. A broken sequence
// consumes its lead and the continuation bytes that follow it, up to the
// count the lead announces, so a following plain character is never eaten.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& cp, bool& valid) {
  // The caller guarantees i < text.size(); the bytes after the lead are checked against the end in
  // the loop below.
  const auto b0 = static_cast<uint8_t>(text[i]);
  valid = false;
  cp = 0;
  size_t need;
  uint32_t min;
  if (b0 < 0x80) {
    cp = b0;
    valid = true;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    need = 1, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 1;
  }
  // k counts the bytes taken, lead included. The loop stops at the first byte that is not a
  // continuation, so in C3 41 only C3 is consumed and the "A" is read next as a character of its
  // own.
  size_t k = 1;
  while (k <= need && i + k < text.size() && IsContinuation(static_cast<uint8_t>(text[i + k]))) {
    cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    ++k;
  }
  // The minimum rejects overlong forms: C0 80 has its full two bytes but yields 0, below 0x80. cp
  // is left set even when valid is false, so callers must test valid first.
  valid = k == need + 1 && cp >= min && cp <= 0x10FFFF;
  return k;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Appends a piece only when it fits whole within limit; false ends the text.
bool Put(std::string& out, std::string_view piece, size_t limit = kMax) {
  if (out.size() + piece.size() > limit) return false;
  out.append(piece);
  return true;
}

std::string UEscape(uint32_t cp) {
  std::string e = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) e.push_back(kHexUpper[cp >> shift & 15]);
  return e;
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kXxAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Character -> 6-bit value, -1 outside the alphabet.
struct TDecodeTable {
  std::array<int8_t, 256> value{};
  // Marks every slot -1 first, since 0 is a real value (the first character of the alphabet).
  // Values up to 63 fit the signed byte and leave -1 free as the mark.
  explicit constexpr TDecodeTable(std::string_view alphabet) {
    for (auto& v : value) v = -1;
    for (size_t i = 0; i < alphabet.size(); ++i) {
      value[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    }
  }
};
constexpr TDecodeTable kBase64Values(kBase64Alphabet);
constexpr TDecodeTable kXxValues(kXxAlphabet);

// Splits 24 bits into four 6-bit values, after filling absent bytes with the missing value. All
// four characters are written whatever count is; the caller decides how many to keep. "M" (0x4D)
// in Base64 gives the values 19, 16, 0, 0 with a fill of 0, but 19, 18, 0, 32 with a blank, so the
// fill already shows in the second character.
void Encode3With(const uint8_t* bytes, int count, TGroupCoding kind, uint8_t missing,
                 char out[4]) {
  uint8_t b[3] = {missing, missing, missing};
  for (int i = 0; i < count && i < 3; ++i) b[i] = bytes[i];
  const uint8_t v[4] = {
      static_cast<uint8_t>(b[0] >> 2),
      static_cast<uint8_t>((b[0] & 3) << 4 | b[1] >> 4),
      static_cast<uint8_t>((b[1] & 15) << 2 | b[2] >> 6),
      static_cast<uint8_t>(b[2] & 63),
  };
  for (int i = 0; i < 4; ++i) {
    switch (kind) {
      case kCodingBase64: out[i] = kBase64Alphabet[v[i]]; break;
      case kCodingXx: out[i] = kXxAlphabet[v[i]]; break;
      // uu adds 32 to the value, except that 0 becomes code 96 instead of a blank. The decoder's
      // mask maps both 32 and 96 back to 0.
      default: out[i] = static_cast<char>(v[i] == 0 ? 96 : v[i] + 32); break;
    }
  }
}

// Rebuilds three bytes from four characters and returns how many of them count. Base64 and xx lose
// one byte for each character outside the alphabet: "TQ==" has two, so one byte is left, 19 << 2 |
// 16 >> 4 = 77, "M". uu counts no character as invalid and so returns 3 each time.
int Decode4With(const char* chars, int count, TGroupCoding kind, uint8_t missing,
                uint8_t out[3]) {
  uint8_t k[4];
  int invalid = 0;
  for (int i = 0; i < 4; ++i) {
    // Places past count are read as the missing value. Neither 0 nor a blank is in the Base64 or
    // xx alphabet, so a short group loses bytes just as one padded with "=" does.
    const uint8_t c = i < count ? static_cast<uint8_t>(chars[i]) : missing;
    int v = -1;
    if (kind == kCodingBase64) v = kBase64Values.value[c];
    if (kind == kCodingXx) v = kXxValues.value[c];
    if (v < 0) {
      // uu, or a character outside the alphabet: its code minus 32.
      if (kind == kCodingBase64 || kind == kCodingXx) ++invalid;
      v = (c - 32) & 63;
    }
    k[i] = static_cast<uint8_t>(v);
  }
  // All three bytes are written even when fewer count, so out needs room for three and the rest
  // must be ignored.
  out[0] = static_cast<uint8_t>(k[0] << 2 | k[1] >> 4);
  out[1] = static_cast<uint8_t>((k[1] & 15) << 4 | k[2] >> 2);
  out[2] = static_cast<uint8_t>((k[2] & 3) << 6 | k[3]);
  // Three or four invalid characters leave fewer than two usable ones, which is less than the 8
  // bits of one byte.
  return invalid >= 3 ? 0 : 3 - invalid;
}

// Whole groups of a short text: 63 groups = 189 bytes = 252 characters.
constexpr size_t kBase64MaxBytes = 189;

// Works in groups of three bytes. Input past 189 bytes is dropped, which keeps the result at 252
// characters or fewer.
std::string Base64Of(std::string_view bytes, bool blank_fill) {
  bytes = bytes.substr(0, kBase64MaxBytes);
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const int n = static_cast<int>(std::min<size_t>(3, bytes.size() - i));
    char group[4];
    if (blank_fill) {
      Encode3Blank(p + i, n, kCodingBase64, group);
    } else {
      Encode3(p + i, n, kCodingBase64, group);
    }
    // n bytes need n + 1 characters: 1 gives 2, 2 gives 3 and 3 gives 4. The further characters of
    // the group hold only fill.
    out.append(group, n + 1);
  }
  // The blank-filled form stays without "=", so its length need not be a multiple of 4.
  if (!blank_fill) {
    while (out.size() % 4 != 0) out.push_back('=');
  }
  return out;
}

// ---- GSM 03.38 ----

// GSM code -> Windows-1252; the Greek capitals are "_", 27 stays 27.
constexpr std::array<uint8_t, 128> kGsmToAnsi = {
    '@',  0xA3, '$',  0xA5, 0xE8, 0xE9, 0xF9, 0xEC, 0xF2, 0xC7, 10,   0xD8, 0xF8, 13,   0xC5, 0xE5,
    '_',  '_',  '_',  '_',  '_',  '_',  '_',  '_',  '_',  '_',  '_',  27,   0xC6, 0xE6, 0xDF, 0xC9,
    ' ',  '!',  '"',  '#',  0xA4, '%',  '&',  '\'', '(',  ')',  '*',  '+',  ',',  '-',  '.',  '/',
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  ':',  ';',  '<',  '=',  '>',  '?',
    0xA1, 'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',
    'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
    0xBF, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',  'x',  'y',  'z',  0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
};

constexpr uint8_t kGsmEscape = 27;

// One two-code character: the code that follows kGsmEscape and the Windows-1252 character it
// stands for. Both directions search the same list.
struct TGsmEscapePair {
  uint8_t code;
  uint8_t ansi;
};
constexpr std::array<TGsmEscapePair, 10> kGsmEscapes = {{
    {10, 12},
    {20, '^'},
    {40, '{'},
    {41, '}'},
    {47, '\\'},
    {60, '['},
    {61, '~'},
    {62, ']'},
    {64, '|'},
    {101, 0x80},
}};

// Windows-1252 -> one GSM code, or 0xFF for an escape pair (kGsmEscapes).
constexpr std::array<uint8_t, 256> MakeAnsiToGsm() {
  std::array<uint8_t, 256> t{};
  // Starts from the identity because most ASCII characters have the same code in GSM; the lines
  // after it correct the exceptions. Order matters, as later assignments overwrite earlier ones.
  for (int c = 0; c < 128; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 32; ++c) t[c] = ' ';
  t[10] = 10;
  t[13] = 13;
  t['@'] = 0;
  t['$'] = 2;
  t['_'] = 17;
  t['`'] = '\'';
  t[127] = ' ';
  // Characters from 128 up without an assignment below turn into code 95, which kGsmToAnsi reads
  // back as the section sign.
  for (int c = 128; c < 256; ++c) t[c] = 95;
  // Has to come after both fills: form feed (12) was set to a blank and 0x80 to 95, and either
  // would otherwise lose its escape pair.
  for (const auto& e : kGsmEscapes) t[e.ansi] = 0xFF;
  t[0xA3] = 1;   // £
  t[0xA4] = 36;  // ¤
  t[0xA7] = 95;  // §
  t[0xC4] = 91;  // Ä
  t[0xD1] = 93;  // Ñ
  t[0xD6] = 92;  // Ö
  t[0xDC] = 94;  // Ü
  t[0xE0] = 127;
  t[0xE4] = 123;
  t[0xE8] = 4;
  t[0xE9] = 5;
  t[0xEC] = 7;
  t[0xF1] = 125;
  t[0xF2] = 8;
  t[0xF6] = 124;
  t[0xF9] = 6;
  t[0xFC] = 126;
  return t;
}
constexpr std::array<uint8_t, 256> kAnsiToGsm = MakeAnsiToGsm();

// ---- accents ----

// Base letter of each character from 128 up, blank when it has none.
constexpr std::array<char, 128> MakeAccentTable() {
  std::array<char, 128> t{};
  for (auto& c : t) c = ' ';
  // The index is the character code minus 128, so the strings passed may hold only characters from
  // 128 up.
  auto set = [&t](std::string_view from, char base) {
    for (const char c : from) t[static_cast<uint8_t>(c) - 128] = base;
  };
  set("\x8A", 'S');
  set("\x8E", 'Z');
  set("\x9F", 'Y');
  set("\xC0\xC1\xC2\xC3\xC4\xC5", 'A');
  set("\xC7", 'C');
  set("\xC8\xC9\xCA\xCB", 'E');
  set("\xCC\xCD\xCE\xCF", 'I');
  set("\xD0", 'D');
  set("\xD1", 'N');
  set("\xD2\xD3\xD4\xD5\xD6", 'O');
  set("\xD9\xDA\xDB\xDC", 'U');
  set("\xDD", 'Y');
  set("\xE0\xE1\xE2\xE3\xE4\xE5", 'a');
  set("\xE7", 'c');
  set("\xE8\xE9\xEA\xEB", 'e');
  set("\xEC\xED\xEE\xEF", 'i');
  set("\xF1", 'n');
  set("\xF2\xF3\xF4\xF5\xF6", 'o');
  set("\xF9\xFA\xFB\xFC", 'u');
  set("\xFD\xFF", 'y');
  return t;
}
constexpr std::array<char, 128> kAccentBase = MakeAccentTable();

}  // namespace

// ---- Windows-1252 and UTF-8 ----

uint32_t Cp1252ToUnicode(uint8_t c) {
  return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

// Tells whether the character exists in Windows-1252; out is 0 when it does not.
bool UnicodeToCp1252(uint32_t code_point, uint8_t& out) {
  out = 0;
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    out = static_cast<uint8_t>(code_point);
    return true;
  }
  // Code points 0x80 to 0x9F also come here. U+0081 is found because the table lists it, while
  // U+0085 is not, since byte 0x85 stands for U+2026.
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == code_point) {
      out = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string StrAnsiToUtf8(std::string_view text) {
  std::string out;
  out.reserve(std::min(kMax, text.size() * 2));
  for (const char c : text) {
    const uint32_t cp = Cp1252ToUnicode(static_cast<uint8_t>(c));
    // Tests the whole character before writing: with 253 bytes out, a three-byte euro sign ends
    // the text instead of leaving a broken sequence.
    if (out.size() + Utf8Length(cp) > kMax) break;
    AppendUtf8(out, cp);
  }
  return out;
}

std::string StrUtf8ToAnsi(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && out.size() < kMax) {
    uint32_t cp;
    bool valid;
    i += DecodeUtf8(text, i, cp, valid);
    uint8_t c;
    // A character without a Windows-1252 code and a broken sequence each give one blank. The
    // validity test must come first, as cp may hold a partial value.
    out.push_back(valid && UnicodeToCp1252(cp, c) ? static_cast<char>(c) : ' ');
  }
  return out;
}

// ---- JSON ----

std::string StrEscapeJson(std::string_view text) {
  // The conversion already stops at 255 bytes, and escaping lengthens the text further, so a text
  // full of quotes is cut again by Put.
  const std::string utf8 = StrAnsiToUtf8(text);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    std::string_view piece;
    std::string u;
    size_t used = 1;
    switch (c) {
      case '\t': piece = "\\t"; break;
      case '"': piece = "\\\""; break;
      case '\\': piece = "\\\\"; break;
      case '\n': piece = "\\n"; break;
      case '\r':
        piece = "\\n";
        // CR LF counts as one line end: both characters are consumed for a single \n, and a CR
        // alone gives the same.
        if (i + 1 < utf8.size() && utf8[i + 1] == '\n') used = 2;
        break;
      default:
        if (c < 32) {
          u = UEscape(c);
          piece = u;
        } else {
          // A whole UTF-8 character, never a part of one.
          used = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
          piece = std::string_view(utf8).substr(i, used);
        }
        break;
    }
    if (!Put(out, piece)) break;
    i += used;
  }
  return out;
}

std::string StrEscapeJsonFull(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    std::string_view piece;
    std::string u;
    switch (c) {
      case '\b': piece = "\\b"; break;
      case '\t': piece = "\\t"; break;
      case '\n': piece = "\\n"; break;
      case '\f': piece = "\\f"; break;
      case '\r': piece = "\\r"; break;
      case '"': piece = "\\\""; break;
      case '/': piece = "\\/"; break;
      case '\\': piece = "\\\\"; break;
      default:
        if (c < 32 || c >= 128) {
          u = UEscape(Cp1252ToUnicode(c));
          piece = u;
        } else {
          piece = std::string_view(&ch, 1);
        }
        break;
    }
    if (!Put(out, piece)) break;
  }
  return out;
}

std::string StrUnescapeJson(std::string_view text) {
  const std::string ansi = StrUtf8ToAnsi(text);
  const std::string_view s = ansi;
  std::string out;
  // Reads four hex digits at a position; false when the text ends too soon or a character is not a
  // hex digit. v may then hold a partial value.
  auto hex4 = [&s](size_t at, uint32_t& v) {
    if (at + 4 > s.size()) return false;
    v = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (!IsHex(s[at + k])) return false;
      v = v << 4 | HexDigitValue(s[at + k]);
    }
    return true;
  };
  size_t i = 0;
  while (i < s.size()) {
    // A backslash that ends the text has nothing to escape and is copied as it is.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i++]);
      continue;
    }
    const char e = s[i + 1];
    char simple = 0;
    switch (e) {
      case '\\': simple = '\\'; break;
      case '"': simple = '"'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      default: break;
    }
    // 0 means that no short escape matched, which works because none of them produces the
    // character 0.
    if (simple != 0) {
      out.push_back(simple);
      i += 2;
      continue;
    }
    uint32_t cp;
    if (e != 'u' || !hex4(i + 2, cp)) {
      out.push_back(s[i++]);  // not an escape: the backslash stays
      continue;
    }
    // Skips the backslash, the u and four digits. The low half is then looked for from this new
    // position.
    i += 6;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate takes its low half along; the pair is a character
      // beyond U+FFFF, which Windows-1252 lacks.
      uint32_t low;
      if (i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u' && hex4(i + 2, low) &&
          low >= 0xDC00 && low <= 0xDFFF) {
        i += 6;
      }
      out.push_back(' ');
      continue;
    }
    uint8_t c;
    // A low surrogate without its high half ends here too and becomes a blank, as the table has no
    // such code.
    out.push_back(UnicodeToCp1252(cp, c) ? static_cast<char>(c) : ' ');
  }
  return out;
}

// ---- URL and hash ----

std::string StrEscapeUrl(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // At 252 characters a three-character escape still fits exactly into 255; beyond that the text
    // ends, even if the next character would need only one place.
    if (out.size() > 252) break;
    const auto c = static_cast<uint8_t>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHexUpper[c >> 4]);
      out.push_back(kHexUpper[c & 15]);
    }
  }
  return out;
}

std::string StrEscapeHash(std::string_view text) {
  size_t hashes = 0;
  for (const char c : text) hashes += c == '#';
  // Each "#" grows by two characters. The replacement is done for the whole text or not at all:
  // 250 characters with two hashes give 254 and are converted, with three they would give 256 and
  // come back unchanged. The text is never shortened here.
  if (hashes == 0 || text.size() + 2 * hashes > 254) return std::string(text);
  std::string out;
  for (const char c : text) {
    if (c == '#') {
      out.append("%23");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// ---- accents ----

std::string StrRemoveAccents(std::string_view text) {
  // Replaces characters one for one, so positions in the result match those in the text.
  // Characters from 128 up without a base letter, such as the euro sign, become blanks.
  std::string out(text.substr(0, kMax));
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 128) c = kAccentBase[b - 128];
  }
  return out;
}

// ---- hex text ----

std::string BytesToHexText(std::string_view bytes, bool bar_between) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A round adds up to three characters, so it may start at 252 at the latest. That makes room
    // for 127 bytes without bars (254 characters) or 85 with them (also 254).
    if (out.size() > 252) break;
    if (bar_between && i > 0) out.push_back('|');
    const auto b = static_cast<uint8_t>(bytes[i]);
    out.push_back(kHexUpper[b >> 4]);
    out.push_back(kHexUpper[b & 15]);
  }
  return out;
}

std::string HexTextToBytes(std::string_view text) {
  // A single character gives one zero byte, whatever the character is. In longer texts an odd last
  // character is dropped.
  if (text.size() == 1) return std::string(1, '\0');
  std::string out;
  for (size_t i = 0; i + 1 < text.size() && out.size() < kMax; i += 2) {
    out.push_back(static_cast<char>(HexPairToByte(text.substr(i, 2))));
  }
  return out;
}

std::string BytesToHexTextN(std::span<const uint8_t> bytes) {
  // 127 bytes are the most that BytesToHexText can write in full; a longer block gives an empty
  // text rather than a shortened one.
  if (bytes.empty() || bytes.size() > 127) return {};
  return BytesToHexText(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
}

void HexTextToBytesN(std::span<uint8_t> out, std::string_view text) {
  for (size_t i = 0; i < out.size(); ++i) {
    // Both digits of a pair must be present. "0A1" into three bytes uses "0A" and then sets the
    // other two to 0, so each byte of out is written.
    out[i] = 2 * i + 1 < text.size() ? HexPairToByte(text.substr(2 * i, 2)) : 0;
  }
}

// ---- group coders ----

void Encode3(const uint8_t* bytes, int count, TGroupCoding kind, char out[4]) {
  Encode3With(bytes, count, kind, 0, out);
}

void Encode3Blank(const uint8_t* bytes, int count, TGroupCoding kind, char out[4]) {
  Encode3With(bytes, count, kind, ' ', out);
}

int Decode4(const char* chars, int count, TGroupCoding kind, uint8_t out[3]) {
  return Decode4With(chars, count, kind, 0, out);
}

int Decode4Blank(const char* chars, int count, TGroupCoding kind, uint8_t out[3]) {
  return Decode4With(chars, count, kind, ' ', out);
}

std::string Base64Text(std::string_view bytes) { return Base64Of(bytes, false); }

std::string Base64BlankFill(std::string_view bytes) { return Base64Of(bytes, true); }

std::string Base64TextDecode(std::string_view text) {
  std::string out;
  // Takes the characters in fixed groups of four and skips nothing, so a line break inside the
  // text would count as an invalid character and shift the groups after it.
  for (size_t i = 0; i < text.size() && out.size() < kMax; i += 4) {
    const int n = static_cast<int>(std::min<size_t>(4, text.size() - i));
    uint8_t group[3];
    const int valid = Decode4(text.data() + i, n, kCodingBase64, group);
    // Appends only the bytes that count, cut at 255: that limit falls exactly on 85 groups of
    // three.
    out.append(reinterpret_cast<const char*>(group),
               std::min<size_t>(static_cast<size_t>(valid), kMax - out.size()));
  }
  return out;
}

// ---- GSM 03.38 ----

std::string AnsiToGsm7(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    const uint8_t code = kAnsiToGsm[c];
    if (code != 0xFF) {
      if (out.size() >= kMax) break;
      out.push_back(static_cast<char>(code));
      continue;
    }
    // The escape and its code go in together or not at all, since an escape code at the end would
    // change the meaning of the text.
    if (out.size() + 2 > kMax) break;
    // The search always finds a pair, because MakeAnsiToGsm sets 0xFF only for characters listed
    // in kGsmEscapes.
    for (const auto& e : kGsmEscapes) {
      if (e.ansi == c) {
        out.push_back(static_cast<char>(kGsmEscape));
        out.push_back(static_cast<char>(e.code));
        break;
      }
    }
  }
  return out;
}

std::string Gsm7ToAnsi(std::string_view codes) {
  std::string out;
  for (size_t i = 0; i < codes.size() && out.size() < kMax; ++i) {
    const uint8_t code = static_cast<uint8_t>(codes[i]) & 0x7F;
    // An escape at the very end, or before a code not in the list, is not dropped: it falls
    // through to the table and comes out as character 27, and the next code is then read as a
    // plain one.
    if (code == kGsmEscape && i + 1 < codes.size()) {
      const uint8_t next = static_cast<uint8_t>(codes[i + 1]) & 0x7F;
      bool paired = false;
      for (const auto& e : kGsmEscapes) {
        if (e.code == next) {
          out.push_back(static_cast<char>(e.ansi));
          paired = true;
          break;
        }
      }
      if (paired) {
        ++i;
        continue;
      }
    }
    out.push_back(static_cast<char>(kGsmToAnsi[code]));
  }
  return out;
}

// Seven octets carry eight 7-bit codes, lowest bits first. Code j takes its low j bits from the
// top of the previous octet and the rest from its own: E8 32 gives E8 & 7F = 68 "h", then 32 << 1
// | E8 >> 7 = 65 "e".
std::string Gsm7Unpack(std::string_view octets) {
  std::string out;
  const auto* o = reinterpret_cast<const uint8_t*>(octets.data());
  for (size_t g = 0; g < octets.size(); g += 7) {
    const size_t n = std::min<size_t>(7, octets.size() - g);
    for (size_t j = 0; j < n && out.size() < kMax; ++j) {
      const uint32_t prev = j == 0 ? 0 : o[g + j - 1] >> (8 - j);
      out.push_back(static_cast<char>((o[g + j] << j | prev) & 0x7F));
    }
    // The top seven bits of the seventh octet are a code of their own, so a full group always
    // gives eight codes, even where those bits are only zero filling.
    if (n == 7 && out.size() < kMax) out.push_back(static_cast<char>(o[g + 6] >> 1));
  }
  return out;
}

// Reverse of Gsm7Unpack: each octet holds what is left of its own code and, above it, the low bits
// of the next. "he" (68 65) gives 68 | 65 << 7, low byte E8, then 65 >> 1 = 32.
std::string Gsm7Pack(std::string_view septets) {
  std::string out;
  const auto* s = reinterpret_cast<const uint8_t*>(septets.data());
  for (size_t g = 0; g < septets.size(); g += 8) {
    const size_t k = std::min<size_t>(8, septets.size() - g);
    // In a full group the eighth code fits whole into the spare bits of the other seven. A shorter
    // group of k codes needs k octets.
    const size_t octets = k == 8 ? 7 : k;
    for (size_t j = 0; j < octets && out.size() < kMax; ++j) {
      // After the last code of the group the upper bits are filled with 0. The next group starts
      // on a fresh octet, so nothing is carried over.
      const uint32_t next = j + 1 < k ? (s[g + j + 1] & 0x7Fu) << (7 - j) : 0;
      out.push_back(static_cast<char>(((s[g + j] & 0x7Fu) >> j | next) & 0xFF));
    }
  }
  return out;
}
