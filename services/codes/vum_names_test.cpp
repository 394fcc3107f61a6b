/*
 * Checks the texts of units, field values and whole codes against the dictionary and the unit
 * table. The language is global state: a test sets the one it needs, and a test that sets none
 * expects French. The fixture puts French back so that the order of the tests does not matter.
 */
#include "services/codes/vum_names.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_units.h"

namespace {

// Restores French, the language at start, after each test.
class VumNames : public testing::Test {
 protected:
  // Runs after a failed assertion too, so a failing test does not pass its language on.
  void TearDown() override { SetLanguage(kLangFrench); }
};

TEST_F(VumNames, UnitText) {
  SetLanguage(kLangEnglish);
  // Unit 16 has a row but no symbol, so only with_name brings out its name. Key 200 has no row and
  // stays empty even then.
  EXPECT_EQ(VumUnitText(16, true), "(none)");
  EXPECT_EQ(VumUnitText(16, false), "");
  EXPECT_EQ(VumUnitText(200, true), "");
  EXPECT_EQ(VumUnitText(105, false), "kWh");
  EXPECT_EQ(VumUnitText(0, true), "Undefined");
  EXPECT_EQ(VumUnitText(122, true), "pH");
}

TEST_F(VumNames, SymbolFollowsTheLanguage) {
  // The literals ending in "a" are split because a hex escape would otherwise take the "a" as
  // another digit; "y" and "j" are no hex digits and need no split.
  const struct {
    uint8_t lang;
    int key;
    const char* text;
  } cases[] = {
      {kLangFrench, 87, "kWh/m\xB2" "a"},   {kLangEnglish, 87, "kWh/m\xB2y"},
      {kLangGerman, 87, "kWh/m\xB2j"},      {kLangItalian, 87, "kWh/m\xB2" "a"},
      {kLangFrench, 158, "DJU"},           {kLangEnglish, 158, "DD"},
      {kLangSpanish, 158, "GDcal"},        {kLangPolish, 158, "DJU"},
      {kLangFrench, 141, "kWc"},           {kLangGerman, 141, "kWp"},
  };
  for (const auto& c : cases) {
    // The language is a uint8_t, which would print as a character without the conversion to int.
    SCOPED_TRACE(testing::Message() << int{c.lang} << " " << c.key);
    SetLanguage(c.lang);
    EXPECT_EQ(VumUnitText(c.key, true), c.text);
  }
}

TEST_F(VumNames, UnitNames) {
  SetLanguage(kLangEnglish);
  EXPECT_EQ(VumUnitName(105), "Kilowatt-hour");
  EXPECT_EQ(VumUnitName(0), "Undefined");
  EXPECT_EQ(VumUnitName(104), "Watt-hour");
  EXPECT_EQ(VumUnitName(176), "");
  EXPECT_EQ(VumQuantityName(22), "Volume");
  EXPECT_EQ(VumQuantityName(41), "Volumetric mass density");
  EXPECT_EQ(VumQuantityName(17), "Maximum power");
  // Quantity 42, like unit name 56 below, is the first value past the end of its table.
  EXPECT_EQ(VumQuantityName(42), "");
  EXPECT_EQ(VumUnitNameText(10), "Litre");
  EXPECT_EQ(VumUnitNameText(56), "");
  EXPECT_EQ(VumFamilyName(5), "Energy");
  // Switching in the middle of the test shows that the text follows the language at the time of
  // the call.
  SetLanguage(kLangFrench);
  EXPECT_EQ(VumUnitName(105), "Kilowatt-heure");
}

TEST_F(VumNames, EveryUnitHasANameAndATagText) {
  for (uint8_t lang : {kLangFrench, kLangEnglish, kLangGerman}) {
    SetLanguage(lang);
    for (const auto& row : kVumUnitTable) {
      SCOPED_TRACE(row.key);
      EXPECT_FALSE(VumUnitName(row.key).empty());
      EXPECT_FALSE(VumUnitText(row.key, true).empty());
      EXPECT_FALSE(VumQuantityName(row.quantity).empty());
      EXPECT_FALSE(VumUnitNameText(row.unit).empty());
      const std::string tag = VumTagText(VumEncode(0, 0, static_cast<uint32_t>(row.key), 0, false),
                                         true, true);
      const std::string unit = VumUnitText(row.key, true);
      // The label differs by language, so the check starts after the first ": ". For "Unit: kWh,
      // Material..." that is position 4 + 2 = 6, and the 3 + 2 characters from there must be "kWh,
      // ". Including the separator proves that the unit part ends there.
      EXPECT_EQ(tag.substr(tag.find(": ") + 2, unit.size() + 2), unit + ", ");
    }
  }
}

TEST_F(VumNames, FieldNames) {
  EXPECT_EQ(VumKindName(0), "Instantan\xE9");
  EXPECT_EQ(VumKindName(5), "Moyenne");
  // Kind 6 still fits the three-bit field, so a decoded code can contain it.
  EXPECT_EQ(VumKindName(6), "");
  EXPECT_EQ(VumKindName(-1), "");
  EXPECT_EQ(VumFunctionName(7), "Commande impulsionnelle");
  EXPECT_EQ(VumFunctionName(8), "");
  EXPECT_EQ(VumMaterialName(12), "Ensoleillement");
  EXPECT_EQ(VumMaterialName(13), "");
  // 63 is the highest value the material field can hold.
  EXPECT_EQ(VumMaterialName(63), "");
}

TEST_F(VumNames, TagText) {
  const int32_t kwh = VumEncode(1, 0, 105, 10, false);
  EXPECT_EQ(VumTagText(kwh, false, true), "kWh, Electricit\xE9, Cumul\xE9, Mesure");
  EXPECT_EQ(VumTagText(kwh, false, false), "Kilowatt-heure, Electricit\xE9, Cumul\xE9, Mesure");
  SetLanguage(kLangEnglish);
  EXPECT_EQ(VumTagText(kwh, true, true),
            "Unit: kWh, Material: Electricit\xE9, Kind: Cumul\xE9, Function: Measurement");
  // "None" reads as the all-zero code.
  EXPECT_EQ(VumTagText(kVumNone, false, true), VumTagText(0, false, true));
  // Unit key 0 is a real row with a name, so no part is empty here.
  EXPECT_EQ(VumTagText(0, false, true), "Undefined, Various, Instantaneous, Measurement");
  // Unnamed values leave their part empty, the separators stay.
  EXPECT_EQ(VumTagText(VumEncode(7, 0, 1000, 63, false), false, true), ", , , Measurement");
}

}  // namespace
