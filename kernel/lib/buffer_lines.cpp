// TBuffer text lines and fields.
#include "kernel/lib/buffer_lines.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "kernel/lib/char_codes.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

using char_codes::kCr;
using char_codes::kTab;

// Ends a tab-separated record: AppendRecordEnd writes it, and ReadTabField stops at it as it does
// at a tab.
constexpr uint8_t kCan = 24;
constexpr size_t kShortMax = 255;

std::string_view Head(std::string_view text, size_t max) { return text.substr(0, max); }

// The span of field n (from 1) of the content; false when it has none.
bool FieldSpan(std::string_view content, int32_t n, uint8_t sep, size_t& from, size_t& to) {
  // With ";" as separator, "a;" has an empty field 2: at is 2, the content size, and both ends
  // become 2. Field 3 fails, as no second separator is found.
  from = to = 0;
  if (n < 1 || content.empty()) return false;
  const char s = static_cast<char>(sep);
  size_t at = 0;
  for (int32_t k = 1; k < n; ++k) {
    const size_t hit = content.find(s, at);
    if (hit == std::string_view::npos) return false;
    at = hit + 1;
  }
  from = at;
  const size_t hit = content.find(s, at);
  to = hit == std::string_view::npos ? content.size() : hit;
  return true;
}

// The cast matters where char is signed: bytes from 128 up would count as negative and be dropped
// with the control characters.
std::string WithoutCtrl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<uint8_t>(c) >= 32) out.push_back(c);
  }
  return out;
}

// Names and values of name=value lines: no control characters, "=" as "_".
std::string CleanPart(std::string_view text) {
  std::string out = WithoutCtrl(text);
  std::replace(out.begin(), out.end(), '=', '_');
  return out;
}

// Walks the CR-ended lines of a content (a last line without CR included);
// each line is read as a short text (cut at 255).
template <typename F>
void ForEachLine(std::string_view content, F&& visit) {
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find(static_cast<char>(kCr), at);
    if (end == std::string_view::npos) end = content.size();
    // The visitor answers false to stop the walk. It gets a view into the content, so it must not
    // change that content.
    if (!visit(Head(content.substr(at, end - at), kShortMax))) return;
    // Steps over the CR. For a last line without one, at passes the size and the loop ends; a
    // closing CR likewise opens no further empty line.
    at = end + 1;
  }
}

// The parts of a name=value line: the text before the first "=" and the text
// between the first and the second "=".
void SplitNameValue(std::string_view line, std::string_view& name, std::string_view& value) {
  // Both results are views into line, so the caller has to keep that text alive while using them.
  // "a=b=c" gives the name "a" and the value "b".
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    name = line;
    value = {};
    return;
  }
  name = line.substr(0, eq);
  value = line.substr(eq + 1);
  value = value.substr(0, value.find('='));
}

}  // namespace

// --- separated fields ---

int32_t TBuffer::FieldCount(uint8_t sep) const {
  if (FCount == 0) return 0;
  // Separators plus one, so empty fields count: "a,,b" has 3.
  return static_cast<int32_t>(std::count(FData, FData + FCount, sep)) + 1;
}

bool TBuffer::GetField(int32_t n, uint8_t sep, std::string& out, bool remove) {
  out.clear();
  size_t from, to;
  if (!FieldSpan(View(), n, sep, from, to)) return false;
  // Copied before the removal, which moves the bytes the view points to. The text is cut at 255,
  // but the removal takes the whole field.
  out.assign(Head(View().substr(from, to - from), kShortMax));
  if (remove) {
    // The separator after the field goes with it; the last field has none.
    DeleteRange(static_cast<uint32_t>(from), static_cast<uint32_t>(std::min<size_t>(to + 1, FCount)),
                false);
  }
  return true;
}

// Undoes AppendEscaped: "%%" gives "%", and "%I" gives 73 - 64 = 9, a tab. The limit of 255 counts
// decoded bytes, not escapes.
bool TBuffer::GetFieldUnescaped(int32_t n, uint8_t sep, std::string& out) const {
  out.clear();
  size_t from, to;
  if (!FieldSpan(View(), n, sep, from, to)) return false;
  for (size_t k = from; k < to && out.size() < kShortMax; ++k) {
    uint8_t b = FData[k];
    if (b == '%') {
      // An escape cut off by the end of the field is dropped and ends the text.
      if (++k >= to) break;
      b = FData[k] == '%' ? '%' : static_cast<uint8_t>(FData[k] - 64);
    }
    out.push_back(static_cast<char>(b));
  }
  return true;
}

// Takes the field at full length, unlike GetField with its 255 bytes. An empty field answers null
// just as a missing one does, where GetField would answer true.
std::unique_ptr<TBuffer> TBuffer::ExtractField(int32_t n, uint8_t sep) const {
  size_t from, to;
  if (!FieldSpan(View(), n, sep, from, to) || from == to) return nullptr;
  return NewFromBytes(this, FData + from, static_cast<uint32_t>(to - from));
}

// A missing field gives 0, so a caller cannot tell it from a stored 0.
int32_t TBuffer::TabFieldToInt(int32_t n) const {
  size_t from, to;
  if (!FieldSpan(View(), n, kTab, from, to)) return 0;
  return TextToIntLoose(Head(View().substr(from, to - from), kShortMax));
}

bool TBuffer::AppendEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '%') {
      out += "%%";
    } else if (b < 32) {
      // Moves a control byte to a printable one: a tab (9) becomes "%I" (73). With a control
      // character as separator, the escaped text therefore cannot split its field.
      out.push_back('%');
      out.push_back(static_cast<char>(b + 64));
    } else {
      out.push_back(c);
    }
  }
  return AppendStr(out);
}

// --- tab-separated records ---

bool TBuffer::AppendTabField(std::string_view text) {
  // The text goes in unfiltered, so it must hold no tab and no byte 24, which would end the field
  // early for ReadTabField. AppendTabText strips such bytes first.
  std::string out(text);
  out.push_back('\t');
  return AppendStr(out);
}

bool TBuffer::AppendTabDigit(uint8_t value) {
  // Gives a single digit only for values 0 to 9; larger ones need AppendTabInt.
  const char two[2] = {static_cast<char>(48 + value), '\t'};
  return AppendBytes(two, 2);
}

bool TBuffer::AppendTabInt(int32_t value) { return AppendTabField(IntToText(value)); }

bool TBuffer::AppendTabFloat(int decimals, double value) {
  return AppendTabField(FloatToTextDec(decimals, value));
}

bool TBuffer::AppendTabText(std::string_view text) { return AppendTabField(WithoutCtrl(text)); }

bool TBuffer::AppendTabNameValue(std::string_view name, std::string_view value) {
  // An "=" within the name becomes "_", so the first "=" in the field is the one that separates.
  std::string out = CleanPart(name);
  out.push_back('=');
  out += WithoutCtrl(value);
  out.push_back('\t');
  return AppendStr(out);
}

bool TBuffer::AppendRecordEnd() { return AppendByte(kCan); }

// Answers false only at the end of the content. A field closed by byte 24 or by the end answers
// true, but with ended_by_tab false and an empty text; in "a", tab, "b", byte 24, the second call
// yields no "b".
bool TBuffer::ReadTabField(bool& ended_by_tab, std::string& out) {
  out.clear();
  ended_by_tab = false;
  if (FPosition >= FCount) return false;
  uint32_t i = FPosition;
  while (i < FCount && FData[i] != kTab && FData[i] != kCan) ++i;
  ended_by_tab = i < FCount && FData[i] == kTab;
  if (ended_by_tab) {
    out.assign(reinterpret_cast<const char*>(FData + FPosition),
               std::min<size_t>(i - FPosition, kShortMax));
  }
  // Skips the terminator, so that the next call starts on the following field or record.
  FPosition = i < FCount ? i + 1 : FCount;
  return true;
}

bool TBuffer::ReadTabNameValue(bool& ended_by_tab, std::string& name, std::string& value,
                               size_t name_max, size_t value_max) {
  name.clear();
  value.clear();
  std::string text;
  if (!ReadTabField(ended_by_tab, text)) return false;
  std::string_view n, v;
  SplitNameValue(text, n, v);
  name.assign(Head(n, name_max));
  // Quotes are dropped before the cut, so they do not use up value_max.
  for (char c : v) {
    if (c != '"') value.push_back(c);
  }
  value.resize(std::min(value.size(), value_max));
  return true;
}

// Reads from the start each time and leaves the position behind field n, where ReadTabField can go
// on. The end of a record counts as a field too, so n can run on into later records.
bool TBuffer::GetTabField(int32_t n, bool& ended_by_tab, std::string& out) {
  out.clear();
  ended_by_tab = false;
  FPosition = 0;
  if (n < 1) return false;
  std::string text;
  for (int32_t k = 1; k <= n; ++k) {
    if (!ReadTabField(ended_by_tab, text)) return false;
  }
  out = std::move(text);
  return true;
}

// --- name=value lines ---

bool TBuffer::GetValue(std::string_view name, std::string_view def, std::string& out) const {
  const std::string wanted = CleanPart(name);
  bool found = false;
  if (!wanted.empty()) {
    ForEachLine(View(), [&](std::string_view raw) {
      const std::string line = WithoutCtrl(raw);
      std::string_view n, v;
      SplitNameValue(line, n, v);
      // Returning true moves on to the next line; the first line with the name wins and ends the
      // walk.
      if (!StrSameText(n, wanted)) return true;
      out = CleanPart(v);
      found = true;
      return false;
    });
  }
  // The default goes through the same cleaning as a stored value, and also serves when the wanted
  // name is empty.
  if (!found) out.assign(Head(CleanPart(def), kShortMax));
  return found;
}

int32_t TBuffer::GetValueInt(std::string_view name, int32_t def) const {
  std::string text;
  // The default travels as text, so a found and a missing value take the same conversion.
  GetValue(name, IntToText(def), text);
  return TextToIntLoose(text);
}

bool TBuffer::GetValueBool(std::string_view name, bool def) const {
  std::string text;
  GetValue(name, def ? "True" : "False", text);
  return TextToBoolLoose(text);
}

// Rebuilds the lines in a second buffer and swaps it in at the end, so a failed append leaves the
// content as it was. A line with the same name keeps its place and gets the new value, duplicates
// included; without a match the pair goes to the end.
bool TBuffer::SetValue(std::string_view name, std::string_view value) {
  const std::string wanted = CleanPart(name);
  const std::string given = CleanPart(value);
  if (wanted.empty()) return false;
  TBuffer out(1024, 1024);
  if (out.Capacity() == 0) return false;
  bool matched = false;
  bool ok = true;
  std::string line;
  ForEachLine(View(), [&](std::string_view raw) {
    const std::string text = WithoutCtrl(raw);
    std::string_view n, v;
    SplitNameValue(text, n, v);
    if (n.empty()) return true;  // empty lines and lines without a name go
    if (StrSameText(n, wanted)) {
      // The line takes over the spelling of the name as given by the caller.
      n = wanted;
      v = given;
      matched = true;
    }
    line.assign(n).append("=").append(v);
    // Cut before the CR is added, so that even a shortened line keeps its end mark.
    line.resize(std::min(line.size(), kShortMax));
    line.push_back('\r');
    ok = out.AppendStr(line);
    return ok;
  });
  if (ok && !matched) {
    line.assign(wanted).append("=").append(given);
    line.resize(std::min(line.size(), kShortMax));
    line.push_back('\r');
    ok = out.AppendStr(line);
  }
  if (!ok) return false;
  SwapData(&out);
  return true;
}

bool TBuffer::SetValueInt(std::string_view name, int32_t value) {
  return SetValue(name, IntToText(value));
}

bool TBuffer::SetValueBool(std::string_view name, bool value) {
  return SetValue(name, value ? "True" : "False");
}

// Drops each line with that name, and lines without a name as well. The answer is true even when
// nothing matched; false means only that memory ran out.
bool TBuffer::DeleteValue(std::string_view name) {
  const std::string wanted = CleanPart(name);
  TBuffer out(256, 256);
  if (out.Capacity() == 0) return false;
  bool ok = true;
  std::string line;
  ForEachLine(View(), [&](std::string_view raw) {
    // The kept line is written back whole, not rebuilt from name and value.
    line = WithoutCtrl(raw);
    std::string_view n, v;
    SplitNameValue(line, n, v);
    if (n.empty() || StrSameText(n, wanted)) return true;
    line.push_back('\r');
    ok = out.AppendStr(line);
    return ok;
  });
  if (!ok) return false;
  SwapData(&out);
  return true;
}

// --- header lines ---

bool TBuffer::GetHeaderValue(std::string_view name, std::string& out, size_t max) const {
  out.clear();
  bool found = false;
  ForEachLine(View(), [&](std::string_view line) {
    // The LF of the previous CR LF begins the line: a line with nothing but
    // such bytes and blanks is the empty line that ends the headers.
    if (std::none_of(line.begin(), line.end(), [](char c) { return static_cast<uint8_t>(c) > 32; })) {
      return false;
    }
    const size_t colon = line.find(':');
    // A line without a colon is passed over and does not end the search; only the empty line does.
    if (colon == std::string_view::npos || !StrSameText(StrWord(line.substr(0, colon), 1), name)) {
      return true;
    }
    out.assign(Head(StrWord(line.substr(colon + 1), 1), max));
    found = true;
    return false;
  });
  return found;
}

bool TBuffer::AppendHeaderLine(std::string_view name, std::string_view value) {
  std::string line;
  // The 4 covers the colon, the blank and CR LF.
  line.reserve(name.size() + value.size() + 4);
  line.append(name).append(": ").append(value).append("\r\n");
  return AppendStr(line);
}

// --- cleaning ---

void TBuffer::FilterCtrlChars(uint8_t replacement, bool high) {
  // With high set, 127 goes along with the bytes from 128 up; without it, 127 stays.
  const auto filtered = [high](uint8_t b) { return b < 32 || (high && b > 126); };
  // 0 asks for removal, so a zero byte cannot serve as the replacement. Replacing keeps the
  // length; removing turns "a", tab, "b" into "ab".
  if (replacement != 0) {
    for (uint32_t k = 0; k < FCount; ++k) {
      if (filtered(FData[k])) FData[k] = replacement;
    }
    return;
  }
  uint8_t* end = std::remove_if(FData, FData + FCount, filtered);
  SetLength(static_cast<uint32_t>(end - FData), false);
}

// --- rendering ---

std::unique_ptr<TBuffer> TabTextToHtmlTable(const TBuffer& source, int32_t font_size) {
  std::unique_ptr<TBuffer> result(new (std::nothrow) TBuffer(source.Count(), 4096));
  // The object can exist while its block was refused. A capacity of 0 counts as failure only if a
  // minimum was asked for, so an empty source may pass.
  if (result == nullptr || (result->MinCapacity() > 0 && result->Capacity() == 0)) return nullptr;
  std::string html = "<table style=\"font-size:";
  html += IntToText(font_size == 0 ? 10 : font_size);
  html += "px;font-family:sans-serif;\">";
  bool row = false;
  bool cell = false;
  // Tags open only when a tab or a character needs them, so an empty line yields no row. "a", tab,
  // tab, "b", CR becomes one row with the cells "a", empty and "b".
  const auto open = [&] {
    if (!row) html += "<tr>";
    if (!cell) html += "<td>";
    row = cell = true;
  };
  for (char c : source.View()) {
    switch (c) {
      case '\t':
        // Opening first gives an empty field its own pair of tags.
        open();
        html += "</td>";
        cell = false;
        break;
      case '\r':
        // After a closing tab the cell is already shut, and only the row still needs its end.
        if (cell) html += "</td>";
        if (row) html += "</tr>";
        row = cell = false;
        break;
      default:
        open();
        // Cell texts come from records and files: written as text, never as
        // markup.
        switch (c) {
          case '&': html += "&amp;"; break;
          case '<': html += "&lt;"; break;
          case '>': html += "&gt;"; break;
          case '"': html += "&quot;"; break;
          case '\'': html += "&#39;"; break;
          default: html.push_back(c);
        }
    }
  }
  // A last line without CR leaves its tags open.
  if (cell) html += "</td>";
  if (row) html += "</tr>";
  html += "</table>";
  if (!result->AppendStr(html)) return nullptr;
  return result;
}
