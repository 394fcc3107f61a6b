#include "services/records/field_editor.h"

#include <gtest/gtest.h>

#include "services/codes/vum_code.h"

namespace {

// A working copy of class 0 holding fields A, B, C (4..6).
TVCAFieldsEdite ThreeFields() {
  TVCAFieldsEdite e(0, kVCAFieldMax, 3, 0, kVCAKindByte, "F");
  VCAFieldTableDefault(e.Table);
  for (const char* name : {"A", "B", "C"}) {
    e.Table.Count++;
    e.Table.Field(e.Table.Count).Name = name;
    e.Table.Field(e.Table.Count).Kind = kVCAKindDouble;
  }
  return e;
}

std::string Names(const TVCAFieldsEdite& e) {
  std::string out;
  for (int n = 4; n <= e.Table.Count; ++n) out += e.Table.Field(n).Name + " ";
  return out;
}

TEST(VCAFieldsEdite, MovesStayAmongTheUserFields) {
  TVCAFieldsEdite e = ThreeFields();
  int i = 4;
  EXPECT_FALSE(e.MoveUp(i));
  i = 6;
  EXPECT_FALSE(e.MoveDown(i));
  EXPECT_TRUE(e.MoveUp(i));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(Names(e), "A C B ");
  EXPECT_TRUE(e.MoveDown(i));
  EXPECT_EQ(i, 6);
  EXPECT_EQ(e.Changed, 1);
}

TEST(VCAFieldsEdite, AddDuplicateAndRemove) {
  TVCAFieldsEdite e = ThreeFields();
  int i = 2;
  ASSERT_TRUE(e.Add(i));
  EXPECT_EQ(i, 4);
  EXPECT_EQ(Names(e), "F001 A B C ");
  EXPECT_EQ(e.Table.Field(4).Kind, kVCAKindByte);
  EXPECT_EQ(e.Table.Field(4).Options, 15u);
  EXPECT_EQ(e.Table.Edited, 1);
  i = 5;
  ASSERT_TRUE(e.Duplicate(i));
  EXPECT_EQ(i, 6);
  EXPECT_EQ(Names(e), "F001 A F002 B C ");
  EXPECT_EQ(e.Table.Field(6).Kind, kVCAKindDouble);
  i = 8;
  ASSERT_TRUE(e.Remove(i));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(Names(e), "F001 A F002 B ");
  EXPECT_EQ(e.Table.Field(8), TVCAField{});
  EXPECT_TRUE(e.RemoveNamed("f002"));
  EXPECT_FALSE(e.RemoveNamed("none"));
  // At the least count nothing more goes.
  e.Least = e.Table.Count;
  i = 4;
  EXPECT_FALSE(e.Remove(i));
  // At the greatest count nothing more comes.
  e.Most = e.Table.Count;
  EXPECT_FALSE(e.Add(i));
  EXPECT_FALSE(e.Duplicate(i));
}

TEST(VCAFieldsEdite, NamesKindsAndUnits) {
  TVCAFieldsEdite e = ThreeFields();
  EXPECT_TRUE(e.SetName(4, "Temp Ext"));
  EXPECT_EQ(e.Table.Field(4).Name, "Temp_Ext");
  EXPECT_FALSE(e.SetName(5, "temp_ext"));  // held by another field
  EXPECT_TRUE(e.SetName(4, "TEMP_EXT"));   // the same name in other case
  EXPECT_FALSE(e.SetName(4, "!!"));
  EXPECT_FALSE(e.SetName(2, "X"));  // fixed fields stay
  EXPECT_TRUE(e.SetKind(5, 99));
  EXPECT_EQ(e.Table.Field(5).Kind, kVCAKindDateTime);
  EXPECT_TRUE(e.SetCaption(6, std::string(80, 'c')));
  EXPECT_EQ(e.Table.Field(6).Caption.size(), 63u);
  int i = 4;
  EXPECT_TRUE(e.AddNamed(i, "Water", "Eau", uint32_t(VumEncode(1, 0, 43, 1, false)), 6));
  EXPECT_FALSE(e.AddNamed(i, "water", "", 0, 0));
  e.Table.Field(4).Unit = uint32_t(VumEncode(1, 2, 43, 1, false));
  e.ApplyCommonUnit(0x00FF00FF);  // kind and unit key
  EXPECT_EQ(e.NewUnit, uint32_t(VumEncode(1, 0, 43, 0, false)));
}

TEST(VCAFieldsEdite, ACommonPartReachesEveryFieldAndKeepsTheirOwnParts) {
  TVCAFieldsEdite e = ThreeFields();
  e.Table.Field(4).Unit = uint32_t(VumEncode(1, 2, 43, 1, false));
  e.Table.Field(5).Unit = uint32_t(VumEncode(1, 0, 12, 0, false));
  e.Table.Field(6).Unit = uint32_t(kVumNone);
  e.NewUnit = uint32_t(VumEncode(1, 0, 0, 0, false));
  e.Changed = 0;
  // The kind (part 1) changed in the common block.
  EXPECT_TRUE(e.SetCommonUnit(1, uint32_t(VumEncode(3, 0, 0, 0, false))));
  EXPECT_EQ(e.Table.Field(4).Unit, uint32_t(VumEncode(3, 2, 43, 1, false)));
  EXPECT_EQ(e.Table.Field(5).Unit, uint32_t(VumEncode(3, 0, 12, 0, false)));
  EXPECT_EQ(e.Table.Field(6).Unit, uint32_t(VumEncode(3, 0, 0, 0, false))) << "no unit yet";
  EXPECT_EQ(e.Changed, 1);
  // The same code again changes nothing.
  e.Changed = 0;
  EXPECT_FALSE(e.SetCommonUnit(1, e.NewUnit));
  EXPECT_EQ(e.Changed, 0);
  // A unit key (parts 4 to 7) reaches only the key.
  EXPECT_TRUE(e.SetCommonUnit(7, uint32_t(VumEncode(3, 0, 50, 0, false))));
  EXPECT_EQ(e.Table.Field(4).Unit, uint32_t(VumEncode(3, 2, 50, 1, false)));
  // A new field takes the common unit.
  int i = 6;
  ASSERT_TRUE(e.Add(i));
  EXPECT_EQ(e.Table.Field(i).Unit, uint32_t(VumEncode(3, 0, 50, 0, false)));
  // With no user field there is nothing to take from.
  TVCAFieldsEdite none(0, kVCAFieldMax, 3, 7, kVCAKindByte, "F");
  VCAFieldTableDefault(none.Table);
  EXPECT_EQ(VCACommonUnit(none.Table, 7, 0xFFFFFFFF), 7u);
}

}  // namespace
