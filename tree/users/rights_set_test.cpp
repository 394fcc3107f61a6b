/*
 * Exercises the rights set, a set of numbers 0 to 999 kept in 32-bit words, first through its free
 * functions and then as a property in a node tree. The free-function tests build their sets with
 * SetOf and compare whole sets or exact texts, so they fix the text format, the older forms and
 * the byte order. The fixture declares the property on a plain boolean node and starts the root;
 * its tests then cover text access, change notices, the class groups and a save and load into a
 * second tree.
 */
#include "tree/users/rights_set.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod.h"
#include "tree/core/root.h"
#include "tree/values/variables.h"

namespace {

// The result of AttribSetInclude is dropped, so a number outside 0 to 999 in the list would vanish
// without failing the test.
TAttribSet SetOf(std::initializer_list<int32_t> members) {
  TAttribSet set;
  for (int32_t m : members) AttribSetInclude(set, m, true);
  return set;
}

TEST(RightsSet, MemberOperationsIgnoreNumbersOutsideTheRange) {
  TAttribSet set;
  EXPECT_TRUE(AttribSetIsEmpty(set));
  EXPECT_TRUE(AttribSetInclude(set, 0, true));
  EXPECT_TRUE(AttribSetInclude(set, 999, true));
  EXPECT_FALSE(AttribSetInclude(set, 1000, true));
  EXPECT_FALSE(AttribSetInclude(set, -1, true));
  EXPECT_TRUE(AttribSetHas(set, 999));
  EXPECT_FALSE(AttribSetHas(set, 1000));
  // Member 33 is bit 1 of word 1.
  AttribSetInclude(set, 33, true);
  EXPECT_EQ(set.Words[1], 2u);
  // Bytes count from the least significant one of word 0, so member 33 is also bit 1 of byte 4: 4
  // * 8 + 1.
  EXPECT_EQ(AttribSetByte(set, 4), 2u);
  AttribSetFill(set);
  EXPECT_EQ(set.Words[31], 0xFFFFFFFFu);  // all 1024 bits
  EXPECT_TRUE(AttribSetHasAll(set, 1000));
  EXPECT_FALSE(AttribSetHasAll(set, 0));
  EXPECT_EQ(AttribMemberOrNone(-1), -1);
  EXPECT_EQ(AttribMemberOrNone(1000), -1);
  EXPECT_EQ(AttribMemberOrNone(999), 999);
}

TEST(RightsSet, CombinesSets) {
  const TAttribSet a = SetOf({1, 5, 40});
  const TAttribSet b = SetOf({5, 41});
  TAttribSet both;
  AttribSetIntersect(a, b, both);
  EXPECT_EQ(both, SetOf({5}));
  EXPECT_TRUE(AttribSetOverlaps(a, b));
  // 40 and 41 share word 1 but not a bit, so a comparison that only looked for two non-zero words
  // would fail here.
  EXPECT_FALSE(AttribSetOverlaps(a, SetOf({2, 41})));
  TAttribSet u = a;
  AttribSetUnion(u, b);
  EXPECT_EQ(u, SetOf({1, 5, 40, 41}));
  EXPECT_TRUE(AttribSetEqual(AttribSetOnly(7), SetOf({7})));
}

TEST(RightsSet, WritesRangesEachFollowedByTheSeparator) {
  struct Case {
    TAttribSet set;
    int32_t n;
    bool alternate;
    const char* text;
  };
  TAttribSet all;
  AttribSetFill(all);
  // The count limits which members are written: with 20, member 25 is left out of the sixth text.
  // Two neighbours already make a range, and the last case has runs across the word borders 31/32
  // and 63/64.
  const Case cases[] = {
      {TAttribSet{}, 20, false, ""},
      {all, 20, false, "0-19;"},
      {all, 0, false, "0-999;"},     // any other count is 1000
      {all, 5000, true, "0-999|"},
      {SetOf({0, 1, 2, 7}), 20, false, "0-2;7;"},
      {SetOf({3, 5, 6, 7, 12, 25}), 20, false, "3;5-7;12;"},
      {SetOf({31, 32, 63, 64, 999}), 1000, true, "31-32|63-64|999|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttribSetText(c.set, c.n, c.alternate), c.text);
  }
  TBuffer buffer;
  buffer.AppendStr("x");
  // The text is appended, so what the buffer already holds stays in front of it.
  EXPECT_TRUE(AttribSetToText(&buffer, SetOf({4}), 10, false));
  EXPECT_EQ(buffer.View(), "x4;");
  EXPECT_FALSE(AttribSetToText(nullptr, all, 10, false));
}

TEST(RightsSet, ReadsRangesAndLosesOnlyMalformedFields) {
  struct Case {
    const char* text;
    bool semicolon;
    TAttribSet expected;
  };
  TAttribSet all;
  // Built member by member, because AttribSetFill also sets bits 1000 to 1023, which reading a
  // text does not produce.
  for (int32_t m = 0; m <= 999; ++m) AttribSetInclude(all, m, true);
  // A field is read as far as it makes sense: "12-2" keeps 12, "5-" keeps 5 and "8-9-10" keeps 8,
  // while "1500" gives nothing. An upper end that is too large is cut to 999.
  const Case cases[] = {
      {"3;5-7;12-2;1500;", true, SetOf({3, 5, 6, 7, 12})},
      {"0-999;", true, all},
      {"995-123456789012;", true, SetOf({995, 996, 997, 998, 999})},
      {";;4;;", true, SetOf({4})},
      {"4", true, SetOf({4})},                      // no final separator
      {"1|2-3|", false, SetOf({1, 2, 3})},
      {"1|2-3|", true, TAttribSet{}},               // '|' is no separator here
      {"1234567890;000000007;", true, SetOf({7})},  // 10 digits: skipped
      {"x;-3;3x;+3; 3;", true, TAttribSet{}},
      {"5-;6-x;8-9-10;", true, SetOf({5, 6, 8})},
      {"", true, TAttribSet{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttribSetFromString(c.text, c.semicolon), c.expected) << c.text;
  }
  // Starts full to show that a failed read also empties the output, so a caller is not left with
  // the old members.
  TAttribSet out = all;
  EXPECT_FALSE(AttribSetFromText(nullptr, out, true));
  EXPECT_TRUE(AttribSetIsEmpty(out));
}

TEST(RightsSet, TextRoundTripsEveryPattern) {
  TAttribSet set;
  for (int32_t m = 0; m <= 999; m += 3) AttribSetInclude(set, m, true);
  // 399 and 471 are multiples of 3, so this run joins them into 399-471, between single members on
  // both sides.
  for (int32_t m = 400; m <= 470; ++m) AttribSetInclude(set, m, true);
  // The two flags run opposite ways: the writer's false means ';', which the reader expects when
  // its flag is true.
  EXPECT_EQ(AttribSetFromString(AttribSetText(set, 1000, false), true), set);
  EXPECT_EQ(AttribSetFromString(AttribSetText(set, 1000, true), false), set);
}

TEST(RightsSet, ReadsTheOlderRawAndHexForms) {
  // Raw: character k is byte k (least significant byte of word 0 first).
  std::string raw(128, '\0');
  raw[0] = '\x01';  // member 0
  raw[4] = '\x80';  // member 39
  EXPECT_EQ(AttribSetFromLegacy(raw), SetOf({0, 39}));
  // A raw text shorter than the full 128 characters is read too; the bytes it lacks count as zero.
  EXPECT_EQ(AttribSetFromLegacy("\x03"), SetOf({0, 1}));
  // Hex: word i from 8 digits.
  std::string hex(256, '0');
  // The digits run from the most significant to the least, so the leading 8 is bit 31 and the
  // final 1 is bit 0.
  hex.replace(0, 8, "80000001");  // members 0 and 31
  hex.replace(8, 8, "0000000f");  // members 32..35
  hex.replace(16, 8, "zz000001");  // not hex: word 0
  EXPECT_EQ(AttribSetFromLegacy(hex), SetOf({0, 31, 32, 33, 34, 35}));
}

TEST(RightsSet, BytesKeepTheMemberOrder) {
  // Member m is bit m % 8 of byte m / 8; 999 gives byte 124, bit 7.
  const TAttribSet set = SetOf({0, 9, 39, 999});
  uint8_t bytes[kAttribSetBytes];
  AttribSetToBytes(set, bytes);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x02);    // member 9
  EXPECT_EQ(bytes[4], 0x80);    // member 39
  EXPECT_EQ(bytes[124], 0x80);  // member 999
  EXPECT_EQ(AttribSetFromBytes(bytes), set);
}

// ---- The property --------------------------------------------------------

class RightsSetProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root already exists here, as a member initialiser; the classes only have to be
    // registered before the owner and its property are created.
    RegisterRightsSetClasses();
    RegisterVariableClasses();
    owner = TNod::Create(TNodVarBoolean::StaticClass(), "Owner", root.get());
    prop = static_cast<TNodPropAttribSet*>(
        owner->DeclareProperty(14, TNodPropAttribSetGroupe::StaticClass(), 0xB7, 67056));
    ASSERT_NE(prop, nullptr);
    root->ApplyAction(kActStart);
  }
  std::string Text() { return std::string(prop->AsBLOB()->View()); }

  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* owner = nullptr;
  TNodPropAttribSet* prop = nullptr;
};

TEST_F(RightsSetProperty, StartsWithMemberZeroAndReadsAsText) {
  EXPECT_EQ(prop->ClassID(), 31);
  EXPECT_EQ(Text(), "0;");
  prop->ClearAll();
  EXPECT_EQ(Text(), "");
}

TEST_F(RightsSetProperty, TakesLongTextsAsBlobAndShortOnesAsText) {
  TBuffer blob;
  std::string text;
  // Even members only, so no ranges shorten the text: 500 separate fields.
  for (int32_t m = 0; m <= 998; m += 2) text += std::to_string(m) + ";";
  ASSERT_GT(text.size(), 255u);
  blob.AppendStr(text);
  EXPECT_TRUE(prop->SetBLOB(&blob));
  EXPECT_EQ(Text(), text);
  EXPECT_TRUE(prop->SetText("1-3;"));
  EXPECT_EQ(Text(), "1-3;");
}

TEST_F(RightsSetProperty, AnnouncesOnlyChanges) {
  int changes = 0;
  struct TCounter : TObject {
    int* n;
    void On(TNod*, int notice) { *n += notice == kNoticeChanged; }
  } counter;
  counter.n = &changes;
  prop->Subscribe(NodNoticeMethod<&TCounter::On>(&counter));
  // The result tells whether the set changed. Of the three writes only the first does, so one
  // notice is expected, and the equal text "1;" adds none.
  EXPECT_TRUE(prop->StoreSet(SetOf({1})));
  EXPECT_FALSE(prop->StoreSet(SetOf({1})));
  prop->SetText("1;");
  EXPECT_EQ(changes, 1);
  prop->Unsubscribe(NodNoticeMethod<&TCounter::On>(&counter));
}

TEST_F(RightsSetProperty, SelectAndClearAllKeepTheClassGroups) {
  // Member 12 lies in 10 to 19, the groups that neither call touches: it survives both when set,
  // and SelectAll does not add it when absent.
  prop->StoreSet(SetOf({12}));
  prop->ClearAll();
  EXPECT_EQ(Text(), "12;");
  prop->SelectAll();
  EXPECT_EQ(Text(), "0-9;12;20-999;");
  prop->StoreSet(SetOf({}));
  prop->SelectAll();
  EXPECT_EQ(Text(), "0-9;20-999;");
}

TEST_F(RightsSetProperty, SurvivesAStructureStream) {
  prop->StoreSet(SetOf({2, 3, 4, 500, 999}));
  TVOD stream(1024, 1024);
  root->SetSaving(true);
  ASSERT_TRUE(owner->WriteRecords(stream, true));
  root->SetSaving(false);

  TNodRootPtr other = TNodRoot::CreateRoot();
  TNod* copy = TNod::Create(TNodVarBoolean::StaticClass(), "Owner", other.get());
  // The property must be declared on the copy before loading, since the loader drops stored
  // entries whose property is not declared.
  copy->DeclareProperty(14, TNodPropAttribSetGroupe::StaticClass(), 0xB7, 67056);
  // Writing left the position at the end of the stream.
  stream.Seek(0);
  other->SetLoading(true);
  ASSERT_TRUE(copy->LoadFromStream(stream));
  other->SetLoading(false);
  auto* back = static_cast<TNodPropAttribSet*>(copy->PropertyNode(14));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->RawSet(), SetOf({2, 3, 4, 500, 999}));
}

}  // namespace
