/*
 * Splits, builds, compares and converts byte strings, and adds checks for serial lines, path
 * conversion and a heap sort. Most functions return a new string; the appending ones change their
 * argument in place, and many results are cut to kShortTextMax. The field functions build on one
 * another: StrSetField joins the parts given by StrBeforeNthChar and StrFieldsFrom, and the typed
 * readers start from StrField. Accents are known through one Windows-1252 table, built at compile
 * time, while the plain case functions know ASCII only. No state is kept between calls.
 */
#include "kernel/lib/text_ops.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/lib/char_codes.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"

namespace {

constexpr size_t kNodPathMax = 127;
constexpr size_t kQuotedMax = 251;
constexpr size_t kInsertResultMax = 254;

// A plain char may be signed, and then 0xE9 would be negative; the cast gives 233, fit for
// indexing a table and for comparing by byte.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
using char_codes::IsDigit;
using char_codes::IsHexDigit;
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Lower-case letter and base letter of every Windows-1252 byte; 0 where the
// byte is not a letter.
struct TFold1252 {
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> upper{};
  std::array<char, 256> base{};
};

constexpr TFold1252 MakeFold1252() {
  TFold1252 t{};
  // Identity first: a byte that no pair touches, such as a digit, maps to itself in both case
  // tables, while its base stays 0.
  for (int i = 0; i < 256; ++i) {
    t.lower[size_t(i)] = static_cast<unsigned char>(i);
    t.upper[size_t(i)] = static_cast<unsigned char>(i);
  }
  const auto pair = [&t](int up, int low, char base) {
    t.lower[size_t(up)] = static_cast<unsigned char>(low);
    t.upper[size_t(low)] = static_cast<unsigned char>(up);
    t.base[size_t(up)] = base;
    t.base[size_t(low)] = base;
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32, char(c + 32));
  pair(0x8A, 0x9A, 's');  // S caron
  pair(0x8C, 0x9C, 'o');  // OE ligature
  pair(0x8E, 0x9E, 'z');  // Z caron
  pair(0x9F, 0xFF, 'y');  // Y diaeresis
  // 0xC0..0xDE pair with 0xE0..0xFE, except the multiplication sign 0xD7.
  constexpr char kBase[31] = {'a', 'a', 'a', 'a', 'a', 'a', 'a',  // A grave .. AE
                              'c',                                 // C cedilla
                              'e', 'e', 'e', 'e',                  // E
                              'i', 'i', 'i', 'i',                  // I
                              'd', 'n',                            // Eth, N tilde
                              'o', 'o', 'o', 'o', 'o', 0,          // O, multiply sign
                              'o',                                 // O stroke
                              'u', 'u', 'u', 'u',                  // U
                              'y', 't'};                           // Y acute, thorn
  // i is the distance from 0xC0: i = 9 links 0xC9 with 0xE9 under base 'e'. The 0 at i = 23 leaves
  // out 0xD7 and also 0xF7, the division sign.
  for (int i = 0; i < 31; ++i) {
    if (kBase[i] != 0) pair(0xC0 + i, 0xE0 + i, kBase[i]);
  }
  t.base[0xDF] = 's';  // sharp s has no capital here
  return t;
}

constexpr TFold1252 kFold = MakeFold1252();

// Primary weight in dictionary order: other signs by byte, then digits,
// then letters by their base letter.
int PrimaryWeight(char c) {
  // The three ranges do not meet: signs stay at or below 0xFF, digits take 0x200 to 0x209 and
  // letters start at 0x300. 'e', 'E' and 0xE9 all weigh 0x304.
  const char base = kFold.base[U(c)];
  if (base != 0) return 0x300 + (base - 'a');
  if (IsDigit(c)) return 0x200 + (c - '0');
  return U(c);
}

// swap_buf must hold size bytes, and a and b must differ, because memcpy does not allow
// overlapping ranges.
void SwapElements(char* base, void* swap_buf, size_t size, int a, int b) {
  char* pa = base + size_t(a) * size;
  char* pb = base + size_t(b) * size;
  std::memcpy(swap_buf, pa, size);
  std::memcpy(pa, pb, size);
  std::memcpy(pb, swap_buf, size);
}

}  // namespace

std::string Cut(std::string_view text, size_t n) {
  return std::string(text.substr(0, std::min(text.size(), n)));
}

// ---- Appending ---------------------------------------------------------

void StrAppendChar(std::string& text, char c) {
  if (text.size() < kShortTextMax) text.push_back(c);
}

void StrAppend(std::string& text, std::string_view tail) {
  // Needed before the subtraction, which would wrap to a huge count for a text already over the
  // limit. Such a text is left as it is, not shortened.
  if (text.size() >= kShortTextMax) return;
  text.append(tail.substr(0, kShortTextMax - text.size()));
}

void StrAppendInt(std::string& text, int32_t value) { StrAppend(text, IntToText(value)); }

void StrAppendTabInt(std::string& text, int32_t value, size_t max_len) {
  StrAppendTabText(text, IntToText(value), max_len);
}

void StrAppendTabText(std::string& text, std::string_view tail, size_t max_len) {
  text.push_back('\t');
  text.append(tail);
  // The limit applies to the whole text after the append, so it can also shorten what was there
  // before. "abc" with tail "12" and max_len 5 becomes "abc", a tab and "1".
  const size_t limit = std::min(max_len, kShortTextMax);
  if (text.size() > limit) text.resize(limit);
}

// ---- Fields and words --------------------------------------------------

std::string StrField(std::string_view text, int n, char sep) {
  if (n < 1) return {};
  for (int i = 1; i < n; ++i) {
    const size_t pos = text.find(sep);
    if (pos == std::string_view::npos) return {};
    text.remove_prefix(pos + 1);
  }
  return std::string(text.substr(0, text.find(sep)));
}

// An empty text counts as one empty field, so the result is at least 1.
int StrFieldCount(std::string_view text, char sep) {
  return int(std::count(text.begin(), text.end(), sep)) + 1;
}

// Gives field n and all that follow, separators included: n = 2 on "a|b|c" gives "b|c". n = 1
// gives an empty text, not the whole one.
std::string StrFieldsFrom(std::string_view text, int n, char sep) {
  if (n < 2) return {};
  for (int i = 1; i < n; ++i) {
    const size_t pos = text.find(sep);
    if (pos == std::string_view::npos) return {};
    text.remove_prefix(pos + 1);
  }
  return std::string(text);
}

// Keeps the first n fields with the separators between them: n = 2 on "a|b|c" stops at the second
// bar and gives "a|b". With fewer than n separators the whole text comes back.
std::string StrBeforeNthChar(std::string_view text, int n, char c) {
  if (n <= 0) return std::string(text);
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    pos = text.find(c, i == 0 ? 0 : pos + 1);
    if (pos == std::string_view::npos) return std::string(text);
  }
  return std::string(text.substr(0, pos));
}

// Without c this gives the whole text, since substr accepts npos as a length, whereas StrAfterChar
// gives an empty one.
std::string StrBeforeChar(std::string_view text, char c) {
  return std::string(text.substr(0, text.find(c)));
}

std::string StrAfterChar(std::string_view text, char c) {
  const size_t pos = text.find(c);
  if (pos == std::string_view::npos) return {};
  return std::string(text.substr(pos + 1));
}

std::string StrSetField(std::string_view text, int n, char sep, std::string_view value) {
  if (n < 1) return Cut(text, kShortTextMax);
  std::string out;
  if (n > 1) {
    // Fields 1 .. n-1, then as many separators as missing fields need.
    out = StrBeforeNthChar(text, n - 1, sep);
    // For "a|b" and n = 4, out has 2 fields, so missing is 1. That bar and the one pushed next
    // make "a|b||", and the value lands in field 4.
    const int missing = n - StrFieldCount(out, sep) - 1;
    if (missing > 0) out.append(size_t(missing), sep);
    out.push_back(sep);
  }
  out.append(value);
  // Read from the original text, so a value that itself contains separators does not shift the
  // tail. An empty tail adds no separator: setting field 2 of "a|b|" to "x" gives "a|x".
  const std::string tail = StrFieldsFrom(text, n + 1, sep);
  if (!tail.empty()) {
    out.push_back(sep);
    out.append(tail);
  }
  return Cut(out, kShortTextMax);
}

int32_t StrFieldToInt(std::string_view text, int n, int32_t min, int32_t max) {
  const int32_t value = TextToIntLoose(StrField(text, n, kFieldBar));
  // Two zero limits mean no limits at all, so a caller cannot use them to force the value to 0.
  if (min == 0 && max == 0) return value;
  return ClampInt(value, min, max);
}

bool StrFieldToBool(std::string_view text, int n) {
  return TextToBoolLoose(StrField(text, n, kFieldBar));
}

std::string StrFieldLeft(std::string_view text, int n, int len) {
  return StrLeft(StrField(text, n, kFieldBar), len);
}

// Bytes up to 32 separate words, so tabs and line ends count like blanks, and a run of them
// separates only once. The endless loop stops at word n or at the end of the text, as i moves
// forward on each round.
std::string StrWord(std::string_view text, int n) {
  if (n < 1) return {};
  size_t i = 0;
  const size_t size = text.size();
  for (int word = 1;; ++word) {
    while (i < size && U(text[i]) <= 32) ++i;
    if (i >= size) return {};
    const size_t start = i;
    while (i < size && U(text[i]) > 32) ++i;
    if (word == n) return std::string(text.substr(start, i - start));
  }
}

// ---- Trimming, case and width ------------------------------------------

std::string StrTrimLeft(std::string_view text) {
  const size_t pos = text.find_first_not_of(' ');
  return pos == std::string_view::npos ? std::string() : std::string(text.substr(pos));
}

std::string StrTrimRight(std::string_view text) {
  const size_t pos = text.find_last_not_of(' ');
  return pos == std::string_view::npos ? std::string() : std::string(text.substr(0, pos + 1));
}

std::string StrTrim(std::string_view text) { return StrTrimRight(StrTrimLeft(text)); }

std::string StrCollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Skips a blank at the start or after another blank, so at most one is left at the end for the
    // pop_back below.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// ASCII only: accented letters pass unchanged. CharUpper1252 covers those.
char CharUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

char CharLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string StrUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = CharUpper(c);
  return out;
}

std::string StrLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = CharLower(c);
  return out;
}

std::string StrLeft(std::string_view text, int n) {
  return n <= 0 ? std::string() : Cut(text, size_t(n));
}

// n is the full width, dots included: "temperature" at 8 keeps 5 characters and gives "tempe...".
std::string StrEllipsis(std::string_view text, int n) {
  if (n < 0) n = 0;
  if (text.size() <= size_t(n)) return std::string(text);
  // Never longer than n, even when n leaves no room for the dots.
  if (n <= 3) return std::string(size_t(n), '.');
  return std::string(text.substr(0, size_t(n) - 3)) + "...";
}

std::string StrPadRight(std::string_view text, int n) {
  // Clamped before the cast, since a negative n would become a huge size. The result is exactly w
  // characters long, so a longer text loses its end.
  const size_t w = size_t(std::clamp(n, 0, int(kShortTextMax)));
  std::string out = Cut(text, w);
  out.resize(w, ' ');
  return out;
}

std::string StrPadLeft(std::string_view text, int n, char fill) {
  const size_t w = size_t(std::clamp(n, 0, int(kShortTextMax)));
  // A text that is too long keeps its left part, as in StrPadRight: "12345" at width 3 gives
  // "123".
  if (text.size() >= w) return Cut(text, w);
  std::string out(w - text.size(), fill);
  out.append(text);
  return out;
}

std::string StrOfChar(int n, char c) {
  return std::string(size_t(std::clamp(n, 0, int(kShortTextMax))), c);
}

std::string StrDropFirstChar(std::string_view text, char c) {
  if (!text.empty() && text[0] == c) text.remove_prefix(1);
  return std::string(text);
}

// ---- Filtering and replacing -------------------------------------------

std::string StrRemoveChar(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char x : text) {
    if (x != c) out.push_back(x);
  }
  return out;
}

std::string StrStripChar(std::string_view text, char c) { return StrRemoveChar(text, c); }

std::string StrReplaceChar(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::string StrReplaceCtrlChars(std::string_view text, char c) {
  std::string out(text);
  for (char& x : out) {
    // Compared as unsigned; otherwise accented bytes, negative in a signed char, would be taken
    // for control characters.
    if (U(x) < 32) x = c;
  }
  return out;
}

std::string StrRemoveCtrlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char x : text) {
    if (U(x) >= 32) out.push_back(x);
  }
  return out;
}

// Letters are the ASCII ones only, so accented letters are dropped with the signs.
std::string StrAlnumOnly(std::string_view text) {
  std::string out;
  for (char x : text) {
    if (IsDigit(x) || IsAsciiLetter(x)) out.push_back(x);
  }
  return out;
}

std::string StrKeepNumberChars(std::string_view text) {
  std::string out;
  for (char x : text) {
    if (IsDigit(x) || x == '+' || x == '-' || x == ',') out.push_back(x);
  }
  return out;
}

std::string StrInsertBeforeChar(std::string_view text, std::string_view insert, char c) {
  const size_t hits = size_t(std::count(text.begin(), text.end(), c));
  // All or nothing: a result over 254 bytes leaves the text unchanged instead of cutting it. The
  // size is known beforehand: 5 characters with 2 hits and a 3-byte insert make 5 + 2 * 3 = 11.
  if (hits == 0 || text.size() + hits * insert.size() > kInsertResultMax) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + hits * insert.size());
  for (char x : text) {
    if (x == c) out.append(insert);
    out.push_back(x);
  }
  return out;
}

// A character counts once even when two of a, b and c are equal.
int CountCharsOf3(std::string_view text, char a, char b, char c) {
  return int(std::count_if(text.begin(), text.end(),
                           [=](char x) { return x == a || x == b || x == c; }));
}

// ---- Comparing and testing ---------------------------------------------

bool StrSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (CharLower(a[i]) != CharLower(b[i])) return false;
  }
  return true;
}

// The shorter text is read as if blanks followed it, so "ab" equals "AB  " but not "abc".
bool StrSameTextPadded(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char ca = i < a.size() ? a[i] : ' ';
    const char cb = i < b.size() ? b[i] : ' ';
    if (CharLower(ca) != CharLower(cb)) return false;
  }
  return true;
}

int CompareTextExact(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so accented letters come after the ASCII ones whatever the sign
    // of char.
    if (a[i] != b[i]) return U(a[i]) > U(b[i]) ? kCompareGreater : kCompareSmaller;
  }
  if (a.size() == b.size()) return kCompareEqual;
  return a.size() > b.size() ? kCompareGreater : kCompareSmaller;
}

// Compares by base letters first, then by length, and looks at accents only when both tie. "cote"
// against the same word with 0xF4 for the o ties in the first pass; the second finds 0x6F below
// 0xF4, so the plain word is smaller.
int CompareTextLocale(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int wa = PrimaryWeight(a[i]);
    const int wb = PrimaryWeight(b[i]);
    if (wa != wb) return wa > wb ? kCompareGreater : kCompareSmaller;
  }
  // Settled before the accents, so in the second pass both texts are n long and are covered whole.
  if (a.size() != b.size()) return a.size() > b.size() ? kCompareGreater : kCompareSmaller;
  // Same letters: the accents decide, letter case never does.
  for (size_t i = 0; i < n; ++i) {
    const unsigned char la = kFold.lower[U(a[i])];
    const unsigned char lb = kFold.lower[U(b[i])];
    if (la != lb) return la > lb ? kCompareGreater : kCompareSmaller;
  }
  return kCompareEqual;
}

// Tries StrSameText at each start position, so the search ignores ASCII case only. An empty what
// is found in any text, even an empty one.
bool StrContainsText(std::string_view what, std::string_view where) {
  if (what.empty()) return true;
  if (what.size() > where.size()) return false;
  for (size_t i = 0; i + what.size() <= where.size(); ++i) {
    if (StrSameText(what, where.substr(i, what.size()))) return true;
  }
  return false;
}

bool ContainsLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsAsciiLetter);
}

bool IsDigitText(std::string_view text) {
  // The empty test is needed because all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsHexText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsHexDigit);
}

char CharLower1252(char c) { return char(kFold.lower[U(c)]); }

char CharUpper1252(char c) { return char(kFold.upper[U(c)]); }

// The base is lower case even for a capital: 'E', 0xC9 and 0xE9 all give 'e'. A character that is
// not a letter comes back unchanged.
char CharBase1252(char c) {
  const char base = kFold.base[U(c)];
  return base != 0 ? base : c;
}

// ---- Templates and quoting ---------------------------------------------

void ClearCaretArgs(TCaretArgs& args) {
  for (std::string& arg : args) arg.clear();
}

std::string ExpandCaretText(std::string_view tmpl, const TCaretArgs& args) {
  std::string out;
  // The length is tested between steps only, so one argument can carry the text past the limit;
  // the resize at the end cuts it.
  for (size_t i = 0; i < tmpl.size() && out.size() < kShortTextMax; ++i) {
    const char c = tmpl[i];
    if (c != '^') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= tmpl.size()) break;  // a final "^" is dropped
    const char code = tmpl[++i];
    if (code >= '1' && code <= '9') {
      // '1' is index 0 and '9' index 8, so TCaretArgs must hold nine texts. An inserted argument
      // is not scanned again, so a caret inside it stays as it is.
      out.append(args[size_t(code - '1')]);
    } else if (code == 'L' || code == 'l') {
      out.push_back('\n');
    } else if (code == 'R' || code == 'r') {
      out.push_back('\r');
    } else if (code == 'T' || code == 't') {
      out.push_back('\t');
    } else {
      // An unknown code is kept with its caret, so "^x" stays "^x" and "^^" stays two carets.
      out.push_back('^');
      out.push_back(code);
    }
  }
  if (out.size() > kShortTextMax) out.resize(kShortTextMax);
  return out;
}

// Outer blanks go first, then each inner quote is doubled: it's becomes 'it''s'. The limit of 251
// is for the body, so the result has at most 253 characters with its two quotes.
std::string QuoteText(std::string_view text) {
  const std::string trimmed = StrTrim(text);
  std::string body;
  for (char c : trimmed) {
    if (c == '\'') {
      // A doubled quote that no longer fits whole is left out, so the cut
      // never leaves a lone quote that would end the quoted text early.
      if (body.size() + 2 > kQuotedMax) break;
      body.append("''");
    } else {
      if (body.size() + 1 > kQuotedMax) break;
      body.push_back(c);
    }
  }
  return "'" + body + "'";
}

// ---- Line-protocol checks ----------------------------------------------

uint16_t Crc16Text(std::string_view text, bool start_zero) {
  return Crc16Update(start_zero ? kCrc16StartZero : kCrc16Start, text.data(), text.size());
}

bool AppendCrc16Text(std::string& text, bool start_zero) {
  // Refused before the text is touched, so a false result means that nothing was added.
  if (text.size() + 2 > kShortTextMax) return false;
  const uint16_t crc = Crc16Text(text, start_zero);
  // Low byte first, then high. CheckCrc16Text runs the CRC over the text with these two bytes and
  // expects 0, so the order and start_zero must agree on both sides.
  text.push_back(char(crc & 0xFF));
  text.push_back(char(crc >> 8));
  return true;
}

bool CheckCrc16Text(std::string_view text, bool start_zero) {
  // Without its two CRC bytes a text carries no check at all.
  return text.size() >= 2 && Crc16Text(text, start_zero) == 0;
}

void AppendBlockCheck(std::string& text, bool lf) {
  if (text.empty() || text.size() >= kShortTextMax) return;
  uint32_t sum = 0;
  for (char c : text) sum += U(c);
  // Brings the sum up to a multiple of 64 with a byte from 64 to 127, so the check is not a
  // control code below 32. "AB" sums to 131, the rest is 3 and the check is 125: 131 + 125 = 256.
  const uint32_t rest = sum % 64;
  text.push_back(char(rest == 0 ? 64 : 128 - rest));
  text.push_back('\r');
  if (lf) text.push_back('\n');
  if (text.size() > kShortTextMax) text.resize(kShortTextMax);
}

std::string FrameStxEtx(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  out.push_back('\x02');
  for (char c : text) {
    // Escaped so that 0x02 and 0x03 stand in the frame only as its start and end: a data byte 0x03
    // is sent as 0x10 0x83. 0x10 is escaped too, or it would read as the start of a pair.
    if (c == '\x02' || c == '\x03' || c == '\x10') {
      out.push_back('\x10');
      out.push_back(char(U(c) + 128));
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\x03');
  if (out.size() > kShortTextMax) out.resize(kShortTextMax);
  return out;
}

void StrSetEvenParity(std::string& text) {
  for (char& c : text) {
    // The top bit is flipped only when the number of ones is odd: 0x41 has two and stays, 0x43 has
    // three and becomes 0xC3. A second run changes nothing.
    if (std::popcount(U(c)) % 2 != 0) c = char(U(c) ^ 0x80);
  }
}

// ---- Memory and character arrays ---------------------------------------

std::string MemToText(const void* data, int len) {
  if (data == nullptr || len <= 0) return {};
  return std::string(static_cast<const char*>(data), std::min(size_t(len), kShortTextMax));
}

void StrToPChar(std::string_view text, std::span<char> dst) {
  if (dst.empty()) return;
  // One place is kept for the closing zero. The empty test above must come first, as size() - 1
  // would wrap around.
  const size_t n = std::min({text.size(), kShortTextMax, dst.size() - 1});
  std::memcpy(dst.data(), text.data(), n);
  dst[n] = '\0';
}

std::string PCharToStr(const char* text) {
  if (text == nullptr) return {};
  // strnlen looks at no more than kShortTextMax bytes, so a longer text is cut there.
  return std::string(text, strnlen(text, kShortTextMax));
}

bool MemEqual(const void* a, const void* b, int n) {
  // A length below 1 gives false: two empty ranges do not count as equal.
  if (n < 1 || a == nullptr || b == nullptr) return false;
  return std::memcmp(a, b, size_t(n)) == 0;
}

void ZeroMem(void* data, int n) {
  if (data != nullptr && n > 0) std::memset(data, 0, size_t(n));
}

// ---- Paths -------------------------------------------------------------

std::string UrlToNodPath(std::string_view url) {
  if (url.empty()) return {};
  const size_t scheme = url.find("//");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 2);
    url = url.substr(0, kNodPathMax);
  }
  // A leading "/" becomes ":"; otherwise the host before the first "/" goes.
  std::string path = ":";
  if (!url.empty() && url[0] == '/') {
    path.append(url.substr(1));
  } else {
    const size_t slash = url.find('/');
    if (slash != std::string_view::npos) path.append(url.substr(slash + 1));
  }
  const size_t query = path.find('?');
  if (query != std::string::npos) path.resize(query);
  // Both replacements share one pass, so a "." made from "/" is not turned into "~" afterwards.
  for (char& c : path) {
    if (c == '.') {
      c = '~';
    } else if (c == '/') {
      c = '.';
    }
  }
  // This dot comes from a closing slash: "/a/" has become ":a." and ends as ":a".
  if (!path.empty() && path.back() == '.') path.pop_back();
  return CleanNodPath(path);
}

// Undoes the character mapping of UrlToNodPath: ":a.b~htm" gives "/a/b.htm". The host and the
// query are gone and do not come back.
std::string NodPathToUrl(std::string_view path) {
  std::string out = Cut(path, kNodPathMax);
  for (char& c : out) {
    if (c == '.' || c == ':') {
      c = '/';
    } else if (c == '~') {
      c = '.';
    }
  }
  return out;
}

std::string NodNameFromFileName(std::string_view file_name) {
  std::string name(file_name);
  // A dot separates the levels of a path, so the one in a file name is stored as "~".
  std::replace(name.begin(), name.end(), '.', '~');
  return CleanNodName(name);
}

// ---- Sorting -----------------------------------------------------------

void HeapSort(THeapCompare compare, void* base, void* swap_buf, size_t elem_size, int first,
              int count, intptr_t user, bool descending) {
  if (compare == nullptr || base == nullptr || swap_buf == nullptr || elem_size == 0 ||
      first < 0 || count < 2) {
    return;
  }
  char* bytes = static_cast<char*>(base);
  // "Above" is the order the heap keeps at its root: the greater element
  // for an ascending sort, the smaller one for a descending sort.
  const int above = descending ? kCompareSmaller : kCompareGreater;
  const auto sift_down = [&](int root, int size) {
    for (;;) {
      // root and child count from first, which is added back only for compare and the swap. The
      // child that ranks higher is chosen, so after the swap it is above its sibling too.
      int child = 2 * root + 1;
      if (child >= size) return;
      if (child + 1 < size && compare(first + child + 1, first + child, user) == above) ++child;
      if (compare(first + child, first + root, user) != above) return;
      SwapElements(bytes, swap_buf, elem_size, first + root, first + child);
      root = child;
    }
  };
  // Builds the heap from the last element that has a child, index 1 for 5 elements, back to the
  // root, so both subtrees are in order before their parent sinks.
  for (int i = count / 2 - 1; i >= 0; --i) sift_down(i, count);
  // The root is next for the end of the range: 3, 1, 2 ascending becomes 2, 1, 3, and then the
  // heap shrinks to 2 elements. The sorted tail is not touched again.
  for (int end = count - 1; end > 0; --end) {
    SwapElements(bytes, swap_buf, elem_size, first, first + end);
    sift_down(0, end);
  }
}
