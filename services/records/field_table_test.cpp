/*
 * Checks the built-in field catalogues, the field table helpers, the class names and the PT code
 * functions against fixed expected values. The catalogue tests fill a table for a class and then
 * read fields by number, so inserting or reordering catalogue fields breaks them. The helper test
 * works on a single table that changes from step to step, so the order of its statements matters.
 */
#include "services/records/field_table.h"

#include <gtest/gtest.h>

#include "services/codes/vum_code.h"
#include "services/records/field_catalogue.h"
#include "services/records/pt_codes.h"

namespace {

TEST(VCAFieldTable, CatalogueCountsByClass) {
  struct Case {
    int32_t ptclass;
    bool result;
    int count;
  };
  // Class 0 is known but has an empty catalogue, without even the fixed fields. Classes 5, 22 and
  // -1 are refused and leave the fresh table at count 0.
  const Case cases[] = {
      {0, true, 0},   {5, false, 0},  {22, false, 0}, {-1, false, 0}, {10, true, 13},
      {11, true, 38}, {12, true, 13}, {13, true, 8},  {14, true, 22}, {15, true, 7},
      {16, true, 5},  {17, true, 11}, {18, true, 5},  {19, true, 15}, {20, true, 6},
      {21, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ptclass);
    TVCAFieldTable table;
    EXPECT_EQ(FieldCatalogue(c.ptclass, table), c.result);
    EXPECT_EQ(table.Count, c.count);
  }
}

TEST(VCAFieldTable, CatalogueFieldsCarryTheirUnitsAndCaptions) {
  TVCAFieldTable t;
  ASSERT_TRUE(FieldCatalogue(16, t));
  EXPECT_EQ(t.Field(4).Name, "Active_Energy");
  EXPECT_EQ(t.Field(4).Kind, kVCAKindDouble);
  EXPECT_EQ(t.Field(4).Level, 2);
  EXPECT_EQ(t.Field(4).Unit, uint32_t(VumEncode(1, 0, 108, 10, false)));
  EXPECT_EQ(t.Field(5).Name, "Active_Power");
  ASSERT_TRUE(FieldCatalogue(11, t));
  EXPECT_EQ(t.Field(4).Name, "Active_Energy_1");
  EXPECT_EQ(t.Field(4).Caption, "Energie Active L1");
  EXPECT_EQ(t.Field(31).Name, "Active_Energy");
  EXPECT_EQ(t.Field(31).Caption, "Energie Active Totale");
  EXPECT_EQ(t.Field(38).Name, "Frequency");
  // The byte E9 is the accented e in Windows-1252, the encoding of the table's texts.
  EXPECT_EQ(t.Field(38).Caption, "Fr\xE9quence");
  ASSERT_TRUE(FieldCatalogue(12, t));
  EXPECT_EQ(t.Field(5).Name, "Voltage_3");
  EXPECT_EQ(VumDecode(int32_t(t.Field(5).Unit)).kind, 0);
  ASSERT_TRUE(FieldCatalogue(19, t));
  EXPECT_EQ(t.Field(9).Name, "InstantPower");
  EXPECT_EQ(t.Field(9).Options, 8u);
  EXPECT_EQ(t.Field(15).Unit, uint32_t(VumEncode(1, 3, 55, 0, false)));
  ASSERT_TRUE(FieldCatalogue(20, t));
  EXPECT_EQ(t.Field(5).Unit, uint32_t(VumEncode(1, 0, 43, 8, false)));
  EXPECT_EQ(t.Field(6).Unit, 0x0A1A4100u);  // kWh of electricity
  ASSERT_TRUE(FieldCatalogue(21, t));
  EXPECT_EQ(t.Field(6).Name, "Serie003");
  EXPECT_EQ(t.Field(6).Caption, "Serie 3");
  // 0x4F is the four unit-part bits (15) plus bit 6 (64).
  EXPECT_EQ(t.Field(6).Options, 0x4Fu);
}

TEST(VCAFieldTable, CheckFindAndNames) {
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  // The check ignores case and leaves a valid table as it is, so the lower-case name must survive.
  t.Field(2).Name = "stepkind";
  EXPECT_TRUE(VCAFieldTableCheck(t));
  EXPECT_EQ(t.Field(2).Name, "stepkind");
  // A fixed field must have its exact kind: Date is expected, so DateTime fails and the table is
  // reset. The comparison with def is exact, so it also shows that "stepkind" is gone.
  t.Field(1).Kind = kVCAKindDateTime;
  EXPECT_FALSE(VCAFieldTableCheck(t));
  TVCAFieldTable def;
  VCAFieldTableDefault(def);
  EXPECT_EQ(t, def);
  EXPECT_EQ(def.Field(1).Options, 0u);

  EXPECT_EQ(VCAFieldFind(t, "STEPLEVEL", 0), 3);
  // StepLevel is a Byte, so the name matches but the kind filter rejects it.
  EXPECT_EQ(VCAFieldFind(t, "STEPLEVEL", kVCAKindBoolean), 0);
  t.Count = 4;
  t.Field(4).Name = "F001";
  // The base is trimmed to "F", and F001 is already held by field 4.
  EXPECT_EQ(VCAFieldUniqueName(t, "  F "), "F002");
  EXPECT_EQ(VCAFieldLabel(t, 4), "F001");
  t.Field(4).Caption = "Caption";
  EXPECT_EQ(VCAFieldLabel(t, 4), "Caption");
  // Field 5 lies above the count of 4, so the answer is 0 and not an error.
  EXPECT_EQ(VCAFieldUnit(t, 5), 0u);
  EXPECT_EQ(KindFromName("str255"), kVCAKindStr255);
  EXPECT_EQ(KindFromName(" Double "), kVCAKindDouble);
  EXPECT_EQ(KindFromName("Text"), 0);
  EXPECT_EQ(KindBytes(kVCAKindStr255), 32);
  // Kind 99 falls back to row 0, whose name is empty.
  EXPECT_EQ(KindName(99), "");
}

TEST(VCAFieldTable, ClassNames) {
  EXPECT_EQ(PTClassText(0), "Personnalisable");
  EXPECT_EQ(PTClassText(5), "");
  EXPECT_EQ(PTClassText(19), "Unit\xE9 de production");
  EXPECT_EQ(PTClassText(22), "");
}

TEST(PTCodes, FieldsAndClasses) {
  EXPECT_EQ(PTFieldTableSize(), 176);
  TPTField f;
  ASSERT_TRUE(PTField(10, 4, f));
  EXPECT_EQ(f.ShortName, "WSeuilMin");
  EXPECT_EQ(f.Kind, kVCAKindDouble);
  EXPECT_FALSE(PTField(9, 1, f));
  ASSERT_TRUE(PTField(7, 11, f));
  EXPECT_EQ(f.ShortName, "VCI");
  EXPECT_EQ(f.Listed, 0);
  ASSERT_TRUE(PTField(14, 8, f));  // after the seven fields of kind 10
  EXPECT_EQ(f.ShortName, "ValueForced");
  EXPECT_EQ(PTFieldName(1, 2, false), "VPTF_ValueDate");
  // The last argument switches between the two spellings of the same field's name.
  EXPECT_EQ(PTFieldName(1, 2, true), "valueDate");
  EXPECT_EQ(PTFieldName(1, 9, true), "");
  // 22 is the highest class accepted here; 23 comes back as 0.
  EXPECT_EQ(PTCodeValid(PTCode(23, 0, 0)), 0u);
  EXPECT_EQ(PTCodeValid(PTCode(22, 0, 0)), 22u);
  // The second argument lands in bits 16 to 23 and the third in bits 24 to 31.
  EXPECT_EQ(PTCode(1, 2, 3), 0x03020001u);
  EXPECT_EQ(PTCodeFromText("22"), 22u);
  EXPECT_EQ(PTSharedClassId(13), 0);
  EXPECT_EQ(PTSharedClassId(9), 710);
  EXPECT_EQ(PTCommandClassId(22), 750);
  EXPECT_EQ(PTCommandClassId(23), 0);
}

}  // namespace
