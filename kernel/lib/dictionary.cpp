/*
 * Resolves text ids against the compiled-in block and keeps the language that those lookups use.
 * ReadCounted does the bounds check for one counted text; GetLangTextIn, GetDictText and
 * DictEntrySize start it at id - 1, and the walks go from column to column with it. GetLangText
 * adds the current language and the French fall-back, and the day, month and table lookups build
 * on it. Only SetLanguage writes the shared current language, and it does so without a lock.
 */
#include "kernel/lib/dictionary.h"

#include <algorithm>
#include <array>

#include "kernel/lib/encodings.h"
#include "kernel/lib/text_ids.h"

namespace {

// Column of each language number (0 = none: Polish reads the French texts).
constexpr std::array<uint8_t, kLangCount> kColumnOf = {1, 2, 3, 4, 5, 0, 6};

// Indexed by language number and kept in lower case, because LanguageFromAccept lowers only the
// header's letters before comparing.
constexpr std::array<std::string_view, kLangCount> kLangCodes = {"fr", "en", "de", "it",
                                                                 "es", "pl", "ca"};

constexpr uint8_t kEndOfEntry = 255;
constexpr size_t kShortNameMax = 31;

// SetLanguage leaves only numbers that have a column here, so Polish is never stored.
uint8_t g_current_language = kLangFrench;

bool ValidId(uint32_t id, std::span<const uint8_t> block) {
  return id != 0 && id < block.size();
}

// Counted text at pos; false at the end mark or when it would leave the block.
bool ReadCounted(std::span<const uint8_t> block, size_t pos, std::string_view& text) {
  if (pos >= block.size()) return false;
  const uint8_t len = block[pos];
  // The end mark is tested before the length is used. A text may end exactly at the block's end:
  // in a block of 10 bytes, length 2 at pos 7 fits (7 + 1 + 2 = 10) and length 3 does not.
  if (len == kEndOfEntry || pos + 1 + len > block.size()) return false;
  text = std::string_view(reinterpret_cast<const char*>(block.data() + pos + 1), len);
  return true;
}

// Drops n - 1 fields from the front and cuts at the next bar. For "a|b|c", n = 3 gives "c" and n =
// 4 finds no bar and gives an empty view.
std::string_view Field(std::string_view text, int n) {
  if (n < 1) return {};
  for (int i = 1; i < n; ++i) {
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) return {};
    text.remove_prefix(bar + 1);
  }
  return text.substr(0, text.find('|'));
}

std::string_view DictionaryHead(std::string_view text, size_t max_len) {
  return text.substr(0, std::min(text.size(), max_len));
}

}  // namespace

uint8_t LanguageColumn(uint8_t lang) {
  return lang < kLangCount ? kColumnOf[lang] : 0;
}

std::string_view GetLangTextIn(uint32_t id, uint8_t lang, bool fallback) {
  const std::span<const uint8_t> block = DictionaryBlock();
  if (!ValidId(id, block)) return {};
  // The French text is the default; columns are in language order, so the
  // wanted one is reached by skipping column - 1 counted texts.
  std::string_view french;
  size_t pos = id - 1;
  if (!ReadCounted(block, pos, french)) return {};
  const uint8_t column = LanguageColumn(lang);
  if (column <= 1) return french;
  std::string_view text = french;
  for (uint8_t c = 2; c <= column; ++c) {
    // The step is the length byte plus the text just read, so text must still hold the previous
    // column. After "Oui" at pos 100 the next length byte is at 104; an empty text moves on by 1.
    pos += 1 + text.size();
    if (!ReadCounted(block, pos, text)) return french;  // the entry ends early
  }
  if (!text.empty()) return text;
  return fallback ? french : std::string_view{};
}

std::string_view GetLangText(uint32_t id) {
  return GetLangTextIn(id, g_current_language, true);
}

std::string GetLangTextUtf8(uint32_t id) {
  return StrAnsiToUtf8(GetLangText(id));
}

std::string_view GetDictText(uint32_t id) {
  const std::span<const uint8_t> block = DictionaryBlock();
  if (!ValidId(id, block)) return {};
  std::string_view text;
  ReadCounted(block, id - 1, text);
  return text;
}

void AppendDictText(std::string& text, size_t max_len, uint32_t id) {
  if (text.size() >= max_len) return;
  // The early return above keeps this unsigned subtraction from wrapping round.
  text += DictionaryHead(GetDictText(id), max_len - text.size());
}

std::string_view GetDictTextField(uint32_t id, int n) {
  return Field(GetDictText(id), n);
}

std::string_view GetDictTextOfValue(uint32_t id, int value) {
  if (value < 0) return {};
  return Field(GetDictText(id), value + 1);
}

uint32_t DictEntrySize(uint32_t id) {
  const std::span<const uint8_t> block = DictionaryBlock();
  if (!ValidId(id, block)) return 0;
  uint32_t total = 0;
  uint32_t columns = 0;
  size_t pos = id - 1;
  for (int column = 1; column <= 6; ++column) {
    std::string_view text;
    if (!ReadCounted(block, pos, text)) break;
    total += static_cast<uint32_t>(text.size());
    ++columns;
    pos += 1 + text.size();
  }
  // Adds one bar between neighbours: two texts of 3 and 4 characters give 3 + 4 + 1 = 8.
  return columns == 0 ? 0 : total + columns - 1;
}

std::string_view PickLangField(std::string_view text) {
  const uint8_t column = LanguageColumn(g_current_language);
  if (g_current_language == kLangFrench || column == 0) return Field(text, 1);
  const std::string_view field = Field(text, column);
  // A missing field comes back empty, so the size test covers it too. "?x" is rejected, but "?xy"
  // is a real text.
  if (field.size() < 2 || (field.size() == 2 && field[0] == '?')) return Field(text, 1);
  return field;
}

std::string_view GetLangTextOfTable(int32_t value, int32_t low, int32_t high,
                                    std::span<const uint32_t> table) {
  if (value < low || value > high) return {};
  // Widened to 64 bits because high - low can exceed the int32_t range.
  const int64_t at = int64_t{value} - low;
  if (at >= static_cast<int64_t>(table.size())) return {};
  return GetLangText(table[static_cast<size_t>(at)]);
}

std::string_view DayName(int day) {
  day = std::clamp(day, 1, 7);
  return DictionaryHead(GetLangText(kTextDayNames[static_cast<size_t>(day - 1)]), kShortNameMax);
}

std::string_view MonthName(int month) {
  month = std::clamp(month, 1, 12);
  return DictionaryHead(GetLangText(kTextMonthNames[static_cast<size_t>(month - 1)]), kShortNameMax);
}

uint8_t CurrentLanguage() {
  return g_current_language;
}

bool SetLanguage(int lang) {
  if (lang < 0 || lang >= kLangCount) lang = kLangFrench;
  const uint8_t previous = g_current_language;
  g_current_language = static_cast<uint8_t>(lang);
  if (kColumnOf[g_current_language] == 0) {
    for (uint8_t l = 0; l < kLangCount; ++l) {
      if (kColumnOf[l] != 0) {
        g_current_language = l;
        break;
      }
    }
  }
  // Compares the number asked for, not the one stored: asking for Polish while French is current
  // returns true although French stays current.
  return lang != previous;
}

std::string_view LanguageName(uint8_t lang) {
  return GetLangTextIn(kTextLanguageNames, lang, true);
}

std::string LanguageChoiceList() {
  std::string list;
  for (uint8_t l = 0; l < kLangCount; ++l) {
    if (kColumnOf[l] == 0) continue;
    const std::string_view name = DictionaryHead(LanguageName(l), kShortNameMax);
    if (name.empty()) continue;
    if (!list.empty()) list += '|';
    if (l == g_current_language) list += '#';
    // One digit is enough while language numbers stay below 10.
    list += static_cast<char>('0' + l);
    list += '=';
    list += name;
  }
  return list;
}

uint8_t LanguageFromAccept(std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view field = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Tested before blanks and parameters are cut off, so only a truly empty field ends the
    // search; ";q=1" becomes empty later and is just passed over.
    if (field.empty()) break;
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
      field.remove_prefix(1);
    field = field.substr(0, field.find(';'));
    field = field.substr(0, field.find('-'));
    if (field.size() != 2) continue;
    for (uint8_t l = 0; l < kLangCount; ++l) {
      const std::string_view code = kLangCodes[l];
      const auto lower = [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      };
      // The first known code in list order wins and q values are not weighed. The result may be
      // Polish, which SetLanguage then turns into French.
      if (lower(field[0]) == code[0] && lower(field[1]) == code[1]) return l;
    }
  }
  return g_current_language;
}
