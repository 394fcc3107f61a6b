/*
 * Checks the catalogue's tables and lookup rules against literal expectations: row counts, sample
 * rows, limits that every row must meet, and the outcome of options and clamping. Offered turns
 * the yes-or-no answer of MeterVariableAllowed into a list of indexes, so that whole selections
 * can be compared. The tests only read, so their order does not matter. Adding, removing or moving
 * table rows means updating the counts and indexes written here.
 */
#include "meters/teleinfo/meter_catalogue.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Indexes come out in ascending order, as the expected lists are written. The option is passed on
// as it is, without going through MeterValidOption first.
std::vector<int> Offered(int type, int option) {
  std::vector<int> out;
  for (int i = 0; i < MeterVariableCount(type); ++i) {
    if (MeterVariableAllowed(type, option, i)) out.push_back(i);
  }
  return out;
}

TEST(MeterCatalogue, EachTypeReadsItsTableWithTheRowCountOfItsTable) {
  // Type -> variable count (tables A, B, C, D, E part and whole, I..N, F, G, H).
  const int counts[kMeterTypeCount] = {32, 23, 31, 11, 113, 172, 18, 32, 16, 13, 18, 36, 61, 23, 31, 225, 71, 71};
  // Types 4, 13, 14 and 17 are left out of the sum because they reuse the tables of 5, 1, 2 and
  // 16; counting them would add the same rows twice.
  int total = 0;
  for (int type = 0; type < kMeterTypeCount; ++type) {
    EXPECT_EQ(MeterVariableCount(type), counts[type]) << "type " << type;
  }
  // The fourteen distinct tables hold 759 rows between them.
  for (int type : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16}) total += MeterVariableCount(type);
  EXPECT_EQ(total, 759);
}

// Several cases take a table's last row (0/31, 15/224, 6/17, 11/35), which shows a row lost or
// added earlier in the table. 5/113 is the first row past the part that type 4 reads.
TEST(MeterCatalogue, RowsCarryTheirFieldsAndFlags) {
  struct Case {
    int type, index;
    const char* label;
    int offset, octet, kind;
    const char* unit;
    uint32_t mask;
  } cases[] = {
      {0, 0, "JAUNE", 0, 4, kMeterKindDate, "", 0},
      {0, 31, "FCOU", 2, 1, kMeterKindInteger, "min", 0},
      {1, 21, "HHPHC", 0, 1, kMeterKindText, "", (1u << 8) | (1u << 9)},
      {5, 113, "Appli", 0, 1, kMeterKindText, "", (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5)},
      {12, 1, "DATECOUR", 0, 3, kMeterKindText, "", 0},
      {12, 3, "ER+_s", 0, 1, kMeterKindInteger, "varh", 0},
      {15, 224, "LIB_p8F", 0, 1, kMeterKindText, "", (1u << 13) | (1u << 15)},
      {16, 38, "SMAXSN1", 0, 1, kMeterKindInteger, "VA", kMeterVarTimestamp | kMeterVarThreePhase},
      {16, 46, "SMAXIN", 0, 1, kMeterKindInteger, "VA", (1u << 11) | kMeterVarTimestamp},
      {6, 17, "", 29, 3, kMeterKindInteger, "kWh", 0},
      {11, 35, "", 46, 3, kMeterKindInteger, "", 0},
  };
  for (const Case& c : cases) {
    // The index is clamped, so one past the end would compare the last row and not give null; the
    // row counts are checked by the test above.
    const TMeterVariable* v = MeterVariable(c.type, c.index);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->label, c.label) << c.type << "/" << c.index;
    EXPECT_EQ(v->offset, c.offset) << c.type << "/" << c.index;
    EXPECT_EQ(v->octet, c.octet) << c.type << "/" << c.index;
    EXPECT_EQ(v->kind, c.kind) << c.type << "/" << c.index;
    EXPECT_STREQ(v->unit, c.unit) << c.type << "/" << c.index;
    EXPECT_EQ(v->mask, c.mask) << c.type << "/" << c.index;
  }
  // Euridis variables are known by their description alone.
  EXPECT_STREQ(MeterVariable(6, 0)->description, "Mot Etat 1");
  // Split after \xE9 because "f" and "a" are hex digits and would be read as part of the escape.
  EXPECT_STREQ(MeterVariable(10, 10)->description, "d\xE9" "faut ligne elec.");
}

TEST(MeterCatalogue, EveryRowIsWithinItsFieldWidthsAndKinds) {
  for (int type = 0; type < kMeterTypeCount; ++type) {
    for (int i = 0; i < MeterVariableCount(type); ++i) {
      const TMeterVariable* v = MeterVariable(type, i);
      EXPECT_LE(std::string(v->unit).size(), 7u);
      EXPECT_LE(std::string(v->label).size(), 15u);
      EXPECT_FALSE(std::string(v->description).empty()) << type << "/" << i;
      EXPECT_LE(std::string(v->description).size(), 63u);
      // Kinds are unsigned and start at 0, so the upper bound alone covers the range.
      EXPECT_LE(v->kind, kMeterKindIntegerUnit);
      EXPECT_GE(v->octet, 1);
      // Tele-information types name a label; Euridis types never do.
      EXPECT_EQ(MeterType(type).group == kMeterGroupEuridis, std::string(v->label).empty()) << type << "/" << i;
    }
  }
}

// Types 1 and 13 share a table and the same options, hence equal lists for option 8. Type 0 under
// option 3 lacks only rows 5 and 7.
TEST(MeterCatalogue, VariablesOfferedByTypeAndOption) {
  struct Case {
    int type, option;
    std::vector<int> offered;
  } cases[] = {
      {1, 8, {0, 1, 2, 4, 5, 15, 17, 18, 19, 20, 21, 22}},
      {1, 0, {0, 1, 2, 3, 15, 17, 18, 19, 20, 22}},
      {13, 8, {0, 1, 2, 4, 5, 15, 17, 18, 19, 20, 21, 22}},
      {0, 3, {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
              23, 24, 25, 26, 27, 28, 29, 30, 31}},
  };
  for (const Case& c : cases) EXPECT_EQ(Offered(c.type, c.option), c.offered) << c.type << "/" << c.option;
  // Single-phase standard meters never offer the three-phase values.
  const std::vector<int> mono = Offered(16, 11), tri = Offered(17, 11);
  // The difference of 15 is the number of three-phase rows; the nine indexes below are a sample of
  // them. Both types read one table, so an index means the same row in each.
  EXPECT_EQ(tri.size(), mono.size() + 15);
  for (int i : {26, 27, 29, 30, 34, 38, 44, 53, 54}) {
    EXPECT_FALSE(MeterVariableAllowed(16, 11, i)) << i;
    EXPECT_TRUE(MeterVariableAllowed(17, 11, i)) << i;
  }
  // Option 10 leaves out the injection values.
  EXPECT_FALSE(MeterVariableAllowed(17, 10, 20));
  EXPECT_TRUE(MeterVariableAllowed(17, 11, 20));
  // Types without options offer everything.
  EXPECT_EQ(Offered(7, 0).size(), 32u);
}

// 40 and -1 lie outside the range that can be shifted and must fall back to the default like any
// option not offered. Option 6 tells types 4 and 5 apart: only type 4 offers it, so type 5 gives
// 1.
TEST(MeterCatalogue, AnOptionTheTypeDoesNotOfferBecomesItsDefault) {
  struct Case {
    int type, asked, kept;
  } cases[] = {
      {12, 0, 10}, {12, 11, 11}, {4, 3, 1}, {1, 3, 3}, {1, 10, 0}, {15, 0, 12}, {17, 8, 10}, {5, 6, 1},
      {3, 7, 7},  // a type without options keeps what it is given
      {1, 40, 0}, {1, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MeterValidOption(c.type, c.asked), c.kept) << c.type << "/" << c.asked;
}

TEST(MeterCatalogue, TypesOptionsAndDisplayOrder) {
  // A set drops repeats, so 18 members mean that no type is listed twice. The two calls may be
  // paired as begin and end because both spans view the same static array.
  std::set<int> seen(MeterTypeDisplayOrder().begin(), MeterTypeDisplayOrder().end());
  EXPECT_EQ(seen.size(), size_t(kMeterTypeCount));
  EXPECT_EQ(MeterTypeDisplayOrder()[0], 1);
  EXPECT_EQ(MeterType(12).group, kMeterGroupPmePmi);
  EXPECT_EQ(MeterType(9).group, kMeterGroupEuridis);
  EXPECT_EQ(MeterType(99).name_id, MeterType(17).name_id);
  // Names come from the dictionary in both languages.
  EXPECT_EQ(GetLangTextIn(MeterType(12).name_id, kLangFrench, false), "Compteur PME-PMI");
  EXPECT_EQ(GetLangTextIn(MeterType(12).name_id, kLangEnglish, false), "PME-PMI Meter");
  EXPECT_EQ(GetLangTextIn(MeterOptionNameId(11), kLangFrench, false), "Soutirage & Injection");
  for (int type = 0; type < kMeterTypeCount; ++type) {
    EXPECT_FALSE(GetLangTextIn(MeterType(type).name_id, kLangEnglish, false).empty()) << type;
  }
  for (int option = 0; option < 16; ++option) EXPECT_FALSE(GetLangTextIn(MeterOptionNameId(option), kLangFrench, false).empty());
  EXPECT_NE(MeterOptionNameId(15), 0u);
  EXPECT_EQ(MeterOptionNameId(16), 0u);
  EXPECT_TRUE(MeterStandardMode(16));
  EXPECT_FALSE(MeterStandardMode(14));
  // An index past the table reads its last variable.
  EXPECT_EQ(MeterVariable(15, 999), MeterVariable(15, 224));
  // Pointers are compared, so it must be the very same row. Row 150 exists in the full table, but
  // type 4's span ends at 112 and the index is clamped there.
  EXPECT_EQ(MeterVariable(4, 150), MeterVariable(4, 112));
}

}  // namespace
