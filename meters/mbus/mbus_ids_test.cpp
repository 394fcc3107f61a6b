#include "meters/mbus/mbus_ids.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/lib/dictionary.h"

namespace {

TEST(MBusIdsTest, ManufacturerLettersAndNames) {
  struct Case {
    uint16_t code;
    const char* letters;
    const char* name;
  };
  const Case cases[] = {
      {0x0421, "AAA", "AAA"},
      {0x2C2D, "KAM", "Kamstrup"},
      {0x4C30, "SAP", "Sappel"},
      {0x4DEE, "SON", "Sontex"},
      {0x6A50, "ZRP", "ZRP"},
      {0x6B5A, "ZZZ", "ZZZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MBusManufacturerLetters(c.code), c.letters) << c.code;
    EXPECT_EQ(MBusManufacturerName(c.code), c.name) << c.code;
    EXPECT_EQ(MBusManufacturerCode(c.letters), c.code) << c.letters;
  }
  EXPECT_EQ(MBusManufacturerCode("kam"), 0x2C2D);
  EXPECT_EQ(MBusManufacturerCode("KA1"), 0);
  EXPECT_EQ(MBusManufacturerCode("KAMS"), 0);
  // A code that is no three letters still has its name, and shows what it
  // holds otherwise.
  EXPECT_EQ(MBusManufacturerName(0x5F6A), "Zenner Zahler");
  EXPECT_EQ(MBusManufacturerLetters(0x5F6A), "W[J");
  // Unknown in the user's language.
  const uint8_t lang = CurrentLanguage();
  SetLanguage(0);
  EXPECT_EQ(MBusManufacturerName(0), "Inconnu");
  SetLanguage(1);
  EXPECT_EQ(MBusManufacturerName(0), "Unknown");
  SetLanguage(lang);
}

TEST(MBusIdsTest, MediumNames) {
  EXPECT_EQ(MBusMediumName(0), "Others");
  EXPECT_EQ(MBusMediumName(7), "Water");
  EXPECT_EQ(MBusMediumName(0x0C), "Heat");
  EXPECT_EQ(MBusMediumName(0x15), "Reserved");
  EXPECT_EQ(MBusMediumName(0x16), "Cold Water");
  EXPECT_EQ(MBusMediumName(0x18), "Unknown");
  EXPECT_EQ(MBusMediumName(0x19), "25");
  EXPECT_EQ(MBusMediumName(0x30), "48");
}

TEST(MBusIdsTest, LetterFormReadsAndWritesBack) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"a12bc345678", "A12BC345678"},
      {"A12BC345678", "A12BC345678"},
      {"A-12 BC/345678", "A12BC345678"},
      {"Z00ZZ000001", "Z00ZZ000001"},
      {"12345678", "12345678"},
      {"AB12345678", "12345678"},  // two letters: the number alone
      {"", "00000000"},
      {"ABC", "00000000"},          // no digit: value 0
  };
  for (const Case& c : cases) EXPECT_EQ(MBusLetterIdentToText(uint64_t(MBusLetterTextToIdent(c.typed))), c.shown) << c.typed;
  // Letters A, B, C in bits 43-29 and the number below them.
  const uint64_t abc = (uint64_t{1} << 39) | (uint64_t{2} << 34) | (uint64_t{3} << 29);
  EXPECT_EQ(MBusLetterTextToIdent("a12bc345678"), double(abc + 12345678));
  EXPECT_EQ(MBusLetterTextToIdent("ABC"), 0.0);
  // A number of 16777216 or more puts a fourth letter code in bits 28-24.
  EXPECT_EQ(MBusLetterIdentToText(abc + 16777216), "16777216");
  // Thirteen digits leave no room for letters; the bytes add without carry.
  EXPECT_EQ(MBusLetterTextToIdent("X1234567890123"), 1234567890123.0);
}

TEST(MBusIdsTest, NumericFormAndIdentifiers) {
  EXPECT_EQ(MBusIdentToText(12345678, false), "12345678");
  EXPECT_EQ(MBusIdentToText(42, false), "00000042");
  EXPECT_EQ(MBusTextToIdent("12345678", false), 12345678.0);
  EXPECT_EQ(MBusRadioMeterIdent(12345678, false), 0x12345678u);
  EXPECT_EQ(MBusIdentToNumeric(0x12345678), 12345678.0);
  EXPECT_EQ(MBusIdentToNumeric(0x99999999), 99999999.0);
  EXPECT_EQ(MBusIdentToNumeric(MBusRadioMeterIdent(87654321, false)), 87654321.0);
  // The letter form keeps the identifier in bytes 2-5.
  const double letter = MBusLetterTextToIdent("A12BC345678");
  EXPECT_EQ(MBusRadioMeterIdent(letter, true), uint32_t(uint64_t(letter) >> 16));
  EXPECT_EQ(MBusHexTextToIdent("1234abcd99"), 0x1234ABCDu);
  EXPECT_EQ(MBusHexTextToIdent("12-34"), 0x1234u);
  EXPECT_TRUE(MBusIsLetterForm(149, 0x4C30));
  EXPECT_FALSE(MBusIsLetterForm(148, 0x4C30));
  EXPECT_FALSE(MBusIsLetterForm(200, 0x2C2D));
}

}  // namespace
