// The PC and receiver call agents through the station's modem network: the
// scripted Hayes modem (tests/peers/hayes_modem.py) on one socat pty pair,
// its data leg bridged after CONNECT to a second pair, where the Selvo peer
// of tests/peers plays the alarm PC that polls the station. The agents call
// with the Selvo protocol: a busy number is passed over for the next number
// that is set, the PC polls the event and acknowledges it, and the empty
// reply confirms the call; a call lost in the middle of the dialogue fails
// with "No Connexion" and is retried on the next number, where the event
// goes out again. Every dial string reaches the simulator's log.
//
// The tree runs on the manual clock, 25 ms a pass after 5 ms of real time
// (five times the wall's pace: the peer's own waits are real seconds).
#include <string>
#include <vector>

#include "alarms/drivers/selvo_driver.h"
#include "alarms/phone/pc_agent.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "logic/scripted/scripted_peer_process.h"
#include "tests/system/phone/modem_line_fixture.h"

namespace {

using scripted_test::TPeerProcess;

using phone_test::Count;

class PCAgentModemTest : public phone_test::ModemLineFixture {
 protected:
  PCAgentModemTest() : ModemLineFixture(25, 5000, 12000) {}
  void SetUp() override {
    BuildTree([] {
      RegisterSelvoProtocol();
      RegisterPhoneAgents();
    });
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    user = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    ASSERT_NE(user, nullptr);
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    root->AssignMissingIDs();
    Run([] { return false; }, 50);
  }
  void StopPeers() override { pc_line.Stop(); }

  // The agent of the class, on, calling with the Selvo protocol.
  TNodATARTCPC* AddAgent(const TNodClass& cls, const std::vector<std::string>& numbers) {
    auto* agent = static_cast<TNodATARTCPC*>(folder->NewAgent(cls));
    if (agent == nullptr) return nullptr;
    for (size_t i = 0; i < numbers.size(); ++i) {
      agent->PropertyNode(kPhoneAgentPropPhoneNumber + int32_t(i))->SetText(numbers[i]);
    }
    SetLong(*agent, kPCAgentPropProtocol, kProtocolSelvoNumber);
    SetLong(*agent, kAgentPropMaxTenta, 3);
    SetLong(*agent, kAgentPropDelayTenta, 10);
    agent->SetBoolean(true);
    return agent;
  }
  // The PSTN modem network on the simulator's line, its data leg bridged
  // to the PC's line, once the modem is idle.
  void StartModem(std::vector<std::string> extra) {
    extra.insert(extra.begin(), {"--bridge", pc_line.A()});
    ModemLineFixture::StartModem(std::move(extra), 4000);
  }
  // An appearance for Bob, and the agent's call for it.
  TATActionTeleAlarmRTCPC* Alarm(TNodATARTCPC& agent) {
    JrnlEvent ev;
    ev.StatusText = "Overheat";
    ev.SourceLegend = "Pump 1";
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    Pass(100);
    JrnlEvent stored;
    EXPECT_TRUE(jrnl->GetEvent(stored, jrnl->LastId()));
    event_id = stored.EventID;
    user->SetEventCursors(event_id - 1);
    agent.CreateAction(*user, *user->DiffArg(1), stored);
    return dynamic_cast<TATActionTeleAlarmRTCPC*>(folder->FindAction(&agent, user));
  }
  bool Dialled(const std::string& number) { return modem.LogHas("DIAL:" + number + "\n"); }
  // The call is up and the Selvo session answers on it: what the PC sends
  // before that would be lost.
  bool Answered(TATActionTeleAlarmRTCPC& call) {
    const bool up = Run([&] {
      return call.CallStep() == kCallConnected && net->CnxAT() != nullptr &&
             net->CnxAT()->Session() != nullptr;
    });
    Run([] { return false; }, 8);
    return up;
  }
  // The station holds still (its clock stopped) until the PC has its line
  // open: a Python start on a loaded machine takes seconds, five times as
  // many on the station's clock, more than its wait for the first poll.
  static void AwaitLineOpen(const TPeerProcess& peer) {
    for (int i = 0; i < 600 && peer.Port() == 0 && !peer.Done(); ++i) usleep(100000);
  }
  // The PC polls the station over the call's data leg until the script
  // ends; its output once it has stopped.
  std::string Poll(const std::string& script) {
    TPeerProcess peer("selvo_peer.py", pc_line.B() + " poller " + script);
    AwaitLineOpen(peer);
    EXPECT_TRUE(Run([&] { return peer.Done(); })) << peer.Output();
    return peer.Output();
  }
  std::string EventReply() const {
    return "Q: id=" + IntToTextPadded(event_id % 10000, 4) + " date=";
  }

  TPtyPair pc_line;
  TNod* source = nullptr;
  TNodUser* user = nullptr;
  int32_t event_id = 0;
};

// PhoneNumber is busy and the first backup number empty: the second
// attempt dials the second backup number, where the PC takes the event.
TEST_F(PCAgentModemTest, ABusyNumberIsPassedAndThePCPollsTheEvent) {
  if (!pc_line.Start()) GTEST_SKIP() << "no pseudo-terminal pair: " << pc_line.Failure();
  StartModem({"--busy", "0111"});
  TNodATARTCPC* pc = AddAgent(TNodATARTCPC::StaticClass(), {"0111", "", "0222"});
  ASSERT_NE(pc, nullptr);
  TATActionTeleAlarmRTCPC* call = Alarm(*pc);
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(Answered(*call)) << call->StatusText() << "\n" << modem.Log();
  EXPECT_TRUE(Dialled("0222")) << modem.Log();
  EXPECT_EQ(call->NumberIndex(), 2);
  const std::string pc_log = Poll("P,R,P");
  ASSERT_TRUE(Run([&] { return call->State() == kActionConfirmed; }))
      << call->StatusText() << "\n" << pc_log << "\n" << modem.Log();
  const std::string log = modem.Log();
  EXPECT_EQ(Count(log, "DIAL:"), 2) << log;
  EXPECT_LT(log.find("DIAL:0111\n"), log.find("DIAL:0222\n")) << log;
  // The event, its acknowledgement, then the empty reply; every frame the
  // station sent passed the PC's checks of parity, length and check.
  EXPECT_EQ(Count(pc_log, EventReply()), 1) << pc_log;
  EXPECT_EQ(Count(pc_log, "status=Overheat label=Pump 1\n"), 1) << pc_log;
  EXPECT_EQ(Count(pc_log, "ack\n"), 1) << pc_log;
  EXPECT_EQ(Count(pc_log, "Q: empty\n"), 1) << pc_log;
  EXPECT_EQ(Count(pc_log, "V: ok\n"), 2) << pc_log;
  EXPECT_EQ(call->Mark(kMarkLog), kMarkDone);
  EXPECT_EQ(call->Attempts(), 1);  // one failed attempt
  EXPECT_EQ(user->LastEventIdTx(), event_id);
  // The line is hung up and free for the next call.
  ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 4000)) << modem.Log();
}

// The receiver's call is lost right after the PC's first poll, the event
// on its way: with the event in progress the call fails with "No
// Connexion" (9), which is retried: the retry dials the first backup
// number, and the event goes out again there.
TEST_F(PCAgentModemTest, ACallLostInTheDialogueIsRetriedOnTheNextNumber) {
  if (!pc_line.Start()) GTEST_SKIP() << "no pseudo-terminal pair: " << pc_line.Failure();
  StartModem({});
  TNodATARTCPC* receiver = AddAgent(TNodATARTCLorvane::StaticClass(), {"0333", "0444"});
  ASSERT_NE(receiver, nullptr);
  TATActionTeleAlarmRTCPC* call = Alarm(*receiver);
  ASSERT_NE(call, nullptr);
  EXPECT_NE(dynamic_cast<TATActionTeleAlarmRTCLorvane*>(call), nullptr);
  // The simulator passes the PC's first poll (5 bytes) and drops the line:
  // the event the station sends in reply is lost with it.
  modem.Control("dropafter", "5");
  ASSERT_TRUE(Answered(*call)) << call->StatusText() << "\n" << modem.Log();
  EXPECT_TRUE(Dialled("0333")) << modem.Log();
  {
    TPeerProcess first("selvo_peer.py", pc_line.B() + " poller P");
    AwaitLineOpen(first);
    ASSERT_TRUE(Run([&] { return call->State() == kActionWaitRetry; }))
        << call->StatusText() << "\n" << first.Output() << "\n" << modem.Log();
    // The station holds still while the PC gives up its wait.
    while (!first.Done()) usleep(100000);
    EXPECT_EQ(Count(first.Output(), "silent\n"), 1) << first.Output();
  }
  EXPECT_TRUE(modem.LogHas("EVENT:DROP")) << modem.Log();
  EXPECT_EQ(call->Attempts(), 1);
  EXPECT_EQ(user->LastEventIdTx(), event_id - 1);  // not acknowledged: still pending
  ASSERT_TRUE(Answered(*call)) << call->StatusText() << "\n" << modem.Log();
  EXPECT_TRUE(Dialled("0444")) << modem.Log();
  const std::string second = Poll("P,R,P");
  ASSERT_TRUE(Run([&] { return call->State() == kActionConfirmed; }))
      << call->StatusText() << "\n" << second << "\n" << modem.Log();
  EXPECT_EQ(Count(second, EventReply()), 1) << second;
  EXPECT_EQ(Count(second, "Q: empty\n"), 1) << second;
  const std::string log = modem.Log();
  EXPECT_EQ(Count(log, "DIAL:"), 2) << log;
  EXPECT_LT(log.find("DIAL:0333\n"), log.find("DIAL:0444\n")) << log;
  EXPECT_EQ(call->Attempts(), 1);
  EXPECT_EQ(user->LastEventIdTx(), event_id);
}

}  // namespace
