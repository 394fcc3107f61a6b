/*
 * Drives the attribute model end to end on the small station tree the fixture builds, from member
 * counts and captions through alarm states, pulses and colours to text exchange, the structure
 * file and bulk commands. Alarm states follow one path: a test fills the group_states or
 * equipment_states sets, calls Second() to let the refresh run, then reads the result from the
 * member or its properties. Filling a set changes nothing until that call. The bulk command tests
 * add a user folder with callers of different levels and check which users and resources a command
 * reached.
 */
#include "tree/groups/attribute_model.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/users/user_folder.h"

namespace groups_test {
namespace {

// Counts the change notices of one node.
class TNoticeCount : public TObject {
 public:
  void OnNotice(TNod* node, int notice) {
    (void)node;
    // Other kinds of notice are let through uncounted, so a test's expected number covers value
    // changes alone.
    if (notice == kNoticeChanged) ++changes;
  }
  // Subscribe and Unsubscribe are both given a fresh result of this function, so two calls on the
  // same object have to yield equal methods.
  TMethode Method() { return NodNoticeMethod<&TNoticeCount::OnNotice>(this); }
  int changes = 0;
};

using AttributeModel = GroupsFixture;

// Copies the bytes out, so the result stays valid after the buffer is cleared and reused.
std::string Text(const TBuffer& b) { return std::string(b.View()); }

TEST_F(AttributeModel, FoldersAreTheStationsAndDeclaredAsProperties) {
  EXPECT_EQ(TNodAttribFolderSet::Instance(), attrib);
  EXPECT_EQ(attrib->PropertyNode(kAttribChildGroup), Groups());
  EXPECT_EQ(attrib->PropertyNode(kAttribChildClass), Classes());
  EXPECT_EQ(attrib->PropertyNode(kAttribChildEquipment), Equipment());
  // The zone folder is looked up by name because it is a child node, whereas the other three are
  // properties of the attribute folder.
  EXPECT_EQ(attrib->ChildByName("Zone"), Zones());
  EXPECT_EQ(Groups()->GetName().View(), "Group");
  EXPECT_EQ(Equipment()->GetName().View(), "Equipment");
  EXPECT_EQ(Groups()->GetCaption(), GetLangText(kTextGroups));
  EXPECT_EQ(Zones()->ViewLevel(), 1);
  // Freeing the attribute folder forgets all of them.
  TNod::Free(attrib);
  // attrib now points at a freed node, so the remaining checks go through the static Instance()
  // functions and must not touch it.
  EXPECT_EQ(TNodAttribFolderSet::Instance(), nullptr);
  EXPECT_EQ(TNodAttribFolderGroup::Instance(), nullptr);
  EXPECT_EQ(TNodAttribFolderClass::Instance(), nullptr);
  EXPECT_EQ(TNodAttribFolderEquipment::Instance(), nullptr);
  EXPECT_EQ(TNodFolderAttribZone::Instance(), nullptr);
}

TEST_F(AttributeModel, GroupCountStaysWithinTwentyAndTheCapacity) {
  EXPECT_EQ(Groups()->Value(), 20);
  EXPECT_NE(Groups()->ChildByName("G019"), nullptr);
  EXPECT_EQ(Groups()->ChildByName("G020"), nullptr);
  // 5 is below the minimum for groups and is raised to 20, so no member is freed.
  SetCount(Groups(), 5);
  EXPECT_EQ(Groups()->Value(), 20);
  SetCount(Groups(), 30);
  EXPECT_EQ(Groups()->Value(), 30);
  TNod* g29 = Groups()->ChildByName("G029");
  ASSERT_NE(g29, nullptr);
  // Member m is property m+1, so member 29 sits at index 30 while its Number() stays 29.
  EXPECT_EQ(g29->PropertyIndex(), 30);
  EXPECT_EQ(static_cast<TNodAttrib*>(g29)->Number(), 29);
  // A member appended to a running folder must be brought to the running state itself; otherwise a
  // raised count would leave idle members behind.
  EXPECT_EQ(g29->State(), kNodRunning);
  // Going from 30 to 25 frees G025 to G029 and leaves G024 as the last member.
  SetCount(Groups(), 25);
  EXPECT_EQ(Groups()->ChildByName("G025"), nullptr);
  EXPECT_NE(Groups()->ChildByName("G024"), nullptr);
  // Comparing whole sets also catches bits left behind by the freed members: exactly 0 to 24 may
  // remain.
  EXPECT_EQ(Groups()->Defined(), [] {
    TAttribSet s;
    for (int m = 0; m < 25; ++m) AttribSetInclude(s, m, true);
    return s;
  }());
  // 5000 is cut to the capacity of 1000, which makes 999 the last member number and keeps names at
  // three digits.
  SetCount(Groups(), 5000);
  EXPECT_EQ(Groups()->Value(), 1000);
  EXPECT_NE(AttribMemberNode(Groups(), 999), nullptr);
  EXPECT_EQ(TNodAttribFolder::MemberName(Groups(), 999), "G999");
}

TEST_F(AttributeModel, ClassCountIsAlwaysTenAndClassesHaveNoValueToShow) {
  for (int32_t n : {0, 3, 50}) {
    SetCount(Classes(), n);
    EXPECT_EQ(Classes()->Value(), 10);
  }
  TNod* c9 = Classes()->ChildByName("C009");
  ASSERT_NE(c9, nullptr);
  EXPECT_EQ(c9->GetCaption(), std::string(GetLangText(kTextClass)) + " 9");
  EXPECT_FALSE(c9->IsReadable());
  EXPECT_FALSE(c9->IsSettable());
  EXPECT_EQ(Equipment()->Value(), 0);
  SetCount(Equipment(), 3);
  EXPECT_EQ(AttribMemberCaption(Equipment(), 2), std::string(GetLangText(kTextEquipment)) + " 2");
  // With a count of 3 the members are 0 to 2, so 3 is the first missing one and yields an empty
  // text rather than a name.
  EXPECT_EQ(AttribMemberCaption(Equipment(), 3), "");
  // Member 0 means property 1, which on the attribute folder is the group folder.
  EXPECT_EQ(AttribMemberCaption(attrib, 0), "");  // the group folder is no member
}

TEST_F(AttributeModel, ClassGroupsTakeTheirCaptionFromTheirClass) {
  auto* g5 = static_cast<TNodAttrib*>(AttribMemberNode(Groups(), 5));
  // Groups 10 to 19 stand for classes 0 to 9, so group 12 stands for class 2, while group 5 lies
  // below that range and keeps its own title.
  auto* g12 = static_cast<TNodAttrib*>(AttribMemberNode(Groups(), 12));
  EXPECT_EQ(g5->GetCaption(), std::string(GetLangText(kTextGroup)) + " 5");
  EXPECT_FALSE(g5->IsClassGroup());
  EXPECT_TRUE(g12->IsClassGroup());
  EXPECT_EQ(g12->GetCaption(), "C2:" + std::string(GetLangText(kTextClass)) + " 2");
  EXPECT_EQ(g12->ChildText(kAttribPropTitle), "");  // not overwritten
  // The caption node is the class's title: naming one names the other.
  EXPECT_TRUE(g12->SetCaption("Lighting"));
  EXPECT_EQ(AttribMemberNode(Classes(), 2)->GetCaption(), "Lighting");
  EXPECT_EQ(g12->GetCaption(), "C2:Lighting");
  // A property's caption is built from the caption of its member, so it has to show the class's
  // new name as well.
  EXPECT_EQ(g12->PropertyCaption(kAttribPropStatusID), "C2:Lighting.StatusID");
}

TEST_F(AttributeModel, RefreshGivesEachMemberItsState) {
  SetCount(Equipment(), 2);
  // The index into group_states is the alarm state. The sets overlap on purpose to prove the order
  // of the tests: G1 is in 1 and 2 and gets 1, G2 is in 2 and 3 and gets 2, G3 is in 3 and 5 and
  // gets 3.
  group_states[1] = SetOf({1});
  group_states[2] = SetOf({1, 2});
  group_states[3] = SetOf({3, 2});
  group_states[5] = SetOf({5, 3});
  group_states[0] = SetOf({0, 6});
  equipment_states[5] = SetOf({1});
  // G6 is out of service and is also put in the set of state 1 below; it must still read 4,
  // because service is tested before the sets.
  AttribMemberNode(Groups(), 6)->SetBoolean(false);
  group_states[1] = SetOf({1, 6});
  Second();
  // Indexed by member number. G4 and G7 are in no set and read 0.
  const uint8_t expected[] = {0, 1, 2, 3, 0, 5, 4, 0};
  for (int32_t m = 0; m < 8; ++m) {
    auto* g = static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Groups(), m));
    EXPECT_EQ(g->MemberState(), expected[m]) << "G" << m;
    // The member's own value is its in-service state and is independent of the alarm state: G5 is
    // in fault and still true.
    EXPECT_EQ(g->AsBoolean(), m != 6);
    EXPECT_EQ(g->ChildSmall(kAttribPropStatusID), expected[m]);
    EXPECT_EQ(g->ChildBoolean(kAttribPropActivity), expected[m] == 1);
    EXPECT_EQ(g->LabelID(), kTextGroupStates[expected[m]]);
  }
  EXPECT_EQ(static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Equipment(), 1))->MemberState(), 5);
  EXPECT_EQ(static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Equipment(), 0))->MemberState(), 0);
}

TEST_F(AttributeModel, StateChangesAreReportedOnlyWhenTheyHappen) {
  auto* g3 = static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Groups(), 3));
  TNoticeCount status;
  TNoticeCount activity;
  g3->PropertyNode(kAttribPropStatusID)->Subscribe(status.Method());
  g3->PropertyNode(kAttribPropActivity)->Subscribe(activity.Method());
  // The first refresh moves G3 from 0 to 2 and sends one notice; the second finds state 2 again
  // and must stay silent.
  group_states[2] = SetOf({3});
  Second();
  Second();
  EXPECT_EQ(status.changes, 1);
  EXPECT_EQ(activity.changes, 0);  // 0 to 2: not active either way
  // G3 goes from 2 to 1. StatusID reports its second change, and Activity its first, because the
  // test for state 1 now turns true.
  group_states[2] = {};
  group_states[1] = SetOf({3});
  Second();
  EXPECT_EQ(status.changes, 2);
  EXPECT_EQ(activity.changes, 1);
  // The counters live on this function's stack and the nodes outlive it, so a subscription left in
  // place would call into a dead object.
  g3->PropertyNode(kAttribPropStatusID)->Unsubscribe(status.Method());
  g3->PropertyNode(kAttribPropActivity)->Unsubscribe(activity.Method());
}

TEST_F(AttributeModel, NothingIsRefreshedWithoutTheResourcesFolder) {
  resources.folder = nullptr;
  group_states[1] = SetOf({0});
  // Being out of service would normally give state 4. Without the resources folder the refresh
  // does nothing at all, so G1 keeps 0 too.
  AttribMemberNode(Groups(), 1)->SetBoolean(false);
  Second();
  EXPECT_EQ(static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Groups(), 0))->MemberState(), 0);
  EXPECT_EQ(static_cast<TNodAttribGrpEquip*>(AttribMemberNode(Groups(), 1))->MemberState(), 0);
}

TEST_F(AttributeModel, InServiceSetFollowsTheMembersValues) {
  SetCount(Equipment(), 3);
  // New members start in service, so the set is full as soon as the count is written.
  EXPECT_TRUE(AttribSetHasAll(Equipment()->InService(), 3));
  AttribMemberNode(Equipment(), 1)->SetBoolean(false);
  EXPECT_EQ(Equipment()->InService(), SetOf({0, 2}));
  AttribMemberNode(Equipment(), 1)->SetBoolean(true);
  EXPECT_EQ(Equipment()->InService(), SetOf({0, 1, 2}));
  SetCount(Equipment(), 1);  // freed members leave the set
  EXPECT_EQ(Equipment()->InService(), SetOf({0}));
}

TEST_F(AttributeModel, BadgePulseLastsFourToFiveSeconds) {
  auto* g4 = static_cast<TNodAttribGroup*>(AttribMemberNode(Groups(), 4));
  Second();
  AttribGroupsPulse(Groups(), SetOf({4, 25}));  // 25 is beyond the count
  EXPECT_TRUE(g4->BdgPulse());
  EXPECT_TRUE(g4->ChildBoolean(kAttribPropBdgPulse));
  int seconds_on = 0;
  // The refresh ends the pulse, so its state is sampled after each one. Eight rounds outlast the
  // four seconds: a pulse that never ended would count 8 and fail the upper bound. The bounds
  // allow 3 or 4 because the end may fall on either side of a refresh.
  for (int s = 0; s < 8; ++s) {
    Second();
    if (g4->BdgPulse()) ++seconds_on;
  }
  EXPECT_GE(seconds_on, 3);
  EXPECT_LE(seconds_on, 4);
  EXPECT_FALSE(static_cast<TNodAttribGroup*>(AttribMemberNode(Groups(), 5))->BdgPulse());
}

TEST_F(AttributeModel, ClassColoursReadAndWriteAsColourTexts) {
  TNod* c3 = AttribMemberNode(Classes(), 3);
  // The property names and the colour indexes differ: ColorBegin shows the appearance colour,
  // ColorEnd the disappearance colour and ColorOneShot the pulse colour.
  EXPECT_EQ(c3->ChildText(kAttribPropColorBegin), "#FF8080");
  EXPECT_EQ(c3->ChildText(kAttribPropColorEnd), "#80FF80");
  EXPECT_EQ(c3->ChildText(kAttribPropColorOneShot), "#FFFF00");
  struct Case {
    const char* text;
    const char* reads;
  };
  // The order matters, since each case starts from the colour the previous one left. "." and the
  // empty text keep #00FF7F, and after "123456" both the five-digit text and the non-hex one keep
  // #123456.
  const Case cases[] = {{"#00ff7f", "#00FF7F"}, {".", "#00FF7F"}, {"", "#00FF7F"},
                        {"---", "---"},         {"123456", "#123456"}, {"#12345", "#123456"},
                        {"#GGGGGG", "#123456"}};
  for (const Case& c : cases) {
    c3->SetChildText(kAttribPropColorBegin, c.text);
    EXPECT_EQ(c3->ChildText(kAttribPropColorBegin), c.reads) << c.text;
  }
  // A number is accepted as well as a text; 99999999 is above 16777215 and is clamped to it, which
  // reads as #FFFFFF.
  c3->SetChildLong(kAttribPropColorEnd, 99999999);
  EXPECT_EQ(c3->ChildText(kAttribPropColorEnd), "#FFFFFF");
  EXPECT_EQ(AttribClassColor(Classes(), 3, kClassColorDisappearance), 16777215);
  EXPECT_EQ(AttribClassColor(Classes(), 42, kClassColorAppearance), 0xFF8080);  // class 9
  EXPECT_EQ(AttribClassColor(nullptr, 3, kClassColorPulse), 0);
}

TEST_F(AttributeModel, GroupsAndEquipmentGoOutAsText) {
  AttribMemberNode(Groups(), 1)->SetBoolean(false);
  AttribMemberNode(Groups(), 1)->SetCaption("Boiler");
  TBuffer text;
  // Leftover content proves that the writer empties the buffer before it appends.
  text.AppendStr("old");
  ASSERT_TRUE(AttribGroupsToText(Groups(), &text));
  const std::string t = Text(text);
  // The inner find locates the first CR and the outer one the second, so the slice holds exactly
  // the lines of groups 0 and 1, with their terminators.
  EXPECT_EQ(t.substr(0, t.find('\r', t.find('\r') + 1) + 1),
            "0\tTrue\t" + std::string(GetLangText(kTextGroup)) + " 0\t\r1\tFalse\tBoiler\t\r");
  EXPECT_NE(t.find("12\tTrue\tC2:"), std::string::npos);
  EXPECT_FALSE(AttribEquipmentToText(Equipment(), &text));  // no equipment: no line
  // The buffer still held the group text, so a count of 0 shows it is emptied even when there is
  // nothing to write.
  EXPECT_EQ(text.Count(), 0u);
  EXPECT_FALSE(AttribGroupsToText(Groups(), nullptr));
}

TEST_F(AttributeModel, GroupsComeInFromText) {
  SetCount(Groups(), 40);
  TBuffer text;
  // 1500 is beyond the capacity and "abc" is no number, so neither line may raise the count. The
  // highest line applied is 24, which shrinks the folder from 40 to 25.
  text.AppendStr("3\tFalse\tPumps\t\r\n\tx\r1500\tTrue\tNo\t\rabc\tTrue\tNo\t\r24\tTrue\tDoors\t\r");
  ASSERT_TRUE(AttribGroupsFromText(&text));
  EXPECT_FALSE(AttribMemberNode(Groups(), 3)->AsBoolean());
  EXPECT_EQ(AttribMemberNode(Groups(), 3)->GetCaption(), "Pumps");
  EXPECT_EQ(AttribMemberNode(Groups(), 24)->GetCaption(), "Doors");
  EXPECT_EQ(Groups()->Value(), 25);  // the highest line read plus one
  // A count below 20 is never taken.
  text.Clear();
  // The highest line is 2, which would give a count of 3. That is under the minimum, so the count
  // stays at 25 while the line itself still applies.
  text.AppendStr("2\tTrue\tTwo\t\r");
  ASSERT_TRUE(AttribGroupsFromText(&text));
  EXPECT_EQ(Groups()->Value(), 25);
  EXPECT_FALSE(AttribGroupsFromText(nullptr));
}

TEST_F(AttributeModel, EquipmentFromTextReachesTheMemberItNames) {
  SetCount(Equipment(), 1);
  TBuffer text;
  // Line 4 comes first: the members up to it are made, so it lands on E004.
  text.AppendStr("4\tFalse\tPress\t\r1\tTrue\tLathe\t\r");
  ASSERT_TRUE(AttribEquipmentFromText(&text));
  EXPECT_EQ(Equipment()->Value(), 5);
  EXPECT_EQ(AttribMemberNode(Equipment(), 4)->GetCaption(), "Press");
  EXPECT_FALSE(AttribMemberNode(Equipment(), 4)->AsBoolean());
  EXPECT_EQ(AttribMemberNode(Equipment(), 1)->GetCaption(), "Lathe");
  text.Clear();
  text.AppendStr("1\tTrue\tLathe\t\r");
  ASSERT_TRUE(AttribEquipmentFromText(&text));
  // Equipment has no minimum of 20, so a highest line of 1 gives a count of 2 and the members
  // above E001 are freed.
  EXPECT_EQ(Equipment()->Value(), 2);
}

TEST_F(AttributeModel, ClassesGoOutAndComeInWithTheirColours) {
  AttribMemberNode(Classes(), 0)->SetCaption("Fire");
  TBuffer text;
  ASSERT_TRUE(AttribClassesToText(Classes(), &text));
  // The colours go out as appearance, disappearance, pulse, which is not the order of their colour
  // indexes.
  EXPECT_EQ(Text(text).substr(0, Text(text).find('\r') + 1),
            "0\tTrue\tFire\t#FF8080\t#80FF80\t#FFFF00\t\r");
  text.Clear();
  // One line covers the three colour forms: a new colour, "---" for none (-1) and "." to keep the
  // default pulse colour. Class 12 does not exist, so its line is skipped.
  text.AppendStr("2\tTrue\tIntrusion\t#010203\t---\t.\t\r12\tTrue\tNo\t\r");
  ASSERT_TRUE(AttribClassesFromText(&text));
  TNod* c2 = AttribMemberNode(Classes(), 2);
  EXPECT_EQ(c2->GetCaption(), "Intrusion");
  EXPECT_EQ(Classes()->Color(2, kClassColorAppearance), 0x010203);
  EXPECT_EQ(Classes()->Color(2, kClassColorDisappearance), -1);
  EXPECT_EQ(Classes()->Color(2, kClassColorPulse), 0xFFFF00);
}

TEST_F(AttributeModel, CountsAndTitlesSurviveTheStructureFile) {
  SetCount(Groups(), 30);
  SetCount(Equipment(), 2);
  AttribMemberNode(Groups(), 27)->SetCaption("Roof");
  AttribMemberNode(Equipment(), 1)->SetBoolean(false);
  std::unique_ptr<TVOD> stream = Save(attrib);
  // The old tree is destroyed and a fresh one with default counts is built, so whatever is found
  // after the load came from the stream. Nodes have to be fetched again, as pointers into the old
  // tree are dead.
  root.reset();
  Build();
  Load(attrib, *stream);
  EXPECT_EQ(Groups()->Value(), 30);
  // A fresh folder ends at G019, so the stored count has to create G027 before its title can be
  // loaded.
  EXPECT_EQ(AttribMemberNode(Groups(), 27)->GetCaption(), "Roof");
  EXPECT_EQ(Equipment()->Value(), 2);
  EXPECT_FALSE(AttribMemberNode(Equipment(), 1)->AsBoolean());
  // The in-service set must follow the loaded values: E001 was stored as false, which leaves
  // member 0.
  EXPECT_EQ(Equipment()->InService(), SetOf({0}));
  EXPECT_EQ(Classes()->Value(), 10);
}

// ---- Bulk commands

class MemberCommands : public GroupsFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it builds the tree that the user folder is added to.
    GroupsFixture::SetUp();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    guest = users->GetOrCreateUser("guest", kUserLevelUser, false);
    installer = users->GetOrCreateUser("inst", kUserLevelInstaller, false);
    for (TNodUser* u : {guest, installer, users->PrincipalUser()}) {
      // Starting from empty command rights ensures that a group found later was put there by the
      // command under test.
      NodCast<TNodPropAttribSet>(u->PropertyNode(kUserPropGroupCmd))->ClearAll();
    }
    g7 = static_cast<TNodAttrib*>(AttribMemberNode(Groups(), 7));
  }
  // Works for users and resources alike, since both keep their groups in an attribute set
  // property; index selects which one.
  static bool HasGroup(TNod* node, int32_t index, int32_t m) {
    return AttribSetHas(NodCast<TNodPropAttribSet>(node->PropertyNode(index))->RawSet(), m);
  }

  // Plain pointers to nodes that belong to the tree; nothing here frees them.
  TNodFolderUser* users = nullptr;
  TNodUser* guest = nullptr;
  TNodUser* installer = nullptr;
  TNodAttrib* g7 = nullptr;
};

TEST_F(MemberCommands, RightsOfUsersChangeOnlyForEditorsAndUpToTheirLevel) {
  // Below the installer level nothing runs.
  EXPECT_FALSE(g7->RunCommand(3, "", kUserLevelUser));
  EXPECT_FALSE(HasGroup(guest, kUserPropGroupCmd, 7));
  // An installer changes users up to its own level, not the administrator.
  EXPECT_TRUE(g7->RunCommand(3, "", kUserLevelInstaller));
  EXPECT_TRUE(HasGroup(guest, kUserPropGroupCmd, 7));
  EXPECT_TRUE(HasGroup(installer, kUserPropGroupCmd, 7));
  EXPECT_FALSE(HasGroup(users->PrincipalUser(), kUserPropGroupCmd, 7));
  EXPECT_TRUE(g7->RunCommand(3, "", kUserLevelAdministrator));
  EXPECT_TRUE(HasGroup(users->PrincipalUser(), kUserPropGroupCmd, 7));
  // Removing, for each of the four rights.
  for (int32_t index = kUserPropGroupView; index <= kUserPropGroupDiff; ++index) {
    // Odd commands add and the next even one removes, in the order of the right properties: 1 and
    // 2 for the view right, 3 and 4 for the command right, up to 7 and 8 for the last.
    const int add = 1 + 2 * (index - kUserPropGroupView);
    EXPECT_TRUE(g7->RunCommand(add, "", kUserLevelAdministrator));
    // Checking that the group was added keeps the check after the removal from passing on a right
    // that was never set.
    EXPECT_TRUE(HasGroup(guest, index, 7));
    EXPECT_TRUE(g7->RunCommand(add + 1, "", kUserLevelAdministrator));
    EXPECT_FALSE(HasGroup(guest, index, 7));
  }
}

TEST_F(MemberCommands, ResourceGroupsChangeInTheTreeOrInOneSite) {
  TFakeRess* a = NewRess("R00001");
  TFakeRess* site = NewRess("S1", nullptr, TFakeSite::StaticClass());
  // Property 3 holds the site's title, which the command compares without regard to case: "north"
  // below finds "North".
  site->SetChildText(3, "North");
  TFakeRess* b = NewRess("R00002", site);
  b->SetEditLevel(4);
  TFakeRess* c = NewRess("R00003", site);
  EXPECT_TRUE(g7->RunCommand(9, "north", kUserLevelInstaller));
  EXPECT_FALSE(HasGroup(a, kRessPropGroup, 7));
  // The site node is itself a resource, so it receives the group along with those beneath it.
  EXPECT_TRUE(HasGroup(site, kRessPropGroup, 7));
  EXPECT_FALSE(HasGroup(b, kRessPropGroup, 7));  // above the caller's level
  EXPECT_TRUE(HasGroup(c, kRessPropGroup, 7));
  // The result tells that the command was allowed and ran, not that it changed something; an
  // unknown site still returns true.
  EXPECT_TRUE(g7->RunCommand(9, "South", kUserLevelInstaller));  // no such site
  EXPECT_FALSE(HasGroup(a, kRessPropGroup, 7));
  // An empty title lifts the site limit, and the administrator's level also reaches b, which the
  // installer could not change.
  EXPECT_TRUE(g7->RunCommand(9, "", kUserLevelAdministrator));
  EXPECT_TRUE(HasGroup(a, kRessPropGroup, 7));
  EXPECT_TRUE(HasGroup(b, kRessPropGroup, 7));
  EXPECT_TRUE(g7->RunCommand(10, "", kUserLevelAdministrator));
  EXPECT_FALSE(HasGroup(c, kRessPropGroup, 7));
  // Class commands belong to classes only.
  EXPECT_FALSE(g7->RunCommand(11, "", kUserLevelAdministrator));
  // 13 is past the last command number and is refused even for the highest level.
  EXPECT_FALSE(g7->RunCommand(13, "", kUserLevelAdministrator));
}

TEST_F(MemberCommands, ClassCommandsSetAndClearTheResourcesClass) {
  TFakeRess* a = NewRess("R00001");
  TFakeRess* b = NewRess("R00002");
  TFakeRess* outside = NewRess("R9", root.get());
  auto* c4 = static_cast<TNodAttrib*>(AttribMemberNode(Classes(), 4));
  EXPECT_FALSE(c4->RunCommand(11, "", kUserLevelUser));
  // -1 means the resource has no class.
  EXPECT_EQ(ResourceClassNumber(a), -1);
  EXPECT_TRUE(c4->RunCommand(11, "", kUserLevelInstaller));
  EXPECT_EQ(ResourceClassNumber(a), 4);
  EXPECT_EQ(ResourceClassNumber(b), 4);
  EXPECT_EQ(ResourceClassNumber(outside), -1);  // outside the resources folder
  // b leaves class 4 so that command 12 can show that it clears the class of the member's own
  // resources and leaves those of another class alone.
  b->SetChildShort(kRessPropClass, 2);
  EXPECT_TRUE(c4->RunCommand(12, "", kUserLevelInstaller));
  EXPECT_EQ(ResourceClassNumber(a), -1);
  EXPECT_EQ(ResourceClassNumber(b), 2);
  EXPECT_FALSE(c4->RunCommand(1, "", kUserLevelAdministrator));  // user commands are groups'
}

}  // namespace
}  // namespace groups_test
