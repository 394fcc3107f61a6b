// Built-in text dictionary and the language service.
//
// Every user-visible text is a text id: 1 + the byte offset of its entry in
// the compiled-in dictionary block. An entry holds one counted text per
// language column (French, English, German, Italian, Spanish, Catalan): a
// length byte 0..254 and that many Windows-1252 characters; a length byte of
// 255 ends the entry early. An empty text means "not translated", and the
// lookup then falls back to the French text.
//
// Lookups read the block in place: the returned views point into the block
// (or into the caller's text for PickLangField) and stay valid for the whole
// run. Nothing on the lookup path allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Language numbers. Polish is known by its code but has no column: its texts
// are the French ones.
enum : uint8_t {
  kLangFrench = 0,
  kLangEnglish = 1,
  kLangGerman = 2,
  kLangItalian = 3,
  kLangSpanish = 4,
  kLangPolish = 5,
  kLangCatalan = 6,
};
inline constexpr uint8_t kLangCount = 7;

// Size of the dictionary block in bytes; valid text ids are 1..size-1.
inline constexpr uint32_t kDictionarySize = 427640;

// The compiled-in block (generated at build time from data/dictionary/).
std::span<const uint8_t> DictionaryBlock();

// Dictionary column (1..6) of a language number, 0 when it has none.
uint8_t LanguageColumn(uint8_t lang);

// The text of the id in the current language, French when not translated.
// Empty for id 0 or an id past the dictionary.
std::string_view GetLangText(uint32_t id);
// GetLangText as a string of its own, for texts put together.
inline std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }
// The text of the id in a given language 0..6. With fallback off an empty
// translation stays empty; an entry that ends before the language's column,
// or a language without a column, gives French either way.
std::string_view GetLangTextIn(uint32_t id, uint8_t lang, bool fallback);
// GetLangText converted to UTF-8, for texts sent out in UTF-8.
std::string GetLangTextUtf8(uint32_t id);

// The entry's first (French) text whatever the current language: property
// names and technical words.
std::string_view GetDictText(uint32_t id);
// Appends GetDictText(id) to text, keeping text within max_len characters.
void AppendDictText(std::string& text, size_t max_len, uint32_t id);
// Field n (1-based) of the first text split at "|"; empty when missing.
std::string_view GetDictTextField(uint32_t id, int n);
// Field value + 1 of the first text (value 0 gives the first field).
std::string_view GetDictTextOfValue(uint32_t id, int value);
// Bytes the entry's texts take when joined by "|"; 0 for id 0 or past the end.
uint32_t DictEntrySize(uint32_t id);

// The current language's field of a text carrying its own translations as
// "|"-separated fields in column order; French when that field is missing,
// shorter than 2 characters or a "?x" placeholder.
std::string_view PickLangField(std::string_view text);
// When low <= value <= high, the text of table[value - low]; empty otherwise
// (and when the position lies past the table).
std::string_view GetLangTextOfTable(int32_t value, int32_t low, int32_t high,
                                    std::span<const uint32_t> table);

// Weekday name, 1 = Monday .. 7 = Sunday (clamped), at most 31 characters.
std::string_view DayName(int day);
// Month name, 1 = January .. 12 = December (clamped), at most 31 characters.
std::string_view MonthName(int month);

// The current language (process-wide, French at start).
uint8_t CurrentLanguage();
// Makes lang current (outside 0..6 counts as 0; a language without a column
// gives the first one that has one). True when lang differs from the
// language current before.
bool SetLanguage(int lang);
// Text id 1 (the language names) in the given language.
std::string_view LanguageName(uint8_t lang);
// Choice text for a language editor: "0=Francais|#1=English|2=Deutsch|..."
// with "#" before the current language.
std::string LanguageChoiceList();
// Language number for a browser's Accept-Language list; the current language
// when no field names a known language before the list or an empty field ends.
uint8_t LanguageFromAccept(std::string_view text);
