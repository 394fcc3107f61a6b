/*
 * Checks the unit table and its lookups: keys are unique and without gaps, indexes stay within the
 * name tables, chosen rows keep their exact values, and the name ids have a dictionary text.
 */
#include "services/codes/vum_units.h"

#include <gtest/gtest.h>

#include <set>

#include "kernel/lib/dictionary.h"

namespace {

TEST(VumUnits, EveryKeyOccursOnce) {
  std::set<int> keys;
  for (const auto& row : kVumUnitTable) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_LT(row.quantity, kVumQuantityCount);
    EXPECT_LT(row.unit, kVumUnitNameCount);
    // 0x3FE is bits 1 to 9, the real families. Bit 0 stays clear because VumInFamily answers
    // family 0 without looking at the bits.
    EXPECT_EQ(row.families & ~0x3FEu, 0u) << row.key;
    EXPECT_NE(row.families, 0u) << row.key;
  }
  EXPECT_EQ(keys.size(), 176u);
  EXPECT_EQ(*keys.begin(), 0);
  // 176 different keys between 0 and 175 leave no gap, so each number in that range is a key.
  EXPECT_EQ(*keys.rbegin(), 175);
}

TEST(VumUnits, FindUnitGivesTheRowInTableOrder) {
  // Rows count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(VumFindUnit(0), 1);
  EXPECT_EQ(VumFindUnit(1), 2);
  // Pascal rows come before the bar rows, though their keys are higher.
  EXPECT_LT(VumFindUnit(22), VumFindUnit(20));
  EXPECT_EQ(VumFindUnit(176), 0);
  EXPECT_EQ(VumFindUnit(-1), 0);
  EXPECT_EQ(VumFindUnit(999), 0);
}

TEST(VumUnits, RecordsOfKnownRows) {
  // Some symbols are split after a hex escape, since a following letter such as "a" or "C" would
  // otherwise be read as another hex digit.
  const struct {
    int key;
    uint16_t families;
    int quantity, unit;
    double multiplier;
    std::string_view symbol;
  } cases[] = {
      {0, 0x3FE, 0, 0, 0, ""},
      {105, 1 << 5, 4, 33, 1000, "kWh"},
      {43, (1 << 3) | (1 << 8) | (1 << 9), 22, 13, 1, "m\xB3"},
      {47, (1 << 8) | (1 << 9), 2, 14, 1.0 / 3600, "m\xB3/h"},
      {87, (1 << 5) | (1 << 6), 27, 26, 1, "kWh/m\xB2" "a|kWh/m\xB2y|kWh/m\xB2j"},
      {122, 1 << 8, 23, 37, 0, "pH"},
      {123, (1 << 2) | (1 << 8), 20, 38, 1, "\xB0" "C"},
      {163, 1 << 4, 18, 54, 1, "O"},
      {175, (1 << 8) | (1 << 9), 41, 15, 1000, "kg/l"},
      {10, 1 << 1, 36, 5, 0.1, "\x89"},
      {12, 1 << 1, 36, 5, 1e-7, "ppb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const VumUnitRow row = VumUnitRecord(c.key);
    EXPECT_EQ(row.key, c.key);
    EXPECT_EQ(row.families, c.families);
    EXPECT_EQ(row.quantity, c.quantity);
    EXPECT_EQ(row.unit, c.unit);
    EXPECT_DOUBLE_EQ(row.multiplier, c.multiplier);
    EXPECT_EQ(row.symbol, c.symbol);
  }
  const VumUnitRow unknown = VumUnitRecord(500);
  // Key 0 is also a real key, so the key alone does not tell an unknown unit; the real row has
  // families 0x3FE, this one has none.
  EXPECT_EQ(unknown.key, 0);
  EXPECT_EQ(unknown.families, 0);
  EXPECT_EQ(unknown.name, 0u);
  EXPECT_TRUE(unknown.symbol.empty());
}

TEST(VumUnits, KeysOfTheCoalTonneShareOneName) {
  // Different keys may share a text id, so a name does not identify a unit.
  EXPECT_EQ(VumUnitRecord(151).name, VumUnitRecord(150).name);
  EXPECT_EQ(VumUnitRecord(153).name, VumUnitRecord(150).name);
  EXPECT_NE(VumUnitRecord(155).name, VumUnitRecord(154).name);
}

TEST(VumUnits, EveryNameHasADictionaryText) {
  for (const auto& row : kVumUnitTable) {
    EXPECT_FALSE(GetDictText(row.name).empty()) << row.key;
  }
  for (uint32_t id : kVumQuantityNames) EXPECT_FALSE(GetDictText(id).empty()) << id;
  for (uint32_t id : kVumUnitNames) EXPECT_FALSE(GetDictText(id).empty()) << id;
}

TEST(VumUnits, FamilyFilter) {
  const VumUnitRow kwh = VumUnitRecord(105);
  EXPECT_TRUE(VumInFamily(kwh, 0));
  EXPECT_TRUE(VumInFamily(kwh, 5));
  EXPECT_FALSE(VumInFamily(kwh, 3));
  // 10 is the first number past the families; it and negative numbers are turned down before the
  // shift.
  EXPECT_FALSE(VumInFamily(kwh, 10));
  EXPECT_FALSE(VumInFamily(kwh, -1));
}

}  // namespace
