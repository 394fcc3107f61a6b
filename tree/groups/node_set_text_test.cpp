// The export and import texts of node sets.
#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/groups/node_set.h"
#include "tree/values/pins.h"

namespace groups_test {
namespace {

// Checks the export and import of a node set as exact texts and as values read back from the
// nodes. The fixture fills one set with two resources whose values differ, plus two nodes that
// must not become columns. The tests then export the set, feed hand-written lines to the import,
// or send an export back through it, which only proves something once the values have been changed
// in between.
class SetTexts : public GroupsFixture {
 protected:
  void SetUp() override {
    GroupsFixture::SetUp();
    set = NodCast<TNodSet>(sets->AddChild(TNodSet::StaticClass(), "S1", true));
    r1 = NewRess("R1");
    r2 = NewRess("R2");
    r1->SetChildText(3, "Pump");
    // Holds the separator on purpose: exported as "1,3-4," so that it stays one field, and turned
    // back on import.
    r1->SetChildText(kRessPropGroup, "1;3-4;");
    r2->SetChildShort(kRessPropClass, 2);
    // A block inside R2 and its own setting: not a column of R2.
    TNod* block = r2->AddChild(TFakeFnct::StaticClass(), "F1", true);
    block->AddChild(TNodVarLong::StaticClass(), "Gain", true);
    // A read-only value: no column.
    r2->DeclareNamedChild(30, TNodPropLong::StaticClass(), 0x97, "Count");
    // The order of adding matters: lines follow the member list, so R1 comes before R2 in the
    // expected text.
    set->AddMember(r1);
    set->AddMember(r2);
  }
  static std::string Id(TNod* node) { return IntToTextPadded(node->NodId(), 10); }

  TNodSet* set = nullptr;
  TFakeRess* r1 = nullptr;
  TFakeRess* r2 = nullptr;
};

TEST_F(SetTexts, ExportHasAColumnPerSettableValueOfTheMembers) {
  TBuffer out;
  ASSERT_TRUE(set->ExportCsv(out));
  // Both resources have these paths, but a path becomes a column once. Gain and Count are absent.
  const std::string header = "NodId;.;.Title;.Group;.Equipment;.Zone;.Class;.WZone;\r\n";
  const std::string line1 = Id(r1) + ";True;Pump;1,3-4,;-1;;-1;True;\r\n";
  const std::string line2 = Id(r2) + ";True;;0,;-1;;2;True;\r\n";
  EXPECT_EQ(out.View(), header + line1 + line2);
}

TEST_F(SetTexts, ExportLeavesOutScriptResourcesAndEmptySets) {
  TFakeRess* script = NewRess("R3", nullptr, TFakeScript::StaticClass());
  script->AddChild(TNodVarLong::StaticClass(), "Private", true);
  set->Clear();
  set->AddMember(script);
  set->AddMember(r2);
  TBuffer out;
  ASSERT_TRUE(set->ExportCsv(out));
  const std::string text(out.View());
  EXPECT_EQ(text.find(Id(script)), std::string::npos);
  EXPECT_EQ(text.find("Private"), std::string::npos);
  set->Clear();
  // Old content shows that the buffer is emptied even when the export returns false.
  out.AppendStr("old");
  EXPECT_FALSE(set->ExportCsv(out));
  EXPECT_EQ(out.Count(), 0u);
}

// A password pin gives no column: an export shows nothing of it, and the
// export read back keeps the password.
TEST_F(SetTexts, ExportLeavesOutPasswordPinsAndItsImportKeepsThem) {
  auto* psw = static_cast<TNodPropIOInString*>(
      NodDeclarePinNamed(r1, 40, TNodPropIOInString::StaticClass(), "PSW", true, true, 15));
  ASSERT_NE(psw, nullptr);
  psw->SetText("s3cr3t");
  TBuffer out;
  ASSERT_TRUE(set->ExportCsv(out));
  const std::string text(out.View());
  EXPECT_EQ(text.find(".PSW;"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  // The header has no .PSW column, so no field of the line reaches the pin.
  ASSERT_TRUE(set->ImportText(out, true, kUserLevelUser));
  EXPECT_EQ(psw->Value(), "s3cr3t");
}

TEST_F(SetTexts, ImportAddsTheNodesAndSetsTheirColumns) {
  set->Clear();
  TBuffer in;
  // Lines split at CR, so the LF opens the next line's id field and is stripped there. The two
  // empty header names are skipped, the unknown id 99999 adds no member, and R2's short line ends
  // at .Title, leaving its later columns alone.
  in.AppendStr("NodId;.;.Title;.Group;.Class;.Count;;\r\n" + Id(r1) +
               ";False;Valve;2,5-6,;7;99;\r\n99999;True;x;;;;\r\n" + Id(r2) + ";;Fan\r\n");
  ASSERT_TRUE(set->ImportText(in, true, kUserLevelUser));
  EXPECT_EQ(set->MemberCount(), 2);
  EXPECT_FALSE(r1->AsBoolean());
  EXPECT_EQ(r1->ChildText(3), "Valve");
  EXPECT_EQ(r1->ChildText(kRessPropGroup), "2;5-6;");
  EXPECT_EQ(ResourceClassNumber(r1), 7);
  EXPECT_EQ(r2->ChildLong(30), 0);  // read-only: never written
  EXPECT_EQ(r2->ChildText(3), "Fan");
  EXPECT_FALSE(r2->AsBoolean());  // an empty field is a value too: it reads false
}

TEST_F(SetTexts, ImportRespectsTheUsersEditLevel) {
  // The import compares the level of the Title node, so this relies on R2's level applying to its
  // properties too.
  r2->SetEditLevel(4);
  TBuffer in;
  in.AppendStr("NodId\t.Title\r\n" + Id(r1) + "\tOne\r" + Id(r2) + "\tTwo\r");
  ASSERT_TRUE(set->ImportText(in, false, kUserLevelInstaller));
  EXPECT_EQ(r1->ChildText(3), "One");
  EXPECT_EQ(r2->ChildText(3), "");  // above the user's level
  ASSERT_TRUE(set->ImportText(in, false, kUserLevelAdministrator));
  EXPECT_EQ(r2->ChildText(3), "Two");
}

TEST_F(SetTexts, ImportNeedsAHeaderAndALineAndATreeNotLoading) {
  TBuffer in;
  in.AppendStr("NodId;.Title");
  EXPECT_FALSE(set->ImportText(in, true, kUserLevelAdministrator));
  // The header is now complete but no line follows it, which still counts as nothing read.
  in.AppendStr("\r");
  EXPECT_FALSE(set->ImportText(in, true, kUserLevelAdministrator));
  in.AppendStr(Id(r1) + ";Loaded\r");
  root->SetLoading(true);
  EXPECT_FALSE(set->ImportText(in, true, kUserLevelAdministrator));
  root->SetLoading(false);
  EXPECT_EQ(r1->ChildText(3), "Pump");
  // A round trip through the export.
  r1->SetChildText(3, "Changed");
  TBuffer out;
  ASSERT_TRUE(set->ExportCsv(out));
  // Both values and the member list are spoiled first, so what is found afterwards can only come
  // from the text.
  r1->SetChildText(3, "Other");
  r1->SetChildText(kRessPropGroup, "");
  set->Clear();
  ASSERT_TRUE(set->ImportText(out, true, kUserLevelAdministrator));
  EXPECT_EQ(r1->ChildText(3), "Changed");
  EXPECT_EQ(r1->ChildText(kRessPropGroup), "1;3-4;");
  EXPECT_EQ(set->MemberCount(), 2);
}

}  // namespace
}  // namespace groups_test
