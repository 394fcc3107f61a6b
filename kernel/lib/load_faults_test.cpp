// Load faults are noted once in words that any language renders: English
// for standard error, the journal and the console, the reader's language on
// the pages.
#include "kernel/lib/load_faults.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"

namespace {

// Texts of the dictionary: "%s is damaged (%s), kept as %s", "it is empty",
// "%s is missing", the caption of the faults' box.
constexpr uint32_t kDamagedKept = 173201;
constexpr uint32_t kEmpty = 175201;
constexpr uint32_t kMissing = 173001;

class LoadFaultWords : public ::testing::Test {
 protected:
  void SetUp() override { ClearLoadFaults(); }
  void TearDown() override { ClearLoadFaults(); }
};

TEST_F(LoadFaultWords, WordsAreWrittenInTheLanguageAsked) {
  const TFaultWords bak = FaultLiteral("Structure.BAK");
  const TFaultWords aside = FaultLiteral("Structure.BAD");
  const TFaultWords words =
      FaultSentences({FaultText(kMissing, {FaultLiteral("Structure.VZ4")}),
                      FaultText(kDamagedKept, {bak, FaultText(kEmpty), aside})});
  EXPECT_EQ(words.In(kLangEnglish),
            "Structure.VZ4 is missing; Structure.BAK is damaged (it is empty), kept as "
            "Structure.BAD");
  EXPECT_EQ(words.In(kLangFrench),
            "Structure.VZ4 est absent; Structure.BAK est endommag\xE9 (il est vide), conserv\xE9 "
            "sous Structure.BAD");
  // A language without its own texts reads French.
  EXPECT_EQ(words.In(kLangGerman), words.In(kLangFrench));
  // The marks are the text's: a name holding "%s" stays as it is, a mark
  // without its word is left out.
  EXPECT_EQ(FaultText(kMissing, {FaultLiteral("a%sb")}).In(kLangEnglish), "a%sb is missing");
  EXPECT_EQ(FaultText(kMissing).In(kLangEnglish), " is missing");
  EXPECT_EQ(GetLangTextIn(kTextLoadFaultsCaption, kLangEnglish, false),
            "Stored files: faults found at start");
}

TEST_F(LoadFaultWords, ANoteKeepsItsEnglishTextAndItsWords) {
  NoteLoadFault(FaultText(kMissing, {FaultLiteral("Structure.VZ4")}));
  NoteLoadFault("plain text");
  ASSERT_EQ(LoadFaults().size(), 2u);
  EXPECT_EQ(LoadFaults()[0].Text, "Structure.VZ4 is missing");
  EXPECT_EQ(LoadFaults()[0].Words.In(kLangFrench), "Structure.VZ4 est absent");
  EXPECT_EQ(LoadFaults()[1].Text, "plain text");
  EXPECT_EQ(LoadFaults()[1].Words.In(kLangFrench), "plain text");
  EXPECT_EQ(TakeNewLoadFaults().size(), 2u);
  EXPECT_TRUE(TakeNewLoadFaults().empty());
}

}  // namespace
