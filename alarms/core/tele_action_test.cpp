// Queued actions and the one queue: the retry rule and the shown result,
// the progress marks, the ids, the cursor that visits one action per pass,
// and the lifetime of an action whose recipient, entry or agent goes away
// in each state (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alarms/core/alarm_test_fixture.h"

namespace {

using namespace alarm_test;

class TeleActionTest : public AlarmFixture {
 protected:
  void SetUp() override {
    AlarmFixture::SetUp();
    agent = NewAgent(false);  // no dispatch: the tests queue by hand
    user = NewUser("Bob", agent);
  }
  // A queued delivery of event 1 to Bob through the agent.
  TTestDelivery* Queue(TNodUser* to = nullptr) {
    if (to == nullptr) to = user;
    return Delivery(QueueTeleAction(std::make_unique<TTestDelivery>(agent, Entry(to), to, 1)));
  }
  void SetMaxTenta(int32_t n) {
    TVODRecord rec;
    MakeValueLong(rec, n);
    agent->SetProperty(kAgentPropMaxTenta, rec);
  }

  TTestAlarmAgent* agent = nullptr;
  TNodUser* user = nullptr;
};

TEST_F(TeleActionTest, ANewActionTakesTheNextIdReportsCodeOneAndWaitsForItsCall) {
  TTestDelivery* a = Queue();
  TTestDelivery* b = Queue();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Id, 1u);  // ids start at 1 on each run
  EXPECT_EQ(b->Id, 2u);
  EXPECT_EQ(a->State(), kActionWaitCall);
  EXPECT_EQ(a->Result(), uint8_t(kComWait));
  EXPECT_EQ(Entry(user)->ResultState(), 1);
  EXPECT_EQ(a->Expiry(), UptimeSecs() + kActionFirstLifeSecs);
  EXPECT_EQ(folder->FindActionById(2), b);
  EXPECT_EQ(folder->FindActionById(0), nullptr);
  EXPECT_EQ(FindTeleAction(1), a);
  EXPECT_EQ(folder->FindAction(nullptr, nullptr), nullptr);
  EXPECT_EQ(folder->FindAction(agent, nullptr, 1u << kActionWaitCall), a);
  EXPECT_EQ(folder->FindAction(agent, nullptr, 1u << kActionError), nullptr);
}

// The retry rule, attempt by attempt, with MaxTenta 3.
TEST_F(TeleActionTest, FailureShowsThirteenWhileAttemptsRemainAndReportsOnlyWhatNoRetryMends) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t shown;         // result after Fail
    uint8_t entry_status;  // 1: untouched since creation
    uint8_t after_retry;   // state after Retry
    uint16_t attempts;
  };
  const Case cases[] = {
      {"no connection, retryable", uint8_t(kComNoConnexion), 13, 1, kActionWaitRetry, 1},
      // A refused address is reported, yet still shown as 13 and retried:
      // the rule makes no difference between the codes while attempts
      // remain.
      {"refused address", uint8_t(kComErrorParam), 13, 8, kActionWaitRetry, 1},
      {"no modem waits uncounted", uint8_t(kComNoModem), 21, 1, kActionWaitCall, 0},
      {"code past the shared type", 40, 13, 40, kActionWaitRetry, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry(user)->SetResult(1, {});
    TTestDelivery* a = Queue();
    a->Start();
    a->Fail(c.code, "why");
    EXPECT_EQ(a->State(), kActionError);
    EXPECT_EQ(a->Result(), c.shown);
    EXPECT_EQ(Entry(user)->ResultState(), c.entry_status);
    if (c.entry_status != 1) EXPECT_EQ(Entry(user)->ResultText(), "why");
    EXPECT_EQ(a->InhibitedUntil(), UptimeSecs() + a->Delays().DelayDisabled);
    EXPECT_EQ(a->Expiry(), UptimeSecs() + a->Delays().DelayError);
    a->Retry();
    EXPECT_EQ(a->State(), c.after_retry);
    EXPECT_EQ(a->Attempts(), c.attempts);
    folder->FreeAction(a);
  }
}

TEST_F(TeleActionTest, MaxTentaCountsEveryAttemptAndTheLastFailureEndsWithFifteen) {
  for (int32_t max : {1, 3}) {
    SCOPED_TRACE(max);
    SetMaxTenta(max);
    TTestDelivery* a = Queue();
    int tries = 0;
    bool again = true;
    while (again) {
      ++tries;
      a->Start();
      a->Fail(kComBusy, {});
      ASSERT_EQ(a->Result(), uint8_t(kComTimeOut));
      again = a->Retry();
      if (again) {
        EXPECT_EQ(a->NextRun(), UptimeSecs() + a->Delays().DelayTenta);
        EXPECT_EQ(a->Expiry(), UptimeSecs() + a->Delays().DelayTenta + kActionRetryLifeSecs);
        EXPECT_EQ(a->Result(), uint8_t(kComWait));
      }
    }
    EXPECT_EQ(tries, max);
    EXPECT_EQ(a->State(), kActionError);
    EXPECT_EQ(a->Result(), uint8_t(kComEndTenta));
    EXPECT_EQ(Entry(user)->ResultState(), uint8_t(kComEndTenta));
    folder->FreeAction(a);
  }
}

TEST_F(TeleActionTest, ConfirmationReportsSuccessAndKeepsTheActionForDelayOk) {
  TTestDelivery* a = Queue();
  a->Start();
  a->Transmitted();
  EXPECT_EQ(a->State(), kActionTransmitted);
  EXPECT_EQ(Entry(user)->ResultState(), 0);
  a->Confirmed();
  EXPECT_EQ(a->State(), kActionConfirmed);
  EXPECT_EQ(a->Result(), 0);
  EXPECT_EQ(a->Expiry(), UptimeSecs() + a->Delays().DelayOk);
  EXPECT_EQ(a->InhibitedUntil(), 0);
}

TEST_F(TeleActionTest, MarksTextSummarisesLogHistoricalAndStatus) {
  TTestDelivery* a = Queue();
  EXPECT_EQ(a->MarksText(), "");
  a->SetMark(kMarkLog, kMarkDone);
  a->SetMark(kMarkStatus, kMarkAsked);
  a->SetMark(7, kMarkFailed);  // the subclasses' own marks are not shown
  EXPECT_EQ(a->MarksText(), " (Log!,Status?)");
  a->SetMark(kMarkHistorical, kMarkFailed);
  a->SetMark(kMarkLog, kMarkInProgress);
  EXPECT_EQ(a->MarksText(), " (Log...,#Historical#,Status?)");
  a->SetMark(kActionMarkCount, kMarkDone);  // out of range: ignored
  EXPECT_EQ(a->Mark(kActionMarkCount), 0);
}

TEST_F(TeleActionTest, StatusTextNamesTheStateAndTheShownResult) {
  TTestDelivery* a = Queue();
  a->Start();
  EXPECT_EQ(a->StatusText(), "Etat:Initialisation");
  a->Fail(kComNoConnexion, {});
  EXPECT_EQ(a->StatusText(), "Etat:Erreur de notification,  Trop tard !");
  ASSERT_TRUE(a->Retry());
  EXPECT_EQ(a->Result(), uint8_t(kComWait));
  EXPECT_EQ(a->StatusText(), "Etat:Attente avant nouvel essai");
}

// ---- The queue -------------------------------------------------------------

TEST_F(TeleActionTest, OnePassLooksAtOneActionAndTheCursorWrapsAfterTheLast) {
  std::vector<TTestDelivery*> queued;
  for (int i = 0; i < 3; ++i) queued.push_back(Queue());
  agent->SetBoolean(true);
  agent->outcomes.assign(10, 0);
  // Pass by pass: nil -> 1 -> 2 -> 3 -> nil: each runs once every N + 1
  // passes.
  folder->RunQueueStep();
  EXPECT_EQ(folder->Cursor(), queued[0]);
  for (int pass = 0; pass < 4; ++pass) folder->RunQueueStep();
  EXPECT_EQ(folder->Cursor(), queued[0]);
  for (TTestDelivery* a : queued) EXPECT_EQ(a->steps, 1);
}

TEST_F(TeleActionTest, FreeingTheActionUnderTheCursorMovesItToTheSuccessor) {
  TTestDelivery* a = Queue();
  TTestDelivery* b = Queue();
  folder->RunQueueStep();
  ASSERT_EQ(folder->Cursor(), a);
  folder->FreeAction(a);
  EXPECT_EQ(folder->Cursor(), b);
  folder->FreeAction(b);
  EXPECT_EQ(folder->Cursor(), nullptr);
  EXPECT_EQ(folder->ActionCount(), 0);
  EXPECT_EQ(FindTeleAction(1), nullptr);
}

TEST_F(TeleActionTest, AnExpiredActionIsFreedOnItsNextVisitWhateverItsState) {
  TTestDelivery* a = Queue();
  a->KeepFor(5);
  RunSecs(6);
  EXPECT_EQ(folder->ActionCount(), 0);
  // A disabled agent's actions are not executed, but still expire.
  agent->SetBoolean(false);
  TTestDelivery* b = Queue();
  RunSecs(2);
  EXPECT_EQ(b->steps, 0);
  RunSecs(kActionFirstLifeSecs);
  EXPECT_EQ(folder->ActionCount(), 0);
}

TEST_F(TeleActionTest, AbortFailsPendingActionsWithSeventeenAndResetFreesThem) {
  TTestDelivery* a = Queue();
  TTestDelivery* b = Queue();
  agent->PropertyNode(kAgentPropAbort)->SetBoolean(true);
  EXPECT_EQ(a->State(), kActionError);
  EXPECT_EQ(b->Result(), uint8_t(kComTimeOut));  // shown as any failure with attempts left
  EXPECT_EQ(Entry(user)->ResultState(), uint8_t(kComAbort));
  EXPECT_EQ(folder->ActionCount(agent), 2);  // they stay until they expire
  agent->PropertyNode(kAgentPropReset)->SetBoolean(true);
  EXPECT_EQ(folder->ActionCount(agent), 0);
  // Only the rising edge acts.
  Queue();
  agent->PropertyNode(kAgentPropReset)->SetBoolean(true);
  EXPECT_EQ(folder->ActionCount(agent), 1);
}

// The recipient, its entry or the agent goes while the action is in each
// state; the action is freed at its next visit and nothing touches freed
// memory (AddressSanitizer).
TEST_F(TeleActionTest, DeletionsInEveryStateFreeTheActionAtItsNextVisit) {
  enum What { kUser, kEntry, kAgent };
  const uint8_t states[] = {kActionWaitCall,    kActionWaitRetry, kActionInit,
                            kActionTransmitted, kActionConfirmed, kActionError};
  for (What what : {kUser, kEntry, kAgent}) {
    for (uint8_t state : states) {
      SCOPED_TRACE(testing::Message() << "what " << what << " state " << int(state));
      TTestAlarmAgent* own_agent = NewAgent(true);
      TNodUser* bob = NewUser("Victim", own_agent);
      auto* a =
          Delivery(QueueTeleAction(std::make_unique<TTestDelivery>(own_agent, Entry(bob), bob, 1)));
      ASSERT_NE(a, nullptr);
      const uint32_t id = a->Id;
      switch (state) {
        case kActionWaitRetry:
          a->Start();
          a->Fail(kComBusy, {});
          a->Retry();
          break;
        case kActionInit:
          a->Start();
          break;  // the delivery is under way
        case kActionTransmitted:
          a->Start();
          a->Transmitted();
          break;
        case kActionConfirmed:
          a->Start();
          a->Transmitted();
          a->Confirmed();
          break;
        case kActionError:
          a->Start();
          a->Fail(kComRefused, {});
          break;
        default:
          break;
      }
      ASSERT_EQ(a->State(), state);
      if (what == kUser) TNod::Free(bob);
      if (what == kEntry)
        bob->DeleteProperty(kUserPropDiffFirst, TNodPropUserDiffArg::StaticClass());
      if (what == kAgent) TNod::Free(own_agent);
      if (what != kEntry) {
        EXPECT_TRUE(a->Orphaned());
      } else {
        EXPECT_EQ(a->Entry(), nullptr);
      }
      // A session that still carries the id finds nothing once it is freed.
      RunMs(10 * (folder->ActionCount() + 2));
      if (what != kEntry) {
        EXPECT_EQ(FindTeleAction(id), nullptr);
      } else {
        a->Fail(kComBusy, {});  // reports to no entry
        folder->FreeAction(a);
        TNod::Free(bob);
        TNod::Free(own_agent);
      }
      if (what == kAgent) TNod::Free(bob);
      if (what == kUser) TNod::Free(own_agent);
    }
  }
  EXPECT_EQ(folder->ActionCount(), 0);
}

TEST_F(TeleActionTest, AnActionThatFreesItselfInItsStepGoesWhenTheStepReturns) {
  class TSelfFreeing : public TATAction {
   public:
    using TATAction::TATAction;
    void Execute() override {
      TeleActionFolder()->FreeAction(this);
      ++steps_after;  // still alive here
    }
    int steps_after = 0;
  };
  agent->SetBoolean(true);
  auto* a = static_cast<TSelfFreeing*>(
      QueueTeleAction(std::make_unique<TSelfFreeing>(agent, Entry(user), user)));
  ASSERT_NE(a, nullptr);
  folder->RunQueueStep();
  folder->RunQueueStep();
  EXPECT_EQ(folder->ActionCount(), 0);
  EXPECT_EQ(Entry(user)->ResultState(), uint8_t(kComAbort));  // freed while pending
}

TEST_F(TeleActionTest, ReleasingTheFolderFreesItsQueueAndForgetsTheFolder) {
  Queue();
  Queue();
  TNod::Free(folder);  // its agents with it
  folder = nullptr;
  agent = nullptr;
  EXPECT_EQ(TeleActionFolder(), nullptr);
  EXPECT_EQ(FindTeleAction(1), nullptr);
  EXPECT_EQ(Entry(user)->ResultState(), uint8_t(kComAbort));  // freed while pending
  EXPECT_EQ(QueueTeleAction(std::make_unique<TTestDelivery>(nullptr, Entry(user), user, 1)),
            nullptr);
}

}  // namespace
