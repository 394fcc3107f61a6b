// The mail alarm agent and its action on simulated time, with the SMTP
// session played by the test: the connection records the start the action
// asks for, the test takes the mail the action builds for that id and
// writes the outcome the session would. Covered: one mail per event with
// its line and journal files, the ten-second gathering window, the
// recipient and sender rules, a busy connection, the outcome of each mail
// status with the base's retries, and the subject rule of Gather.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/alarm_test_fixture.h"
#include "alarms/mail/mail_action.h"
#include "alarms/mail/mail_agent.h"
#include "alarms/mail/mail_texts.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "links/core/links_registry.h"
#include "tree/system/station_texts.h"

namespace {

using namespace alarm_test;

// A connection whose link the test plays: a start is recorded, nothing
// connects by itself.
class TPlayedConnexion : public TNodConnexion {
  BRIXY_NOD_CLASS(TPlayedConnexion)

 public:
  void Connect() override { ++starts; }
  void Supervise() override {}
  int starts = 0;

 protected:
  TPlayedConnexion() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPlayedConnexion, TNodConnexion)

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

class MailAgentTest : public AlarmFixture {
 protected:
  void SetUp() override {
    RegisterLinksCoreClasses();
    RegisterMailAgents();
    AlarmFixture::SetUp();
    StationTexts().SetIdentity("Pump Station");
    StationTexts().SetMail("station@site.test");
    cnx = NodCast<TPlayedConnexion>(root->AddChild(TPlayedConnexion::StaticClass(), "Smtp", true));
    ASSERT_NE(cnx, nullptr);
    cnx->SetBoolean(true);
    agent = NodCast<TNodAgentTeleAlarmMail>(folder->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
    ASSERT_NE(agent, nullptr);
    agent->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    agent->SetBoolean(true);
    SetLong(kAgentPropDelayTenta, 60);
    SetLong(kAgentPropMaxTenta, 3);
    bob = NewUser("Bob", agent);
    ASSERT_NE(bob, nullptr);
    Entry(bob)->PropertyNode(2)->SetText("bob@site.test");
  }
  void TearDown() override {
    AlarmFixture::TearDown();
    StationTexts().SetIdentity("");
    StationTexts().SetMail("");
  }
  void SetLong(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    agent->SetProperty(index, rec);
  }
  // No action left, Bob's entry cleared and active again (a failure moves a
  // priority rotation on to the next entry).
  void ClearActions() {
    folder->FreeActions(agent, nullptr);
    Entry(bob)->SetResult(0, {});
    bob->SelectDiffArg();
    RunMs(20);
  }
  void SetGather(bool on) {
    TVODRecord rec;
    MakeValueBoolean(rec, on);
    agent->SetProperty(kMailAgentPropGather, rec);
  }
  TATActionTeleAlarmMail* BobsAction() const {
    return dynamic_cast<TATActionTeleAlarmMail*>(ActionOf(agent, bob));
  }
  // The action the connection was started for.
  TATActionTeleAlarmMail* Started() const {
    return dynamic_cast<TATActionTeleAlarmMail*>(FindTeleAction(uint32_t(cnx->Record().ActionId)));
  }
  // What the session does with the mail of the action it was started for:
  // takes it, writes the outcome and closes the link.
  std::string Serve(uint8_t status, TComResult reason = kComOk, uint8_t phase = kMailFailNone) {
    TATActionTeleAlarmMail* action = Started();
    if (action == nullptr) return "no action";
    TMail* mail = action->BuildMail();
    if (mail == nullptr) return "no mail";
    std::string bytes(mail->View());
    mail->Status = status;
    if (phase != kMailFailNone) mail->SetFailPhase(phase);
    RunMs(20);  // the action sees the outcome while the session ends
    cnx->SetError(reason);
    cnx->SetStatus(0);
    return bytes;
  }
  // Passes until the connection was started for a mail again.
  bool RunUntilStarted(int starts, int32_t secs = 30) {
    return RunUntil([&] { return cnx->starts >= starts && cnx->Status() != 0; }, secs);
  }

  TPlayedConnexion* cnx = nullptr;
  TNodAgentTeleAlarmMail* agent = nullptr;
  TNodUser* bob = nullptr;
};

TEST_F(MailAgentTest, OneMailPerEventWithItsLineAndFilesThenTheCursorsMove) {
  const int32_t first = AddEvent("Level high");
  TBuffer photo;
  photo.AppendStr("snapshot bytes");
  ASSERT_TRUE(jrnl->AttachFile(first, "door.jpg", photo));
  const int32_t second = AddEvent("Level low");
  ASSERT_TRUE(RunUntilStarted(1, 1));
  TATActionTeleAlarmMail* action = Started();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action, BobsAction());
  EXPECT_EQ(action->State(), kActionInit);
  const std::string mail = Serve(kMailSent);
  // The default subject names the station; one event line by the default
  // body template; the event's file as a base64 part.
  EXPECT_TRUE(Has(mail, "To: bob@site.test\r\nFrom: station@site.test\r\n")) << mail;
  const std::string subject = "Subject: " + Lang(kTextMailNotificationFrom) + " \"" +
                              std::string(JrnlLinks().StationIdentity()) + "\"\r\n";
  EXPECT_TRUE(Has(mail, subject)) << mail;
  EXPECT_TRUE(Has(mail, "\tLevel high\t")) << mail;
  EXPECT_FALSE(Has(mail, "Level low")) << mail;
  EXPECT_TRUE(Has(mail, "filename=door.jpg")) << mail;
  EXPECT_TRUE(Has(mail, "c25hcHNob3QgYnl0ZXM=")) << mail;  // base64 of the file
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionConfirmed; }, 1));
  EXPECT_EQ(bob->LastEventIdTx(), first);
  EXPECT_EQ(action->Mark(kMarkLog), kMarkDone);
  // The second event: a mail of its own.
  ASSERT_TRUE(RunUntilStarted(2, 2));
  const std::string next = Serve(kMailSent);
  EXPECT_TRUE(Has(next, "Level low")) << next;
  EXPECT_FALSE(Has(next, "Level high")) << next;
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == second; }, 2));
}

TEST_F(MailAgentTest, GatherWaitsTenSecondsAndOneMailCarriesTheThreeEvents) {
  SetGather(true);
  const int32_t first = AddEvent("one");
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  const int32_t queued_at = UptimeSecs();
  RunSecs(4);
  AddEvent("two");
  RunSecs(4);
  const int32_t third = AddEvent("three");
  EXPECT_EQ(cnx->starts, 0);  // still inside the window
  ASSERT_TRUE(RunUntilStarted(1, 5));
  EXPECT_GE(UptimeSecs() - queued_at, kMailGatherSecs);
  const std::string mail = Serve(kMailSent);
  for (std::string_view status : {"\tone\t", "\ttwo\t", "\tthree\t"})
    EXPECT_TRUE(Has(mail, status)) << status << "\n" << mail;
  ASSERT_TRUE(RunUntil([&] { return BobsAction()->State() == kActionConfirmed; }, 1));
  EXPECT_EQ(BobsAction()->FirstEventId(), first);
  EXPECT_EQ(bob->LastEventIdTx(), third);
  RunSecs(12);
  EXPECT_EQ(cnx->starts, 1);  // nothing left to send
}

TEST_F(MailAgentTest, TheRecipientIsTheEntrysParamElseTheUsersAddressElseFailureEight) {
  struct Case {
    const char* param;
    const char* user_mail;
    const char* sender;
    const char* to;      // the mail's recipient; empty: no mail
    const char* detail;  // the entry's text on failure
  } cases[] = {
      {"ops@site.test", "bob@home.test", "station@site.test", "ops@site.test", ""},
      {"", "bob@home.test", "station@site.test", "bob@home.test", ""},
      {"", "", "station@site.test", "", "MAIL TO:\"???\""},
      {"ops@site.test", "", "", "", "MAIL FROM:\"???\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    ClearActions();
    StationTexts().SetMail(c.sender);
    Entry(bob)->PropertyNode(2)->SetText(c.param);
    bob->PropertyNode(kUserPropMail)->SetText(c.user_mail);
    AddEvent(std::string("alarm for ") + c.to + c.detail);
    ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
    TATActionTeleAlarmMail* action = BobsAction();
    if (c.to[0] != '\0') {
      ASSERT_NE(action->Mail(), nullptr);
      EXPECT_EQ(action->Mail()->Recipient(), c.to);
      EXPECT_EQ(action->State(), kActionWaitCall);
      bob->RaiseEventCursors(jrnl->LastId());
    } else {
      EXPECT_EQ(action->Mail(), nullptr);
      EXPECT_NE(action->State(), kActionInit);
      EXPECT_EQ(Entry(bob)->ResultState(), uint8_t(kComErrorParam));
      EXPECT_EQ(action->Detail(), c.detail);
      EXPECT_TRUE(Has(action->StatusText(), std::string(" (") + c.detail + ")"))
          << action->StatusText();
    }
  }
}

TEST_F(MailAgentTest, ABusyConnectionMakesTheActionWaitNotFail) {
  cnx->SetStatus(1);  // another mail on the line
  const int32_t id = AddEvent("alarm");
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  RunSecs(35);
  EXPECT_EQ(BobsAction()->State(), kActionWaitCall);
  EXPECT_EQ(BobsAction()->Attempts(), 0);
  const int starts = cnx->starts;
  cnx->SetStatus(0);
  ASSERT_TRUE(RunUntil([&] { return Started() == BobsAction(); }, 11));
  EXPECT_EQ(cnx->starts, starts + 1);
  Serve(kMailSent);
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 1));
}

TEST_F(MailAgentTest, EachOutcomeGivesItsResultAndTheBaseRetriesWithoutRepeatingEvents) {
  struct Case {
    uint8_t status;
    uint8_t phase;
    TComResult reason;
    uint8_t entry_status;  // the entry's code: 1 (pending) while a retry may mend it
    const char* detail;
  } cases[] = {
      {kMailTimeOut, kMailFailNone, kComTimeOut, 1, "TimeOut"},
      {kMailFull, kMailFailNone, kComFull, 1, "Full"},
      {kMailParameters, kMailFailRecipientRefused, kComErrorParam, uint8_t(kComErrorParam),
       "MAIL TO:\"bob@site.test\""},
      {kMailParameters, kMailFailNone, kComErrorParam, uint8_t(kComErrorParam), "Parameters"},
      // The session ended before the mail did: the connection's error.
      {kMailToSend, kMailFailNone, kComRefused, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ClearActions();
    const int32_t id = AddEvent(std::string("alarm ") + c.detail);
    const int starts = cnx->starts;
    ASSERT_TRUE(RunUntilStarted(starts + 1, 11));
    TATActionTeleAlarmMail* action = Started();
    ASSERT_NE(action, nullptr);
    const std::string first = Serve(c.status, c.reason, c.phase);
    ASSERT_TRUE(RunUntil([&] { return action->State() == kActionWaitRetry; }, 2))
        << int(action->State());
    EXPECT_EQ(action->Detail(), c.detail);
    EXPECT_EQ(action->Mark(kMarkLog), kMarkFailed);
    EXPECT_EQ(Entry(bob)->ResultState(), c.entry_status);
    // The next attempt after DelayTenta builds the mail again: its event
    // once, not twice.
    const int32_t failed_at = UptimeSecs();
    ASSERT_TRUE(RunUntilStarted(starts + 2, 80));
    EXPECT_GE(UptimeSecs() - failed_at, 60);
    const std::string again = Serve(kMailSent);
    const std::string line = std::string("\talarm ") + c.detail + "\t";
    EXPECT_NE(again.find(line), std::string::npos) << again;
    EXPECT_EQ(again.find(line), again.rfind(line)) << again;
    ASSERT_TRUE(RunUntil([&] { return action->State() == kActionConfirmed; }, 1));
    EXPECT_EQ(bob->LastEventIdTx(), id);
  }
}

TEST_F(MailAgentTest, TheLastFailedAttemptEndsWithFifteenAndTheEventStaysPending) {
  SetLong(kAgentPropMaxTenta, 2);
  AddEvent("alarm");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(RunUntilStarted(attempt, 80));
    Serve(kMailTimeOut, kComTimeOut);
  }
  TATActionTeleAlarmMail* action = BobsAction();
  ASSERT_TRUE(RunUntil([&] { return action->Result() == uint8_t(kComEndTenta); }, 5));
  EXPECT_EQ(action->State(), kActionError);
  EXPECT_EQ(Entry(bob)->ResultState(), uint8_t(kComEndTenta));
  EXPECT_EQ(bob->LastEventIdTx(), 0);
}

TEST_F(MailAgentTest, NoConnectionOrOneThatDoesNotStartFailsWithNine) {
  SetLong(kAgentPropMaxTenta, 1);  // the first failure is the last
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    ClearActions();
    if (disabled) {
      agent->ConnexionAlias()->SetTargetPath(cnx->FullPath());
      cnx->SetBoolean(false);  // a start leaves it idle
    } else {
      agent->ConnexionAlias()->SetTargetPath({});
    }
    AddEvent(disabled ? "alarm, disabled" : "alarm, no connection");
    ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
    ASSERT_TRUE(RunUntil([&] { return BobsAction()->State() == kActionError; }, 2));
    EXPECT_EQ(cnx->starts, 0);
    // 9 allows a retry, so the entry hears only of the end of the tries.
    ASSERT_TRUE(RunUntil([&] { return BobsAction()->Result() == uint8_t(kComEndTenta); }, 12));
    EXPECT_EQ(Entry(bob)->ResultState(), uint8_t(kComEndTenta));
    bob->RaiseEventCursors(jrnl->LastId());
  }
}

TEST_F(MailAgentTest, ASubjectNamingAnEventFieldTurnsGatherOffAndReadOnly) {
  SetGather(true);
  TNod* subject = agent->PropertyNode(kMailAgentPropHyperObject);
  TNod* gather = agent->PropertyNode(kMailAgentPropGather);
  EXPECT_EQ(agent->SubjectTemplate(), Lang(kTextMailNotificationFrom) + " \"^8\"");
  subject->SetText("Alarm ^4 at ^8");
  EXPECT_FALSE(agent->Gather());
  EXPECT_FALSE(gather->IsSettable());
  SetGather(true);
  EXPECT_FALSE(agent->Gather());
  subject->SetText("Alarms of ^8");
  EXPECT_TRUE(gather->IsSettable());
  EXPECT_FALSE(agent->Gather());  // writable again, still off
  SetGather(true);
  EXPECT_TRUE(agent->Gather());
  for (std::string_view s : {"^1", "x^2", "^3y", "^5"}) EXPECT_TRUE(MailSubjectNamesEventFields(s));
  for (std::string_view s : {"^6", "^8^R", "^", "1^"}) EXPECT_FALSE(MailSubjectNamesEventFields(s));
}

}  // namespace
