/*
 * Checks the dictionary service against the real compiled-in block, so the expected strings and
 * the ids below depend on the dictionary data as well as on the code. The tests choose a language
 * with SetLanguage and then compare lookups, covering empty translations, entries that end early,
 * ids out of range and the parsing of choice and Accept-Language texts. The current language is
 * shared by the whole process, so the fixture resets it around each test. The last test counts
 * allocations to hold the promise that lookups make none.
 */
#include "kernel/lib/dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernel/lib/alloc_count_test_support.h"  // counts allocations: lookups make none
#include "kernel/lib/name_cases_test_support.h"
#include "kernel/lib/text_ids.h"

namespace {

using alloc_count::AllocationCount;

// Every test starts and ends with French current.
class Dictionary : public ::testing::Test {
 protected:
  // Needed because a language set by one test would otherwise still be current in the next, and
  // the expected texts would depend on the test order.
  void SetUp() override { SetLanguage(kLangFrench); }
  void TearDown() override { SetLanguage(kLangFrench); }
};

// These ids are byte offsets plus 1, so they move when the dictionary data before them changes.
constexpr uint32_t kMay = 570;            // German text empty (same as French)
constexpr uint32_t kNovember = 814;       // Italian text empty, Spanish and Catalan after it
constexpr uint32_t kVersionName = 43389;  // property name: French text only

TEST_F(Dictionary, BlockHasTheFormatSize) {
  EXPECT_EQ(DictionaryBlock().size(), kDictionarySize);
}

TEST_F(Dictionary, FatalErrorInEachLanguage) {
  EXPECT_EQ(GetLangText(kTextFatalError), "Erreur fatale");
  SetLanguage(kLangEnglish);
  EXPECT_EQ(GetLangText(kTextFatalError), "Fatal Error");
  // No German text: French with fall-back; the first text stays French.
  SetLanguage(kLangGerman);
  // GetLangText falls back because the German text is empty; GetDictText below never looks at the
  // language at all.
  EXPECT_EQ(GetLangText(kTextFatalError), "Erreur fatale");
  EXPECT_EQ(GetDictText(kTextFatalError), "Erreur fatale");
}

// The literals are split after \xE7 because a hex escape takes in every hex digit that follows,
// and the "a" of "ais" is one. Polish, number 5, expects the French name since it has no column.
TEST_F(Dictionary, LanguageNames) {
  // Each language by its own name (Windows-1252).
  const char* names[] = {"Fran\xE7" "ais", "English",  "Deutsch", "Italiano",
                         "Espa\xF1" "ol", "Fran\xE7" "ais", "Catal\xE0"};
  for (uint8_t lang = 0; lang < kLangCount; ++lang) {
    EXPECT_EQ(LanguageName(lang), names[lang]) << int{lang};
  }
  // The six names have 43 characters in Windows-1252 and five bars join them, so the size is 48.
  // Polish adds nothing.
  EXPECT_EQ(DictEntrySize(kTextLanguageNames),
            std::string("Fran\xE7" "ais|English|Deutsch|Italiano|Espa\xF1" "ol|Catal\xE0").size());
}

TEST_F(Dictionary, EmptyTranslationFallsBackToFrench) {
  SetLanguage(kLangGerman);
  EXPECT_EQ(MonthName(5), "Mai");
  // With fall-back off the empty German text is told apart from a missing column, which would give
  // French.
  EXPECT_EQ(GetLangTextIn(kMay, kLangGerman, false), "");
  EXPECT_EQ(GetLangTextIn(kMay, kLangGerman, true), "Mai");
  // The walk goes on past an empty column.
  EXPECT_EQ(GetLangTextIn(kMay, kLangItalian, false), "Maggio");
  EXPECT_EQ(GetLangTextIn(kMay, kLangCatalan, false), "Maig");
  // An empty Italian text takes one length byte, and the walk must step over just that byte to
  // reach the Spanish one.
  EXPECT_EQ(GetLangTextIn(kNovember, kLangItalian, false), "");
  EXPECT_EQ(GetLangTextIn(kNovember, kLangSpanish, false), "Noviembre");
}

TEST_F(Dictionary, EntryEndingBeforeTheColumnGivesFrenchEvenWithoutFallBack) {
  EXPECT_EQ(GetLangTextIn(kVersionName, kLangEnglish, false), "Version");
  EXPECT_EQ(GetLangTextIn(kVersionName, kLangCatalan, false), "Version");
  // One column and therefore no bar: just the 7 characters of "Version".
  EXPECT_EQ(DictEntrySize(kVersionName), 7u);
}

TEST_F(Dictionary, LanguageWithoutColumnReadsFrench) {
  EXPECT_EQ(GetLangTextIn(kTextFatalError, kLangPolish, false), "Erreur fatale");
  // A number past the table has column 0, just like Polish, so it reads French and never indexes
  // out of range.
  EXPECT_EQ(GetLangTextIn(kTextFatalError, 200, true), "Erreur fatale");
}

TEST_F(Dictionary, IdsOutsideTheBlockGiveNothing) {
  // Covers 0, the first id refused at the upper end, the one after it and the largest 32-bit
  // value.
  for (const uint32_t id : {0u, kDictionarySize, kDictionarySize + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetLangText(id), "") << id;
    EXPECT_EQ(GetDictText(id), "") << id;
    EXPECT_EQ(DictEntrySize(id), 0u) << id;
  }
  // The last byte of the block is free space: an empty entry.
  EXPECT_EQ(GetLangText(kDictionarySize - 1), "");
  EXPECT_EQ(DictEntrySize(kDictionarySize - 1), 0u);
}

TEST_F(Dictionary, DaysAndMonthsAreClamped) {
  SetLanguage(kLangEnglish);
  // Out-of-range numbers go to the nearest end and do not wrap round: 0 gives Monday, not Sunday,
  // and 9 gives Sunday.
  EXPECT_EQ(DayName(0), "Monday");
  EXPECT_EQ(DayName(1), "Monday");
  EXPECT_EQ(DayName(7), "Sunday");
  EXPECT_EQ(DayName(9), "Sunday");
  EXPECT_EQ(MonthName(-4), "January");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(13), "December");
  SetLanguage(kLangCatalan);
  EXPECT_EQ(DayName(3), "Dimecres");
  EXPECT_EQ(MonthName(3), "Mar\xE7");  // Windows-1252
}

TEST_F(Dictionary, FieldsOfTheFirstText) {
  SetLanguage(kLangEnglish);
  // The current language is English, yet it plays no part here, since fields are taken from the
  // first text. Field 4 is past the last one and field 0 is below the 1-based range.
  name_cases::ExpectNames([](int n) { return GetDictTextField(kTextRunStateNames, n); },
                          {{1, "Stop"}, {3, "Run"}, {4, ""}, {0, ""}});
  // Values count from 0, so 25 reads field 26, the last one, and 26 finds no field.
  name_cases::ExpectNames([](int value) { return GetDictTextOfValue(kTextComStatusNames, value); },
                          {{0, "Ok"},
                           {13, "Time-Out"},
                           {25, "No Certificate"},
                           {26, ""},
                           {-1, ""}});
}

TEST_F(Dictionary, AppendDictTextKeepsTheMaximum) {
  std::string text = "abc";
  AppendDictText(text, 8, kTextFatalError);
  // "abc" leaves room for 8 - 3 = 5 characters, so "Erreur fatale" is cut to "Erreu". The second
  // call finds no room and changes nothing.
  EXPECT_EQ(text, "abcErreu");
  AppendDictText(text, 8, kTextFatalError);
  EXPECT_EQ(text, "abcErreu");
  text = "x";
  AppendDictText(text, 255, kTextNameNet);
  EXPECT_EQ(text, "xNet");
}

TEST_F(Dictionary, Utf8Form) {
  // The single Windows-1252 byte E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(GetLangTextUtf8(kTextInsufficientMemory), "M\xC3\xA9moire insuffisante");
  SetLanguage(kLangEnglish);
  EXPECT_EQ(GetLangTextUtf8(kTextInsufficientMemory), "Insufficient memory");
}

TEST_F(Dictionary, PickLangField) {
  const struct {
    uint8_t lang;
    const char* text;
    const char* field;
  } cases[] = {
      {kLangItalian, "Oui|Yes|Ja|Si|Si|Si", "Si"},
      {kLangFrench, "Oui|Yes|Ja|Si|Si|Si", "Oui"},
      {kLangCatalan, "Oui|Yes|Ja|Si|Si|Sic", "Sic"},
      {kLangEnglish, "Oui|?x|Ja", "Oui"},  // "?" and one letter: untranslated
      {kLangEnglish, "Oui|?xy|Ja", "?xy"},
      {kLangEnglish, "Oui|Y|Ja", "Oui"},  // shorter than 2
      {kLangEnglish, "Oui||Ja", "Oui"},
      {kLangGerman, "Oui|Yes", "Oui"},  // no third field
      {kLangEnglish, "Oui", "Oui"},
      {kLangEnglish, "", ""},
      {kLangEnglish, "|Yes", "Yes"},
  };
  // The field number is the language's column, so Italian reads field 4. The fall-back is field 1
  // even when that is empty, while "|Yes" in English still gives its second field.
  for (const auto& c : cases) {
    SetLanguage(c.lang);
    EXPECT_EQ(PickLangField(c.text), c.field) << int{c.lang} << " " << c.text;
  }
}

TEST_F(Dictionary, TextOfTable) {
  SetLanguage(kLangEnglish);
  const uint32_t table[] = {kTextDayNames[0], kTextDayNames[1], kTextDayNames[2]};
  EXPECT_EQ(GetLangTextOfTable(10, 10, 12, table), "Monday");
  EXPECT_EQ(GetLangTextOfTable(12, 10, 12, table), "Wednesday");
  EXPECT_EQ(GetLangTextOfTable(9, 10, 12, table), "");
  EXPECT_EQ(GetLangTextOfTable(13, 10, 12, table), "");
  EXPECT_EQ(GetLangTextOfTable(14, 10, 20, table), "");  // past the table
  // The position is 4294967295, which needs 64 bits; in 32 bits the subtraction would overflow
  // before the table size is checked.
  EXPECT_EQ(GetLangTextOfTable(INT32_MAX, INT32_MIN, INT32_MAX, table), "");
}

TEST_F(Dictionary, SetLanguage) {
  EXPECT_FALSE(SetLanguage(kLangFrench));
  EXPECT_TRUE(SetLanguage(kLangEnglish));
  EXPECT_EQ(CurrentLanguage(), kLangEnglish);
  EXPECT_FALSE(SetLanguage(kLangEnglish));
  // Polish has no column: French becomes current, and the request differed.
  EXPECT_TRUE(SetLanguage(kLangPolish));
  EXPECT_EQ(CurrentLanguage(), kLangFrench);
  EXPECT_TRUE(SetLanguage(kLangPolish));
  EXPECT_TRUE(SetLanguage(kLangCatalan));
  EXPECT_EQ(CurrentLanguage(), kLangCatalan);
  // Out of range counts as French.
  EXPECT_TRUE(SetLanguage(7));
  EXPECT_EQ(CurrentLanguage(), kLangFrench);
  SetLanguage(kLangGerman);
  // -1 is first turned into French, and that differs from the German set just before.
  EXPECT_TRUE(SetLanguage(-1));
  EXPECT_EQ(CurrentLanguage(), kLangFrench);
}

TEST_F(Dictionary, LanguageChoiceList) {
  SetLanguage(kLangEnglish);
  // The numbers jump from 4 to 6, as Polish has no column and is left out; the "#" moves with the
  // current language.
  EXPECT_EQ(LanguageChoiceList(),
            "0=Fran\xE7" "ais|#1=English|2=Deutsch|3=Italiano|4=Espa\xF1" "ol|6=Catal\xE0");
  SetLanguage(kLangFrench);
  EXPECT_EQ(LanguageChoiceList(),
            "#0=Fran\xE7" "ais|1=English|2=Deutsch|3=Italiano|4=Espa\xF1" "ol|6=Catal\xE0");
}

TEST_F(Dictionary, LanguageFromAccept) {
  const struct {
    uint8_t current;
    const char* header;
    uint8_t lang;
  } cases[] = {
      {kLangFrench, "de-CH,de;q=0.9,en;q=0.8", kLangGerman},
      {kLangFrench, "pl,en", kLangPolish},
      {kLangEnglish, "", kLangEnglish},
      {kLangFrench, "en-US,en;q=0.5", kLangEnglish},
      {kLangFrench, "  IT;q=0.7", kLangItalian},
      {kLangFrench, "xx, nl-BE, es", kLangSpanish},  // unknown codes passed over
      {kLangGerman, "xx,,ca", kLangGerman},          // an empty field ends the search
      {kLangFrench, "*", kLangFrench},
      {kLangCatalan, "zh-Hant-TW", kLangCatalan},
      {kLangFrench, "ca-ES-valencia", kLangCatalan},
      {kLangFrench, "eng,en", kLangEnglish},  // the whole code must match
      {kLangEnglish, "fr;en", kLangFrench},
      {kLangEnglish, ";q=1,de", kLangGerman},
  };
  // The current language is set for each row since it is the result when nothing matches. "xx,,ca"
  // stops at the empty field and keeps German, whereas ";q=1,de" goes on to "de" because its first
  // field holds a parameter.
  for (const auto& c : cases) {
    SetLanguage(c.current);
    EXPECT_EQ(LanguageFromAccept(c.header), c.lang) << c.header;
  }
}

TEST_F(Dictionary, LookupsDoNotAllocate) {
  SetLanguage(kLangGerman);
  const uint64_t before = AllocationCount();
  size_t total = 0;
  // Runs through consecutive ids whether or not an entry starts there, so lengths are also read
  // from the middle of texts. The remainders by 7 and by 2 pair each language with both fall-back
  // settings.
  for (uint32_t id = 0; id < 2000; ++id) {
    total += GetLangText(id).size() + GetDictText(id).size() + DictEntrySize(id);
    total += GetLangTextIn(id, static_cast<uint8_t>(id % kLangCount), id % 2 == 0).size();
  }
  total += DayName(3).size() + MonthName(5).size() + PickLangField("a|bb|cc").size();
  total += LanguageFromAccept("de-CH,de;q=0.9");
  EXPECT_EQ(AllocationCount(), before);
  // Shows that the lookups did return texts, so the allocation count was not taken over empty
  // results alone.
  EXPECT_GT(total, 0u);
}

}  // namespace
