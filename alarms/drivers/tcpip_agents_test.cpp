// The TCP/IP and SIA alarm agents on the telegestion core's test tree
// (manual clock): which events they pass over or keep waiting, when link
// tests are queued and on which path, and what an SIA action hands its
// session.
#include "alarms/drivers/tcpip_agents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_fixture.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/tcpip_actions.h"
#include "links/core/net_ip.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/links.h"

namespace {

using alarm_test::AlarmFixture;

// Adds both agent classes to the base fixture's tree, so that the folder can create agents of
// either class. The helpers build an agent, give one of its paths a connection and set a
// recipient's Param.
class TcpipAgentTest : public AlarmFixture {
 protected:
  void SetUp() override {
    AlarmFixture::SetUp();
    RegisterTcpipAgents();
  }

  template <class A>
  A* NewAgentOf(bool enabled) {
    // The cast relies on the folder creating the class it was asked for; null is passed on for the
    // test to assert.
    auto* agent = static_cast<A*>(folder->NewAgent(A::StaticClass()));
    if (agent != nullptr) agent->SetBoolean(enabled);
    return agent;
  }
  // A TCP connection node for a path of the agent, enabled or not.
  TNodConnexionTCP* Connect(TNodATTCPIP* agent, uint8_t path, bool enabled) {
    // The counter keeps the names apart when one test connects several agents: Primary1,
    // Secondary2, then Primary3.
    const std::string name = (path == 0 ? "Primary" : "Secondary") + std::to_string(++made);
    auto* cnx = static_cast<TNodConnexionTCP*>(
        root->AddChild(TNodConnexionTCP::StaticClass(), name, false));
    if (cnx == nullptr) return nullptr;
    cnx->SetBoolean(enabled);
    // The alias takes the connection's path as text, so the node has to be in the tree first.
    agent->ConnexionAlias(path)->SetTargetPath(cnx->FullPath());
    RunMs(20);
    return cnx;
  }
  int made = 0;
  static void SetParam(TNodUser* user, std::string_view text) {
    // Property 2 of the recipient's entry is the Param text. The SIA action parses it in its
    // constructor, so it has to be set before the action is built.
    Entry(user)->PropertyNode(2)->SetText(text);
  }
};

// Two characters are kept; lengths of one, three and zero fall back to the default that the
// restore flag selects.
TEST(SiaSet, StoredCodesReadBackAndCodesOfOtherLengthsStoredAsUnknown) {
  EXPECT_EQ(SiaStoredCode("BA", false), "BA");
  EXPECT_EQ(SiaStoredCode("B", false), "UA");
  EXPECT_EQ(SiaStoredCode("BAX", true), "UR");
  EXPECT_EQ(SiaStoredCode("", true), "UR");
}

TEST_F(TcpipAgentTest, SetMembersKeepTheirCodesThroughTheStoredList) {
  auto* agent = NewAgentOf<TNodATTCPIPSIA>(false);
  ASSERT_NE(agent, nullptr);
  TNodSetSIA* set = agent->Set();
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(set->AddMember(source));
  TSiaCodes codes;
  ASSERT_TRUE(set->Codes(source, codes));
  EXPECT_EQ(codes, TSiaCodes{});  // UA, UR, zone 1, not selected
  // A stored line: path, BA, BR, 12.
  TVODRecord list;
  // One member line closed by a carriage return. After the path, the fields are read by position
  // as alarm code, restore code and zone.
  MakeValueString(list, source->FullPath() + "\tBA\tBR\t12\r");
  ASSERT_TRUE(set->SetProperty(kSetPropList, list));
  set->LoadList();
  ASSERT_TRUE(set->Codes(source, codes));
  EXPECT_EQ(codes.alarm, "BA");
  EXPECT_EQ(codes.restore, "BR");
  EXPECT_EQ(codes.zone, 12);
  // The selection is not part of the line, so it comes back as false whatever it was before.
  EXPECT_FALSE(codes.selected);
  TVODRecord back;
  ASSERT_TRUE(set->GetProperty(kSetPropList, back));
  // Writing gives back the very text that was read, closing carriage return included.
  EXPECT_EQ(ValueAsText(back), source->FullPath() + "\tBA\tBR\t12\r");
}

TEST(SiaAccounts, ParamGivesEachPathItsAccountAndPrefix) {
  struct Case {
    const char* param;
    const char* a0;
    const char* p0;
    const char* a1;
    const char* p1;
  };
  // The rows cover one pair for both paths, a pair for each, a missing prefix, an empty Param, and
  // a 19-digit account cut to 15 characters.
  const Case cases[] = {
      {"1234|12", "1234", "12", "1234", "12"},
      {"1234|12;5678|34", "1234", "12", "5678", "34"},
      {"1234", "1234", "", "1234", ""},
      {"", "", "", "", ""},
      {"1234567890123456789|1", "123456789012345", "1", "123456789012345", "1"},
  };
  for (const Case& c : cases) {
    const TSiaAccounts a = ParseSiaAccounts(c.param);
    EXPECT_EQ(a.account[0], c.a0) << c.param;
    EXPECT_EQ(a.prefix[0], c.p0) << c.param;
    EXPECT_EQ(a.account[1], c.a1) << c.param;
    EXPECT_EQ(a.prefix[1], c.p1) << c.param;
  }
}

TEST_F(TcpipAgentTest, SiaAgentWithAnEmptySetPassesOverEventsAndTestsTheLink) {
  auto* agent = NewAgentOf<TNodATTCPIPSIA>(true);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->Delays().DelayTenta, kSiaRetrySecs);
  TNodUser* bob = NewUser("Bob", agent);
  ASSERT_NE(bob, nullptr);
  const int32_t id = AddEvent("ON");
  // The set is empty, so the event's source is no member: the cursor reaches the event though no
  // action carried it.
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 1));
  // No usable connection: no link test either.
  RunSecs(61);
  // The default interval is 60 s, so after 61 s both paths are due; only the lack of a connection
  // keeps the count at 0.
  EXPECT_EQ(folder->ActionCount(agent), 0);
  // The test is already overdue, so enabling the primary is enough to have it queued within a
  // second.
  Connect(agent, 0, true);
  ASSERT_TRUE(RunUntil([&] { return folder->ActionCount(agent) == 1; }, 1));
  auto* a = dynamic_cast<TATActionTCPIPSIA*>(ActionOf(agent, bob));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Path(), 0);
}

TEST_F(TcpipAgentTest, LinkTestWaitsForTheIntervalAndTakesTheSecondaryWhenThePrimaryIsOff) {
  auto* agent = NewAgentOf<TNodATTCPIPSIA>(true);
  ASSERT_NE(agent, nullptr);
  // The primary is connected but disabled, so NoEvent passes it over although it is due as well.
  Connect(agent, 0, false);
  Connect(agent, 1, true);
  TVODRecord rec;
  MakeValueLong(rec, 5);  // clamped to 10
  ASSERT_TRUE(agent->SetProperty(kSiaAgentPropWDDelay, rec));
  EXPECT_EQ(agent->WDDelay(), kSiaWDDelayLeast);
  MakeValueLong(rec, 999999999);
  ASSERT_TRUE(agent->SetProperty(kSiaAgentPropWDDelay, rec));
  EXPECT_EQ(agent->WDDelay(), kSiaWDDelayMost);
  MakeValueLong(rec, 30);
  ASSERT_TRUE(agent->SetProperty(kSiaAgentPropWDDelay, rec));
  // Changing the delay to 30 has just rearmed both paths, so this reading is the start of the
  // interval.
  const int32_t armed = UptimeSecs();
  TNodUser* bob = NewUser("Bob", agent);
  ASSERT_NE(bob, nullptr);
  ASSERT_TRUE(RunUntil([&] { return folder->ActionCount(agent) == 1; }, 40));
  // The test is due once 30 s have passed and cannot come earlier; the extra second leaves room
  // for the agent's next run.
  EXPECT_GE(UptimeSecs() - armed, 30);
  EXPECT_LE(UptimeSecs() - armed, 31);
  auto* a = dynamic_cast<TATActionTCPIPSIA*>(ActionOf(agent, bob));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Path(), 1);
}

TEST_F(TcpipAgentTest, SiaActionHandsItsSessionTheMembersCodesOrUnknownOnes) {
  // The agent is disabled, and the test queues and drives the action itself in place of the
  // agent's runs.
  auto* agent = NewAgentOf<TNodATTCPIPSIA>(false);
  ASSERT_NE(agent, nullptr);
  TNodUser* bob = NewUser("Bob", agent);
  ASSERT_NE(bob, nullptr);
  // The action below is built for path 1, so it has to report the second pair, 5678 and 34.
  SetParam(bob, "1234|12;5678|34");
  struct Case {
    const char* name;
    bool member;
    uint8_t type;
    const char* code;
    uint16_t zone;
  };
  // A member's event takes the alarm or restore code by its type. An event from outside the set
  // gets UA or UR by the same rule, with the zone for unknown members.
  const Case cases[] = {
      {"member appears", true, kJrnlAppear, "BA", 12},
      {"member disappears", true, kJrnlDisappear, "BR", 12},
      {"not a member", false, kJrnlAppear, "UA", kSiaZoneUnknownMember},
      {"not a member, restore", false, kJrnlDisappear, "UR", kSiaZoneUnknownMember},
  };
  // Each case ends with one acknowledgement, so the numbers seen are 1, 2, 3 and 4, and path 1
  // stands at 5 after the loop.
  uint16_t sequence = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNodSetSIA* set = agent->Set();
    // Drops the member left by the case before, so that the rows without a member really start
    // with an empty set.
    set->Clear();
    if (c.member) {
      set->AddMember(source);
      TSiaCodes codes;
      codes.alarm = "BA";
      codes.restore = "BR";
      codes.zone = 12;
      set->SetCodes(source, codes);
    }
    JrnlEvent ev;
    ev.StatusText = "High level";
    ev.EventType = c.type;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    RunMs(20);
    const int32_t id = jrnl->LastId();
    RunSecs(1);  // the next event is no duplicate of this one
    auto owned = std::make_unique<TATActionTCPIPSIA>(agent, Entry(bob), bob, 1);
    // The queue takes ownership and hands back a plain pointer, which stays in use until
    // FreeAction at the end of the case.
    auto* a = static_cast<TATActionTCPIPSIA*>(QueueTeleAction(std::move(owned)));
    ASSERT_NE(a, nullptr);
    // SiaFetch hands out an event only in the state Start puts the action in; without this call
    // the message would remain a link test.
    a->Start();
    EXPECT_EQ(a->Account(), "5678");
    EXPECT_EQ(a->Prefix(), "34");
    TSiaMessage m;
    a->SiaFetch(m);
    EXPECT_FALSE(m.link_test);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(m.status, "High level");
    EXPECT_EQ(m.sequence, sequence++);  // the secondary path's
    EXPECT_EQ(a->Mark(kMarkLog), kMarkInProgress);
    // The acknowledgement moves the cursors and the path's sequence only.
    a->SiaAcknowledged();
    // The cursor reaches exactly the event that SiaFetch handed out, which shows that its id was
    // remembered between the two calls.
    EXPECT_EQ(bob->LastEventIdTx(), id);
    EXPECT_EQ(a->Mark(kMarkLog), kMarkDone);
    folder->FreeAction(a);
  }
  // Path 0 was not used, so its number is still the first one: the two paths count separately.
  EXPECT_EQ(agent->SequenceOf(0), 1);
  EXPECT_EQ(agent->SequenceOf(1), 5);
}

TEST_F(TcpipAgentTest, TcpipAgentLetsAnEventAgeSixtySeconds) {
  auto* agent = NewAgentOf<TNodATTCPIP>(true);
  ASSERT_NE(agent, nullptr);
  Connect(agent, 0, true);
  TNodUser* bob = NewUser("Bob", agent);
  ASSERT_NE(bob, nullptr);
  AddEvent("ON");
  // At 30 s the event is below the 60 s limit. The further 40 s allowed below reach past it, to
  // about 70 s.
  RunSecs(30);
  EXPECT_EQ(folder->ActionCount(agent), 0);
  ASSERT_TRUE(RunUntil([&] { return folder->ActionCount(agent) == 1; }, 40));
  EXPECT_NE(dynamic_cast<TATActionTCPIP*>(ActionOf(agent, bob)), nullptr);
}

// Without a network behind them the connections do not start: each
// attempt fails, and the retry takes the other
// path; a disabled primary sends the first attempt to the secondary.
TEST_F(TcpipAgentTest, ActionsAlternatePathsAndSkipADisabledPrimary) {
  // Each round has its own agent, connections and user, so the second does not inherit paths or
  // actions from the first.
  for (bool primary_on : {true, false}) {
    SCOPED_TRACE(primary_on ? "both enabled" : "primary disabled");
    auto* agent = NewAgentOf<TNodATTCPIP>(false);
    ASSERT_NE(agent, nullptr);
    Connect(agent, 0, primary_on);
    Connect(agent, 1, true);
    TNodUser* bob = NewUser(primary_on ? "Bob" : "Eve", agent);
    ASSERT_NE(bob, nullptr);
    auto owned = std::make_unique<TATActionTCPIP>(agent, Entry(bob), bob, 0);
    auto* a = static_cast<TATActionTCPIP*>(QueueTeleAction(std::move(owned)));
    ASSERT_NE(a, nullptr);
    // The first attempt keeps path 0 when the primary is enabled, as a connection that does not
    // start is no reason to switch within the attempt. With the primary disabled, Connect moves to
    // path 1 before it starts anything.
    a->Execute();
    EXPECT_EQ(a->Path(), primary_on ? 0 : 1);
    EXPECT_EQ(a->State(), kActionError);
    // Shown as 13 while attempts remain (the actions' retry rule).
    EXPECT_EQ(a->Result(), uint8_t(kComTimeOut));
    a->Execute();  // the failure prepares the retry
    ASSERT_EQ(a->State(), kActionWaitRetry);
    // The retry swaps the path first. From 0 it goes to 1; from 1 it goes to 0, finds the primary
    // disabled and returns to 1, so both rounds end on the same path.
    a->Execute();
    EXPECT_EQ(a->Path(), 1);  // the other path, or the only usable one
    folder->FreeAction(a);
  }
}

}  // namespace
