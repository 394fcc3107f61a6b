#include "tree/groups/attribute_set.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/users/user_folder.h"

namespace groups_test {
namespace {

using AttributeSets = GroupsFixture;

// A node carrying one set property of each family.
TNod* Carrier(TNod* parent) {
  TNod* node = parent->AddChild(TNodFolder::StaticClass(), "Carrier", true);
  node->DeclareNamedChild(1, TNodPropAttribSetGroupe::StaticClass(), 0xB7, "Groups");
  node->DeclareNamedChild(2, TNodPropAttribSetClass::StaticClass(), 0xB7, "Classes");
  node->DeclareNamedChild(3, TNodPropAttribSetEquipment::StaticClass(), 0xB7, "Equipment");
  return node;
}

TNodPropAttribSet* Prop(TNod* carrier, int32_t index) {
  return NodCast<TNodPropAttribSet>(carrier->PropertyNode(index));
}

TEST_F(AttributeSets, ClassAndEquipmentSetsAreRestrictedToTheirFamily) {
  TNod* carrier = Carrier(root.get());
  SetCount(Equipment(), 3);
  EXPECT_EQ(Prop(carrier, 2)->ClassID(), kClassIdAttribSetClass);
  EXPECT_EQ(Prop(carrier, 3)->ClassID(), kClassIdAttribSetEquipment);
  EXPECT_EQ(&NodClassByID(83), &TNodPropAttribSetClass::StaticClass());
  EXPECT_EQ(&NodClassByID(84), &TNodPropAttribSetEquipment::StaticClass());
  // A new property holds member 0 alone.
  EXPECT_EQ(Prop(carrier, 2)->AsText(), "0;");
  for (int32_t index : {2, 3}) Prop(carrier, index)->SetText("0-999;");
  EXPECT_EQ(Prop(carrier, 2)->AsText(), "0-9;");
  EXPECT_EQ(Prop(carrier, 3)->AsText(), "0-2;");
  TAttribSet got;
  Prop(carrier, 3)->GetSet(got);
  EXPECT_EQ(got, SetOf({0, 1, 2}));
  // The stored bits stay: a larger folder shows them again.
  SetCount(Equipment(), 5);
  EXPECT_EQ(Prop(carrier, 3)->AsText(), "0-4;");
  EXPECT_EQ(AttribSetFamily(Prop(carrier, 1)), kAttribFamilyGroup);
  EXPECT_EQ(AttribSetFamily(Prop(carrier, 2)), kAttribFamilyClass);
  EXPECT_EQ(AttribSetFamily(Prop(carrier, 3)), kAttribFamilyEquipment);
}

TEST_F(AttributeSets, GroupSetsReadThroughTheFamilyShowTheDefinedGroupsOnly) {
  TNod* carrier = Carrier(root.get());
  Prop(carrier, 1)->SetText("0-999;");
  TAttribSet got;
  AttribPropertySet(Prop(carrier, 1), got);
  EXPECT_TRUE(AttribSetHasAll(got, 20));
  EXPECT_FALSE(AttribSetHas(got, 20));
  EXPECT_EQ(AttribSetCaptionText(Groups(), got, 100), GetLangText(kTextAllInParens));
  AttribPropertySet(nullptr, got);
  EXPECT_TRUE(AttribSetIsEmpty(got));
}

// A user's rights are group sets declared below the attribute model: they
// answer through the group folder all the same, in their text, in their set
// operation and in the user's rights, and keep the bits beyond the count.
TEST_F(AttributeSets, UsersGroupSetsAnswerForTheDefinedGroupsOnly) {
  auto* users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
  ASSERT_NE(users, nullptr);
  TNodUser* user = users->GetOrCreateUser("op", kUserLevelUser, false);
  ASSERT_NE(user, nullptr);
  auto* view = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupView));
  auto* cmd = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupCmd));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(cmd, nullptr);
  view->SetText("0-999;");
  cmd->SetText("3;25;700;");
  EXPECT_EQ(view->MemberCount(), 20);
  EXPECT_EQ(view->AsText(), "0-19;");
  EXPECT_EQ(cmd->AsText(), "3;");
  TAttribSet got;
  view->GetSet(got);
  EXPECT_TRUE(AttribSetHasAll(got, 20));
  EXPECT_FALSE(AttribSetHas(got, 20));
  user->GetViewGroups(got);
  EXPECT_FALSE(AttribSetHas(got, 20));
  user->GetCmdGroups(got);
  EXPECT_EQ(got, SetOf({3}));
  // The stored bits stay: more groups show them again.
  SetCount(Groups(), 30);
  EXPECT_EQ(cmd->AsText(), "3;25;");
  EXPECT_EQ(view->AsText(), "0-29;");
  // The admin's select-all reads as every defined group, class groups aside.
  TNodUser* admin = users->PrincipalUser();
  ASSERT_NE(admin, nullptr);
  admin->GetViewGroups(got);
  EXPECT_FALSE(AttribSetHas(got, 30));
  EXPECT_TRUE(AttribSetHas(got, 29));
}

TEST_F(AttributeSets, FamiliesWithoutFolderKeepEveryMember) {
  TNod* carrier = Carrier(root.get());
  Prop(carrier, 3)->SetText("5;700-701;");
  TNod::Free(attrib);
  EXPECT_EQ(AttribFamilyFolder(kAttribFamilyEquipment), nullptr);
  EXPECT_EQ(AttribFamilyMemberCount(kAttribFamilyEquipment), 1000);
  // Saved as it was stored: nothing is lost for want of a folder.
  EXPECT_EQ(Prop(carrier, 3)->AsText(), "5;700-701;");
}

TEST_F(AttributeSets, CaptionTextNamesTheMembersOrSaysNoneOrAll) {
  AttribMemberNode(Groups(), 2)->SetCaption("Heating");
  AttribMemberNode(Groups(), 5)->SetCaption("Lights");
  EXPECT_EQ(AttribSetCaptionText(Groups(), TAttribSet{}, 0), GetLangText(kTextNone));
  EXPECT_EQ(AttribSetCaptionText(Groups(), SetOf({5, 2}), 0), "Heating, Lights");
  TAttribSet all;
  AttribSetFill(all);
  EXPECT_EQ(AttribSetCaptionText(Groups(), all, 0), GetLangText(kTextAllInParens));
  // No equipment defined: never "all".
  EXPECT_EQ(AttribSetCaptionText(Equipment(), all, 0), "");
  // Long captions: cut after the member that reaches the limit.
  for (int32_t m = 0; m < 8; ++m) {
    AttribMemberNode(Groups(), m)->SetCaption(std::string(30, char('a' + m)));
  }
  const std::string text = AttribSetCaptionText(Groups(), SetOf({0, 1, 2, 3, 4, 5, 6, 7}), 100);
  EXPECT_EQ(text, std::string(30, 'a') + ", " + std::string(30, 'b') + ", " +
                      std::string(30, 'c') + ", " + std::string(30, 'd') + ",...");
}

TEST_F(AttributeSets, SelectAllAndClearAllOfGroupsKeepTheClassGroups) {
  TNod* carrier = Carrier(root.get());
  TNodPropAttribSet* groups = Prop(carrier, 1);
  groups->StoreSet(SetOf({12}));
  groups->ClearAll();
  EXPECT_EQ(groups->AsText(), "12;");
  groups->StoreSet(SetOf({1}));
  groups->SelectAll();
  EXPECT_EQ(groups->RawSet().Words[0] & 0xFFC00u, 0u);  // 10..19 left as they were
  TNodPropAttribSet* classes = Prop(carrier, 2);
  classes->ClearAll();
  EXPECT_EQ(classes->AsText(), "");
  classes->SelectAll();
  EXPECT_EQ(classes->AsText(), "0-9;");
}

}  // namespace
}  // namespace groups_test
