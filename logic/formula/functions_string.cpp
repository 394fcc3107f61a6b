// String functions (32-54). Results are short texts, cut at 255 characters;
// they are written straight into the result record.
#include <algorithm>
#include <cstring>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/function_table.h"

namespace {

// Upper-case digits, shared by the hexadecimal, URI and JSON functions below.
constexpr char kHex[] = "0123456789ABCDEF";

// Only the 26 ASCII letters change; accented letters and other bytes pass through as they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The mapping is a template argument, so each instance is a plain function that fits a table
// entry.
template <char (*Map)(char)>
void FnMapCase(TEvalCall& c) {
  TShortText s;
  if (!c.NextArg()) return;
  const std::string_view t = ValText(c.Arg(), s);
  c.Out.StartText();
  for (char ch : t) c.Out.Text.Append(Map(ch));
}

// A missing first argument returns before c.Out is written, which leaves the error record. A
// missing second one is an ordinary False.
void FnStrFind(TEvalCall& c) {
  TShortText s1, s2;
  if (!c.NextArg()) return;
  const std::string_view sub = ValText(c.Arg(), s1);
  if (!c.NextArg()) {
    c.Out.SetBool(false);
    return;
  }
  c.Out.SetBool(StrContainsText(sub, ValText(c.Arg(), s2)));
}

// The position counts from 1 and the match is byte for byte: 'b' in 'abc' is found at offset 1 and
// gives 2. An empty search text gives 0, although find would report a match at the start.
void FnStrPos(TEvalCall& c) {
  TShortText s1, s2;
  if (!c.NextArg()) return;
  const std::string_view sub = ValText(c.Arg(), s1);
  c.Out.SetNumber(0);
  if (!c.NextArg() || sub.empty()) return;
  const size_t at = ValText(c.Arg(), s2).find(sub);
  if (at != std::string_view::npos) c.Out.SetNumber(double(at + 1));
}

// Start counts from 1 and is raised to 1 when lower; a missing count means 255. With 'abcdef', 2
// and 3, substr(1, 3) gives "bcd".
void FnStrCopy(TEvalCall& c) {
  TShortText s;
  if (!c.NextArg()) return;
  const std::string_view t = ValText(c.Arg(), s);
  const bool has_start = c.NextArg();
  const int32_t start = has_start ? std::max(ValLong(c.Arg()), 1) : 0;
  const int32_t count = c.NextArg() ? ValLong(c.Arg()) : 255;
  c.Out.StartText();
  // This must come before substr, which throws when its offset lies past the end. It also stops a
  // missing start, held as 0, from turning into a huge offset.
  if (!has_start || count <= 0 || size_t(start) > t.size()) return;
  c.Out.Text.Assign(t.substr(size_t(start - 1), size_t(count)));
}

// The separator argument: its first character; TAB when missing.
char NextSeparator(TEvalCall& c, char fallback) {
  return c.NextArg() ? ValChar(c.Arg()) : fallback;
}

// Fields count from 1. For 'a;b;c', index 2 and ';', begin moves to 2, end is 3, and the result is
// "b". An index below 1 or past the last field gives empty text, not an error.
void FnStrField(TEvalCall& c) {
  TShortText s;
  if (!c.NextArg()) return;
  const std::string_view t = ValText(c.Arg(), s);
  const bool has_index = c.NextArg();
  const int32_t index = has_index ? ValLong(c.Arg()) : 0;
  const char sep = NextSeparator(c, '\t');
  c.Out.StartText();
  if (!has_index || index < 1) return;
  size_t begin = 0;
  // Skips index - 1 separators, leaving begin on the first character of the wanted field.
  for (int32_t field = 1; field < index; ++field) {
    const size_t at = t.find(sep, begin);
    if (at == std::string_view::npos) return;
    begin = at + 1;
  }
  const size_t end = t.find(sep, begin);
  c.Out.Text.Assign(t.substr(begin, end == std::string_view::npos ? t.npos : end - begin));
}

// The count is separators plus one, so empty text has one field and the result is the highest
// index FnStrField can find with the same separator.
void FnStrFieldCount(TEvalCall& c) {
  TShortText s;
  if (!c.NextArg()) return;
  const std::string_view t = ValText(c.Arg(), s);
  const char sep = NextSeparator(c, '\t');
  c.Out.SetNumber(double(std::count(t.begin(), t.end(), sep) + 1));
}

// Joins its arguments with TAB, the default separator of FnStrField, so the fields can be read
// back one by one.
void FnStrRec(TEvalCall& c) {
  if (!c.NextArg()) return;
  c.Out.StartText();
  AppendValText(c.Arg(), c.Out.Text);
  // The size is tested before NextArg, so once the text is full no further argument is fetched.
  while (c.Out.Text.Size() < kShortTextMax && c.NextArg()) {
    c.Out.Text.Append('\t');
    AppendValText(c.Arg(), c.Out.Text);
  }
}

void FnStrLength(TEvalCall& c) {
  TShortText s;
  c.Out.SetNumber(c.NextArg() ? double(ValText(c.Arg(), s).size()) : 0.0);
}

void FnStrDecimal(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = ValFloat(c.Arg());
  // Decimals are held between 0 and 8, and a missing argument means none.
  const int decimals = c.NextArg() ? std::clamp(ValLong(c.Arg()), 0, 8) : 0;
  char buf[kFloatTextBufSize];
  c.Out.SetText(FloatToTextView(x, decimals, ',', false, buf));
}

// Left-filled with "0" to the width; a number longer than the width keeps
// all its digits.
void FnStrDigit(TEvalCall& c) {
  // The sign counts towards the width. For -42 and width 5, n is 2 and sign is 1, so the loop adds
  // two zeros and the result is "-0042".
  const int32_t v = c.NextLong();
  const int32_t width = std::clamp(c.NextLong(), 0, int32_t(kShortTextMax));
  char digits[12];
  size_t n = 0;
  // The magnitude is taken in unsigned arithmetic because the lowest 32-bit integer has no
  // positive counterpart: -2147483648 gives 2147483648 here without overflow.
  uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  // The digits come out lowest first and are appended backwards at the end. Testing after the
  // first pass gives zero its single digit.
  do {
    digits[n++] = char('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  const size_t sign = v < 0 ? 1 : 0;
  c.Out.StartText();
  if (sign) c.Out.Text.Append('-');
  for (size_t i = n + sign; i < size_t(width); ++i) c.Out.Text.Append('0');
  while (n > 0) c.Out.Text.Append(digits[--n]);
}

void FnStrVisible(TEvalCall& c) {
  TShortText s;
  c.Out.StartText();
  if (!c.NextArg()) return;
  for (char ch : ValText(c.Arg(), s)) {
    // The cast matters where char is signed: without it, bytes from 128 up would count as negative
    // and be dropped with the control characters.
    if (static_cast<unsigned char>(ch) >= 32) c.Out.Text.Append(ch);
  }
}

void FnStrLabel(TEvalCall& c) {
  TShortText s;
  c.Out.StartText();
  if (c.NextArg()) c.Out.Text.Assign(CleanNodName(ValText(c.Arg(), s)));
}

// The result is started as text before any argument is read, so leaving out one of the three gives
// empty text instead of an error.
void FnStrPatchChar(TEvalCall& c) {
  TShortText s;
  c.Out.StartText();
  if (!c.NextArg()) return;
  const std::string_view t = ValText(c.Arg(), s);
  if (!c.NextArg()) return;
  const char from = ValChar(c.Arg());
  if (!c.NextArg()) return;
  const char to = ValChar(c.Arg());
  for (char ch : t) c.Out.Text.Append(ch == from ? to : ch);
}

// With the text alone it trims; otherwise three flags choose where the character is removed. For
// '--a-b--' and '-', left and right give "a-b", and adding body gives "ab".
void FnStrDeleteChar(TEvalCall& c) {
  TShortText s;
  c.Out.StartText();
  if (!c.NextArg()) return;
  std::string_view t = ValText(c.Arg(), s);
  if (!c.HasNextArg()) {
    c.Out.Text.Assign(StrTrim(t));
    return;
  }
  // Each read consumes the next argument, so these statements must keep the order left, body,
  // right, character.
  const bool left = c.NextBool();
  const bool body = c.NextBool();
  const bool right = c.NextBool();
  const char ch = c.NextArg() ? ValChar(c.Arg()) : ' ';
  const size_t first = t.find_first_not_of(ch);
  if (first == std::string_view::npos) {
    // Only that character: one run, both leading and trailing, and no body.
    if (!left && !right) c.Out.Text.Assign(t);
    return;
  }
  const size_t last = t.find_last_not_of(ch);
  if (!left) c.Out.Text.Append(t.substr(0, first));
  // The characters at first and last are never ch, so the body flag can only remove ones between
  // them.
  for (size_t i = first; i <= last; ++i) {
    if (!body || t[i] != ch) c.Out.Text.Append(t[i]);
  }
  if (!right) c.Out.Text.Append(t.substr(last + 1));
}

void AppendHexByte(TShortText& out, uint8_t b) {
  out.Append(kHex[b >> 4]);
  out.Append(kHex[b & 15]);
}

// The highest digit comes first and the length is fixed: 26 with four digits gives "001A". Bits
// above the requested digits are left out.
void AppendHexDigits(TShortText& out, uint32_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out.Append(kHex[(v >> (4 * i)) & 15]);
}

// Writes the bytes in memory order, lowest first, so the float 1.0 becomes "0000803F".
// BytesLsbFirst reads this form back.
template <class T>
void AppendBytesLsbFirst(TShortText& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the host is little-endian, as the station
  for (uint8_t b : bytes) AppendHexByte(out, b);
}

void FnStrHexaFromValue(TEvalCall& c) {
  if (!c.NextArg()) return;
  const TEvalArg& v = c.Arg();
  const int32_t type = c.NextArg() ? ValLong(c.Arg()) : 0;
  c.Out.StartText();
  TShortText& out = c.Out.Text;
  switch (type) {
    case 1: out.Append(ValBool(v) ? '1' : '0'); break;
    case 2: AppendHexDigits(out, uint8_t(ValSmall(v)), 2); break;
    case 3: AppendHexDigits(out, uint16_t(ValShort(v)), 4); break;
    case 4: AppendHexDigits(out, uint32_t(ValLong(v)), 8); break;
    case 5: AppendBytesLsbFirst(out, float(ValFloat(v))); break;
    case 6: AppendBytesLsbFirst(out, ValFloat(v)); break;
    case 7: {
      TShortText s;
      for (char ch : ValText(v, s)) {
        // Stopping at 254 characters keeps whole pairs, which means at most 127 bytes of the text
        // are shown.
        if (out.Size() + 2 > 254) break;
        AppendHexByte(out, uint8_t(ch));
      }
      break;
    }
    // An unknown or missing type leaves the empty text started above.
    default: break;
  }
}

// Bytes from hex pairs; missing pairs read as 0.
template <class T>
T BytesLsbFirst(std::string_view hex) {
  uint8_t bytes[sizeof(T)] = {};
  // Both digits of a pair must be present, so a lone last digit is ignored. Bytes beyond the size
  // of T are ignored too.
  for (size_t i = 0; i < sizeof(T) && 2 * i + 1 < hex.size(); ++i) {
    bytes[i] = HexPairToByte(hex.substr(2 * i, 2));
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

void FnStrHexaToValue(TEvalCall& c) {
  TShortText s;
  if (!c.NextArg()) return;
  const std::string_view hex = ValText(c.Arg(), s);
  if (!c.NextArg()) return;
  // Here a missing or unknown type leaves the error record, whereas FnStrHexaFromValue gives empty
  // text.
  switch (ValLong(c.Arg())) {
    case 1: c.Out.SetBool(HexTextToInt(hex) > 0); break;
    // The value is capped at 255 and then reinterpreted as signed: 'FF' gives -1, '80' gives -128,
    // and '1FF' is capped first and also gives -1.
    case 2: c.Out.SetNumber(int8_t(uint8_t(std::min<uint32_t>(HexTextToInt(hex), 255)))); break;
    case 3: c.Out.SetNumber(int16_t(uint16_t(std::min<uint32_t>(HexTextToInt(hex), 65535)))); break;
    case 4: c.Out.SetNumber(int32_t(HexTextToInt(hex))); break;
    case 5: c.Out.SetNumber(double(BytesLsbFirst<float>(hex))); break;
    case 6: c.Out.SetNumber(BytesLsbFirst<double>(hex)); break;
    case 7: {
      TShortText bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.Append(char(HexPairToByte(hex.substr(i, 2))));
      c.Out.SetText(bytes.View());
      break;
    }
    default: break;  // the error record
  }
}

void FnChar(TEvalCall& c) {
  // Out-of-range codes are pulled to the nearest end, so 300 gives character 255. The explicit
  // length below makes code 0 a one-character text too.
  const char ch = char(std::clamp(c.NextLong(), 0, 255));
  c.Out.SetText({&ch, 1});
}

void FnCharNum(TEvalCall& c) {
  TShortText s;
  const std::string_view t = c.NextText(s);
  // The cast keeps the result within 0 to 255. Empty text gives 0, the same as a text starting
  // with a zero byte.
  c.Out.SetNumber(t.empty() ? 0 : static_cast<unsigned char>(t[0]));
}

void FnIntl(TEvalCall& c) {
  TShortText s;
  c.Out.StartText();
  if (c.NextArg()) c.Out.Text.Assign(PickLangField(ValText(c.Arg(), s)));
}

void FnStrToSQLStr(TEvalCall& c) {
  TShortText s;
  const std::string doubled = StrInsertBeforeChar(StrTrim(c.NextText(s)), "'", '\'');
  c.Out.StartText();
  c.Out.Text.Append('\'');
  c.Out.Text.Append(std::string_view(doubled).substr(0, 251));
  c.Out.Text.Append('\'');
}

bool IsUriPlain(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
         b == '-' || b == '.' || b == '_' || b == 127;
}

void FnStrURIEncoder(TEvalCall& c) {
  TShortText s;
  const std::string_view t = c.NextText(s);
  c.Out.StartText();
  TShortText& out = c.Out.Text;
  for (char ch : t) {
    const auto b = static_cast<unsigned char>(ch);
    const size_t need = IsUriPlain(b) ? 1 : 3;
    // The room for a whole escape is checked before writing, so the text stops between characters
    // and never inside a "%XX". A space needs three places, for "%20".
    if (out.Size() + need > 252) break;
    if (need == 1) {
      out.Append(ch);
    } else {
      out.Append('%');
      AppendHexByte(out, b);
    }
  }
}

void FnStrJsonEscapeChar(TEvalCall& c) {
  TShortText s;
  const std::string_view t = c.NextText(s);
  c.Out.StartText();
  TShortText& out = c.Out.Text;
  for (char ch : t) {
    const auto b = static_cast<unsigned char>(ch);
    char esc[7];
    size_t n = 0;
    switch (ch) {
      case '"':
      case '/':
      case '\\': esc[n++] = '\\', esc[n++] = ch; break;
      case '\b': esc[n++] = '\\', esc[n++] = 'b'; break;
      case '\t': esc[n++] = '\\', esc[n++] = 't'; break;
      case '\n': esc[n++] = '\\', esc[n++] = 'n'; break;
      case '\f': esc[n++] = '\\', esc[n++] = 'f'; break;
      case '\r': esc[n++] = '\\', esc[n++] = 'r'; break;
      default:
        if (b < 32 || b >= 128) {
          esc[n++] = '\\', esc[n++] = 'u', esc[n++] = '0', esc[n++] = '0';
          esc[n++] = kHex[b >> 4], esc[n++] = kHex[b & 15];
        } else {
          esc[n++] = ch;
        }
    }
    // An escape that no longer fits ends the text, so the result never finishes on half an escape.
    if (out.Size() + n > kShortTextMax) break;
    out.Append({esc, n});
  }
}

// The numbers tie each implementation to its function and run from 32 to 54 without a gap. A
// changed number would attach the code to a different function.
constexpr TEvalFnImpl kStringImpls[] = {
    {32, FnMapCase<AsciiLower>}, {33, FnMapCase<AsciiUpper>}, {34, FnStrFind},
    {35, FnStrPos},              {36, FnStrCopy},             {37, FnStrField},
    {38, FnStrFieldCount},       {39, FnStrRec},              {40, FnStrLength},
    {41, FnStrDecimal},          {42, FnStrDigit},            {43, FnStrVisible},
    {44, FnStrLabel},            {45, FnStrPatchChar},        {46, FnStrDeleteChar},
    {47, FnStrHexaFromValue},    {48, FnStrHexaToValue},      {49, FnChar},
    {50, FnCharNum},             {51, FnIntl},                {52, FnStrToSQLStr},
    {53, FnStrURIEncoder},       {54, FnStrJsonEscapeChar},
};

}  // namespace

void RegisterStringFunctions() { RegisterEvalFunctions(kStringImpls); }
