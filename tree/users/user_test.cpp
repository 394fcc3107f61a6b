/*
 * Runs user accounts through a small tree on a manual clock and checks what they store, refuse and
 * pass on. The fixture installs a fake journal and fake agents before the tree is made, then
 * starts the tree, so accounts created by a test take their event cursors from the fake. A test
 * typically gets a user from the folder, writes its child properties or results, and reads the
 * state back from the user or from what a fake recorded. Key records, terminals and sessions have
 * fakes too, installed by the tests that need them, so elsewhere those services are not provided
 * by the fixture.
 */
#include "tree/users/user.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "tree/users/user_ids.h"
#include "tree/users/user_journal.h"
#include "tree/users/users_test_tree.h"

// Carries just the id, which is enough to show that the send cursor reached the journal and that
// its answer came back.
struct JrnlEvent {
  int32_t id = 0;
};

// A journal whose next event for any groups follows the cursor.
class TFakeUserJournal : public TUserJournal {
 public:
  // Tests move the end of the journal by writing last_id, without making events.
  int32_t LastId() override { return last_id; }
  bool NextEventForGroups(const TAttribSet& groups, int32_t after_id, int32_t max_age,
                          JrnlEvent& out) override {
    asked_groups = groups;
    asked_after = after_id;
    asked_age = max_age;
    // The answer depends on the cursor alone: asked after 130, it gives event 131, whatever the
    // groups and the age.
    out.id = after_id + 1;
    return true;
  }

  int32_t last_id = 0;
  TAttribSet asked_groups{};
  // Both start at -1, a value no test passes in, so a journal that was not asked cannot look as if
  // it had been.
  int32_t asked_after = -1;
  int32_t asked_age = -1;
};

namespace users_test {
namespace {

// Stands for the weekly planning: its small value is the argument to use.
class TTestPlanning : public TNodPropSmall {
  BRIXY_NOD_CLASS(TTestPlanning)

 protected:
  TTestPlanning() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestPlanning, TNodPropSmall)

class Users : public UsersFixture {
 protected:
  void SetUp() override {
    UsersFixture::SetUp();
    // Follows the base SetUp, which registers the user classes. With the planning's class id, this
    // class is what a user's DiffPlanning child is made of, so a test can choose an argument with
    // SetSmall.
    RegisterNodClassAs(kClassIdPlanningWeek, TTestPlanning::StaticClass(), true);
    // Set before the tree starts and before a test makes a user: a new account begins at this id,
    // which EventCursorsFollowTheJournal expects to be 100.
    journal.last_id = 100;
    tree->Start();
  }
  TNodUser* NewUser(std::string_view identity) {
    return Folder()->GetOrCreateUser(identity, kUserLevelUser, false);
  }

  TFakeUserJournal journal;
  // Declared after the journal because members are destroyed in reverse order: the guard goes
  // first, while the fake it refers to still exists. TearDown frees the tree earlier still, with
  // both guards in place.
  TServiceGuard<TUserJournal> journal_guard{SetUserJournal, UserJournal, &journal};
  // An Agent property whose text "on" stands for an enabled alarm agent.
  TFakeUserAgents agents{TNodPropStr63::StaticClass()};
  TServiceGuard<TUserAgents> agents_guard{SetUserAgents, UserAgents, &agents};
};

TEST(UserTexts, EveryTextIdHasAnEntry) {
  // The id is printed on failure, since the loop would otherwise not tell which text is absent.
  for (uint32_t id : kUserTextIds) EXPECT_FALSE(GetDictText(id).empty()) << id;
}

TEST_F(Users, IdentitiesAreUniqueWithoutCaseAndTrailingBlanks) {
  TNodUser* bob = NewUser("Bob");
  TNodUser* eve = NewUser("Eve");
  // "admin" is refused although the test makes no such user, because the folder already has an
  // administrator account. After each refusal the old identity must still be there.
  for (const char* taken : {"Bob", "bob", "BOB  ", "admin"}) {
    EXPECT_FALSE(eve->SetChildText(kUserPropIdentity, taken)) << taken;
    EXPECT_EQ(eve->Identity(), "Eve");
  }
  EXPECT_TRUE(eve->SetChildText(kUserPropIdentity, "Bobby"));
  EXPECT_EQ(eve->Identity(), "Bobby");
  EXPECT_TRUE(bob->SetChildText(kUserPropIdentity, "BOB"));  // its own
  EXPECT_EQ(bob->Identity(), "BOB");
  // An identity that is too long is cut, not refused: 70 characters are written and 63 are kept.
  EXPECT_TRUE(bob->SetChildText(kUserPropIdentity, std::string(70, 'x')));
  EXPECT_EQ(bob->Identity(), std::string(63, 'x'));
  // The lookup follows the same rule as the uniqueness check, ignoring case and trailing blanks,
  // so "bobby " finds "Bobby".
  EXPECT_EQ(TNodUser::FindUserByIdentity(Folder(), "bobby "), eve);
  EXPECT_EQ(TNodUser::FindUserByIdentity(Folder(), "nobody"), nullptr);
}

TEST_F(Users, RequestsSetAnAccountOnlyFromItsLevelAndItsRightsOnlyAsAdministrator) {
  TNodUser* u = NewUser("Bob");
  // Gives the account the installer level, on which the cases rest: the same node is refused to a
  // user-level request and granted to an installer.
  u->SetChildLong(kUserPropKind, kUserLevelInstaller);
  struct Case {
    const TNod* node;
    int level;
    bool may;
  };
  // Two rules meet here. The account's switch and Mail ask for the account's own level, while Kind
  // and the group sets ask for an administrator even when the requester has that level. A node
  // outside an account is not restricted, so a guest may set the folder.
  const Case cases[] = {
      {u, kUserLevelUser, false},  // the account's switch, below its level
      {u, kUserLevelInstaller, true},
      {u->PropertyNode(kUserPropMail), kUserLevelUser, false},
      {u->PropertyNode(kUserPropMail), kUserLevelInstaller, true},
      {u->PropertyNode(kUserPropKind), kUserLevelInstaller, false},
      {u->PropertyNode(kUserPropGroupView), kUserLevelInstaller, false},
      {u->PropertyNode(kUserPropGroupDiff), kUserLevelInstaller, false},
      {u->PropertyNode(kUserPropKind), kUserLevelAdministrator, true},
      {u->PropertyNode(kUserPropGroupCmd), kUserLevelAdministrator, true},
      {Folder(), kUserLevelGuest, true},  // not inside an account
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestMaySetUserNode(*c.node, c.level), c.may)
        << c.node->GetName().Str() << " " << c.level;
}

TEST_F(Users, ValuesOutOfRangeAreClamped) {
  TNodUser* u = NewUser("Bob");
  struct Case {
    int32_t index;
    int32_t written;
    int32_t stored;
  };
  // The pairs go past both ends of each range: Kind 0 to 4, SessionTL 0 to 30000, DiffType 0 to 2
  // and DiffCount 1 to 10.
  const Case cases[] = {
      {kUserPropKind, 9, 4},        {kUserPropKind, -3, 0},     {kUserPropSessionTL, 40000, 30000},
      {kUserPropSessionTL, -5, 0},  {kUserPropDiffType, 5, 2},  {kUserPropDiffType, -1, 0},
      {kUserPropDiffCount, 12, 10}, {kUserPropDiffCount, 0, 1},
  };
  for (const Case& c : cases) {
    // A clamped write still reports success, so a caller that needs the stored value has to read
    // it back.
    EXPECT_TRUE(u->SetChildLong(c.index, c.written));
    EXPECT_EQ(u->ChildLong(c.index), c.stored) << c.index << " " << c.written;
  }
  // Read only.
  EXPECT_FALSE(u->SetChildLong(kUserPropDiffID, 5));
  // Unlike a value out of range, a write to a read-only property returns false.
  EXPECT_FALSE(u->SetChildLong(kUserPropSessionCount, 5));
  EXPECT_FALSE(u->PropertyNode(kUserPropDiffID)->IsSettable());
}

TEST_F(Users, DiffCountMakesAndFreesTheArguments) {
  TNodUser* u = NewUser("Bob");
  // A new user already has argument 1 and no second one.
  EXPECT_NE(u->DiffArg(1), nullptr);
  EXPECT_EQ(u->DiffArg(2), nullptr);
  EXPECT_EQ(u->DiffArg(1)->Value(), "Diff.1 ?");
  EXPECT_EQ(u->DiffArg(1)->GetName().Str(), "DIFF01");
  // 12 is clamped to 10, so arguments up to DIFF10 are made. The name pads the number to two
  // digits, while the default text does not.
  u->SetChildLong(kUserPropDiffCount, 12);
  ASSERT_NE(u->DiffArg(10), nullptr);
  EXPECT_EQ(u->DiffArg(10)->GetName().Str(), "DIFF10");
  EXPECT_EQ(u->DiffArg(10)->Value(), "Diff.10 ?");
  EXPECT_EQ(u->DiffArg(10)->ClassID(), 178);
  // Goes down in two steps, so that argument 3 holds a text of its own when the count of 2 removes
  // it: content does not keep an argument alive.
  u->SetChildLong(kUserPropDiffCount, 4);
  u->DiffArg(3)->SetText("+33600000000");
  u->SetChildLong(kUserPropDiffCount, 2);
  EXPECT_NE(u->DiffArg(2), nullptr);
  EXPECT_EQ(u->DiffArg(3), nullptr);
  EXPECT_EQ(u->DiffArg(4), nullptr);
  // An argument's Error is its result state, read only.
  TNodPropUserDiffArg* arg = u->DiffArg(1);
  // A new argument reads 1, the same state a "no" result sets.
  EXPECT_EQ(arg->ChildSmall(3), 1);
  EXPECT_FALSE(arg->SetChildSmall(3, 0));
  EXPECT_NE(arg->PropertyNode(1), nullptr);  // Agent
  EXPECT_EQ(arg->PropertyNode(1)->GetName().Str(), "Agent");
  EXPECT_EQ(arg->PropertyNode(2)->GetName().Str(), "Param");
}

TEST_F(Users, PriorityRotationFollowsSendingResults) {
  TNodUser* u = NewUser("Ops");
  // Argument 2 gets no "on" below, so the rotation has a gap to step over.
  u->SetChildLong(kUserPropDiffCount, 3);
  // DiffType 2 selects the rotation by priority, where DiffID names the argument whose turn it is.
  u->SetChildLong(kUserPropDiffType, 2);
  u->DiffArg(1)->PropertyNode(1)->SetText("on");
  u->DiffArg(3)->PropertyNode(1)->SetText("on");
  EXPECT_EQ(u->DiffID(), 1);
  EXPECT_EQ(u->ActiveDiffArg(), u->DiffArg(1));
  // Waiting and "no" results leave the rotation where it is.
  u->DiffArg(1)->SetResult(2, "waiting");
  u->DiffArg(1)->SetResult(1, "no");
  EXPECT_EQ(u->DiffID(), 1);
  // A failure on the active argument moves on to the next usable one.
  u->DiffArg(1)->SetResult(7, "no answer");
  // The turn goes from 1 to 3, as argument 2 has no enabled agent.
  EXPECT_EQ(u->DiffID(), 3);
  EXPECT_EQ(u->ActiveDiffArg(), u->DiffArg(3));
  EXPECT_EQ(u->DiffArg(1)->ResultText(), "no answer");
  EXPECT_EQ(u->DiffArg(1)->ChildSmall(3), 7);
  // A failure on an inactive argument does not.
  u->DiffArg(1)->SetResult(9, "again");
  EXPECT_EQ(u->DiffID(), 3);
  // A success brings it back to the first usable argument.
  u->DiffArg(3)->SetResult(0, std::string(200, 'k'));
  // Argument 1 is chosen although its last result was failure 9, so an earlier failure does not
  // bar it when the rotation restarts.
  EXPECT_EQ(u->DiffID(), 1);
  // The result text is cut to 127 of the 200 characters.
  EXPECT_EQ(u->DiffArg(3)->ResultText().size(), 127u);
  // Changing an agent resets its argument.
  u->DiffArg(3)->PropertyNode(1)->SetText("off");
  // Back to state 1 with no text, as in a new argument, so a result obtained through the former
  // agent does not stick to the new one.
  EXPECT_EQ(u->DiffArg(3)->ResultState(), 1);
  EXPECT_EQ(u->DiffArg(3)->ResultText(), "");
  // Nothing usable: argument 1.
  u->DiffArg(1)->PropertyNode(1)->SetText("off");
  u->DiffArg(1)->SetResult(7, "x");
  EXPECT_EQ(u->DiffID(), 1);
}

TEST_F(Users, TheRotationWrapsAtTheFirstAbsentArgument) {
  TNodUser* u = NewUser("Ops");
  u->SetChildLong(kUserPropDiffCount, 2);
  u->SetChildLong(kUserPropDiffType, 2);
  u->DiffArg(1)->PropertyNode(1)->SetText("on");
  u->DiffArg(2)->PropertyNode(1)->SetText("on");
  u->DiffArg(1)->SetResult(7, "x");
  EXPECT_EQ(u->DiffID(), 2);
  // The search after 2 meets the absent argument 3 and goes on from 1, which is usable even though
  // it has just failed.
  u->DiffArg(2)->SetResult(7, "x");
  EXPECT_EQ(u->DiffID(), 1);
  // Lowering the count below DiffID restarts the rotation.
  u->DiffArg(1)->SetResult(7, "x");
  ASSERT_EQ(u->DiffID(), 2);
  // DiffID is 2 at this point, and a count of 1 frees that argument; the turn must not stay on a
  // number that no longer exists.
  u->SetChildLong(kUserPropDiffCount, 1);
  EXPECT_EQ(u->DiffID(), 1);
}

TEST_F(Users, ThePlanningOrAPathPicksTheActiveArgument) {
  TNodUser* u = NewUser("Ops");
  u->SetChildLong(kUserPropDiffCount, 3);
  TNod* planning = u->PropertyNode(kUserPropDiffPlanning);
  ASSERT_NE(planning, nullptr);
  EXPECT_EQ(planning->GetName().Str(), "DiffPlanning");
  // The DiffType is left as created, and the planning's value then names the argument: 2 gives
  // argument 2.
  planning->SetSmall(2);
  u->SelectDiffArg();
  EXPECT_EQ(u->ActiveDiffArg(), u->DiffArg(2));
  EXPECT_EQ(u->PlannedDiffText(), "Diff.2 ?");
  EXPECT_TRUE(u->DiffArg(2)->IsUsable(true));
  u->DiffArg(2)->SetResult(8, "bad number");
  // With true, the failed result 8 rules the argument out; with false, the result is not held
  // against it. The account's switch counts in both views, as the check after SetBoolean(false)
  // shows for false.
  EXPECT_FALSE(u->DiffArg(2)->IsUsable(true));
  EXPECT_TRUE(u->DiffArg(2)->IsUsable(false));
  u->SetBoolean(false);
  EXPECT_FALSE(u->DiffArg(2)->IsUsable(false));
  // 0 names no argument, so there is no active one and the planned text falls back to "...".
  planning->SetSmall(0);
  u->SelectDiffArg();
  EXPECT_EQ(u->ActiveDiffArg(), nullptr);
  EXPECT_EQ(u->PlannedDiffText(), "...");
  // DiffType 0 without a Path: nobody.
  u->SetChildLong(kUserPropDiffType, 0);
  u->SelectDiffArg();
  EXPECT_EQ(u->ActiveDiffArg(), nullptr);
}

TEST_F(Users, EventCursorsFollowTheJournal) {
  TNodUser* u = NewUser("Bob");
  // Both cursors of a new user start at the end of the journal, so events older than the account
  // are not pending for it.
  EXPECT_EQ(u->LastEventId(), 100);
  EXPECT_EQ(u->LastEventIdTx(), 100);
  // RaiseEventCursors only moves forward: 90 is below 100 and changes nothing, while 120 is taken.
  u->RaiseEventCursors(90);
  EXPECT_EQ(u->LastEventId(), 100);
  u->RaiseEventCursors(120);
  EXPECT_EQ(u->LastEventId(), 120);
  EXPECT_EQ(u->LastEventIdTx(), 120);
  // Disabled and enabled again: the events of the time off are skipped.
  journal.last_id = 150;
  u->SetBoolean(false);
  // Switching off leaves the cursors at 120 although the journal has reached 150. The jump to the
  // journal's end, by then 180, comes with switching on.
  EXPECT_EQ(u->LastEventId(), 120);
  journal.last_id = 180;
  u->SetBoolean(true);
  EXPECT_EQ(u->LastEventId(), 180);
  EXPECT_EQ(u->LastEventIdTx(), 180);
  // Nobody to send to and AckNoDiff: pending events count as handled.
  journal.last_id = 200;
  u->PropertyNode(kUserPropDiffPlanning)->SetSmall(0);
  u->SelectDiffArg();
  // Having no recipient is not enough to move the cursors: events 181 to 200 stay pending until
  // AckNoDiff is set and the selection runs again.
  EXPECT_EQ(u->LastEventId(), 180);
  u->SetChildBoolean(kUserPropAckNoDiff, true);
  u->SelectDiffArg();
  EXPECT_EQ(u->LastEventIdTx(), 200);
  // The folder moves every user (the journal was cleared).
  journal.last_id = 5;
  // In contrast to RaiseEventCursors this may go backwards, from 200 to 5; otherwise events
  // numbered after the clearing would lie behind the cursors.
  Folder()->SyncEventCursors();
  EXPECT_EQ(u->LastEventId(), 5);
  EXPECT_EQ(Admin()->LastEventIdTx(), 5);
  // An id given explicitly is used in place of the journal's last one.
  Folder()->SyncEventCursors(7);
  EXPECT_EQ(u->LastEventIdTx(), 7);
  EXPECT_EQ(Admin()->LastEventId(), 7);
}

TEST_F(Users, TheNextEventToSendIsAskedWithGroupDiffAndTheSendCursor) {
  TNodUser* u = NewUser("Bob");
  JrnlEvent event;
  {
    // Limited to this block, so the fake journal is installed again for the questions that follow.
    TServiceGuard<TUserJournal> no_journal(SetUserJournal, UserJournal, nullptr);
    EXPECT_FALSE(u->NextEventToSend(event, 0));  // no journal feed
  }
  u->SetChildText(kUserPropGroupDiff, "3-4;");
  u->RaiseEventCursors(130);
  // An assertion, because the checks below read the event and the recorded question, which mean
  // nothing after a failed call.
  ASSERT_TRUE(u->NextEventToSend(event, 600));
  EXPECT_EQ(event.id, 131);
  EXPECT_EQ(AttribSetText(journal.asked_groups, 1000, false), "3-4;");
  EXPECT_EQ(journal.asked_after, 130);
  EXPECT_EQ(journal.asked_age, 600);
}

TEST_F(Users, RightsAreTheFourGroupSets) {
  TNodUser* u = NewUser("Bob");
  u->SetChildText(kUserPropGroupView, "1-5;");
  u->SetChildText(kUserPropGroupCmd, "2;");
  u->SetChildText(kUserPropGroupJrnl, "7;");
  // The sets are reused on purpose further down: a getter must replace what its argument held
  // before.
  TAttribSet view, cmd, jrnl, diff;
  u->GetViewGroups(view);
  u->GetCmdGroups(cmd);
  u->GetJrnlGroups(jrnl);
  u->GetDiffGroups(diff);
  EXPECT_EQ(AttribSetText(view, 1000, false), "1-5;");
  EXPECT_EQ(AttribSetText(cmd, 1000, false), "2;");
  EXPECT_EQ(AttribSetText(jrnl, 1000, false), "7;");
  EXPECT_EQ(AttribSetText(diff, 1000, false), "0;");  // a new set
  // The folder is not a user, so it has no journal groups; jrnl held group 7 and has to come back
  // empty.
  TNodUser::GetJrnlGroupsOf(Folder(), jrnl);
  EXPECT_TRUE(AttribSetIsEmpty(jrnl));
  // With the property gone the rights are empty. The former "2;" must not survive in cmd, nor may
  // the set fall back to the "0;" of a new one.
  u->DeleteProperty(kUserPropGroupCmd, TNodPropAttribSetGroupe::StaticClass());
  u->GetCmdGroups(cmd);
  EXPECT_TRUE(AttribSetIsEmpty(cmd));
  EXPECT_TRUE(u->LevelAtLeast(kUserLevelUser));
  EXPECT_FALSE(u->LevelAtLeast(kUserLevelInstaller));
  EXPECT_EQ(UserLevelTextId(4), kTextLevelAdministrator);
  // A level above the highest is named like the highest.
  EXPECT_EQ(UserLevelTextId(9), kTextLevelAdministrator);
}

TEST_F(Users, ACopyGetsADistinctIdentityAndTheSourcePassword) {
  TNodUser* bob = NewUser("Bob");
  ASSERT_TRUE(bob->SetPassword("Bob-Pw"));
  auto* copy = NodCast<TNodUser>(bob->Duplicate("BobCopy"));
  ASSERT_NE(copy, nullptr);
  // The source's identity is taken, so the copy's is built from its node name with the source's
  // identity in brackets.
  EXPECT_EQ(copy->Identity(), "BobCopy (Bob)");
  EXPECT_EQ(copy->AccountKind(), kAccountOrdinary);
  // The same password opens both accounts, and the identity typed decides which user is returned.
  EXPECT_EQ(Folder()->Authenticate("bobcopy (bob)", "Bob-Pw"), copy);
  EXPECT_EQ(Folder()->Authenticate("bob", "Bob-Pw"), bob);
}

TEST_F(Users, CaptionsNamesAndPictures) {
  TNodUser* bob = NewUser("Bob");
  EXPECT_EQ(bob->GetCaption(), "Bob");
  EXPECT_EQ(bob->CaptionNode(), bob->PropertyNode(kUserPropIdentity));
  // A property's caption is its owner's caption, a dot and the property's name.
  EXPECT_EQ(bob->PropertyNode(kUserPropSessionCount)->GetCaption(), "Bob.SessionCount");
  bob->SetChildText(kUserPropIdentity, "");
  // Without an identity the caption falls back to the node's place in the tree, which shows that
  // the node's name is U0001 and not "Bob".
  EXPECT_EQ(bob->GetCaption(), ":User.U0001");
  EXPECT_EQ(bob->IconID(), kIconUser);
  bob->SetBoolean(false);
  EXPECT_EQ(bob->IconID(), kIconUserOff);
  EXPECT_EQ(bob->LabelID(), kTextAccountOrdinary);
  EXPECT_EQ(bob->ClassID(), 10);
  EXPECT_TRUE(bob->IsPublished());
  EXPECT_EQ(bob->StartURL(), "/");
  // Pins which name stands at which index, so that renumbering or renaming one of these properties
  // shows up here.
  const std::pair<int32_t, const char*> names[] = {
      {1, "UserData"},      {2, "Identity"},   {3, "PSW"},        {4, "Kind"},
      {10, "SessionCount"}, {14, "GroupView"}, {17, "GroupDiff"}, {21, "DiffCount"},
      {33, "DiffType"},     {35, "DiffID"},    {39, "TruncJrnl"},
  };
  for (const auto& [index, name] : names) {
    // Asserted because the next line dereferences the node.
    ASSERT_NE(bob->PropertyNode(index), nullptr) << index;
    EXPECT_EQ(bob->PropertyNode(index)->GetName().Str(), name);
  }
  EXPECT_EQ(bob->PropertyNode(kUserPropKind)->ClassID(), 185);
}

TEST_F(Users, UserDataHandsKeyRecordsToTheKeyDatabase) {
  TNodUser* bob = NewUser("Bob");
  TFakeUserKeyRecords keys;
  TServiceGuard<TUserKeyRecords> guard(SetUserKeyRecords, UserKeyRecords, &keys);
  // Two leading bytes and then a record of 84, 86 bytes in all. With a first byte of 2 nothing is
  // handed over; with 1 the key database gets the 84 bytes without the leading two.
  std::string data(2 + 84, 'k');
  data[0] = 2;
  data[1] = 0;
  TBuffer buffer;
  buffer.AppendStr(data);
  bob->SetChildBLOB(kUserPropUserData, &buffer);
  EXPECT_EQ(keys.record, "");
  data[0] = 1;
  buffer.SetStr(data);
  bob->SetChildBLOB(kUserPropUserData, &buffer);
  EXPECT_EQ(keys.record, std::string(84, 'k'));
  EXPECT_EQ(keys.user, bob);
}

TEST_F(Users, AnOlderTerminalCodeBecomesATerminalNodeOnTheFirstRun) {
  // A long variable serves as the terminal, since the fake stores the code in the node's value.
  TFakeUserTerminals terminals(TNodVarLong::StaticClass());
  TServiceGuard<TUserTerminals> guard(SetUserTerminals, UserTerminals, &terminals);
  TNodUser* bob = NewUser("Bob");
  // The conversion is scheduled work: it happens in the passes below, not when the code is
  // written.
  EXPECT_TRUE(bob->IsScheduled());
  bob->SetChildText(kUserPropCode, "4711");
  Pass();
  Pass();
  // The code's property is removed once the terminal has been given 4711, and the user then leaves
  // the schedule.
  EXPECT_EQ(bob->PropertyNode(kUserPropCode), nullptr);
  EXPECT_TRUE(bob->ChildBoolean(kUserPropVarava2Ena));
  TNod* terminal = bob->PropertyNode(kUserPropTerminal);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->GetName().Str(), "VARAVA2");
  EXPECT_EQ(terminals.given, 4711);
  EXPECT_EQ(terminal->State(), kNodRunning);
  EXPECT_FALSE(bob->IsScheduled());
  bob->SetChildBoolean(kUserPropVarava2Ena, false);
  // The terminal exists as long as its switch is on; turning that off removes the node.
  EXPECT_EQ(bob->PropertyNode(kUserPropTerminal), nullptr);
}

TEST_F(Users, SessionsCountAndOpenThroughTheSessionsFolder) {
  TNodUser* bob = NewUser("Bob");
  // No sessions folder is installed yet, and opening then answers null.
  EXPECT_EQ(bob->OpenSession(), nullptr);
  TFakeUserSessions sessions;
  TServiceGuard<TUserSessions> guard(SetUserSessions, UserSessions, &sessions);
  EXPECT_EQ(bob->OpenSession(), bob);
  bob->SessionStarted();
  bob->SessionStarted();
  EXPECT_FALSE(bob->HasActionLog());  // LogRecord off
  bob->SessionEnded();
  bob->SessionEnded();
  // One end more than there were starts: the count stays at 0 instead of going negative.
  bob->SessionEnded();
  EXPECT_EQ(bob->SessionCount(), 0);
  Folder()->DeleteChild(bob);
  // bob has been deleted by now, so it is compared as a pointer and not dereferenced.
  EXPECT_EQ(sessions.killed, std::vector<TNodUser*>{bob});
}

}  // namespace
}  // namespace users_test
