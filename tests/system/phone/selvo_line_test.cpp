// The Selvo dialogue on a serial line: the station's COM network opens one
// end of a socat pty pair, the Selvo peer of tests/peers the other, and
// the peer checks every frame's parity, length and check character on its
// own. Both roles: the peer polls the station (an alarm call's answering
// side), and the station polls the peer (a transmitter whose alarms go into
// the journal under the line's site).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/drivers/selvo_driver.h"
#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "links/core/tele_action.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "logic/scripted/scripted_peer_process.h"
#include "remote/core/vn_site.h"

namespace {

using scripted_test::TPeerProcess;

int LineCount(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The session's action is found by its id in this folder.
class TSelvoTestFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TSelvoTestFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  TATAction* FindAction(uint32_t id) override {
    return action != nullptr && id == action->Id ? action : nullptr;
  }
  TATAction* action = nullptr;

 protected:
  TSelvoTestFolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(TSelvoTestFolder, TNodTeleActionFolder)

class SelvoLineTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    tick_ms = 100;  // the loop's clock runs ten times as fast as the wall's
    alarm_test::RegisterAlarmTestClasses();
    RegisterLinksSerialClasses();
    RegisterSelvoProtocol();
    RegisterNodClass(TNodRessIESite::StaticClass());
    RegisterNodClass(TNodRessIESiteVN::StaticClass());
    SetJrnlLinks(&links);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TSelvoTestFolder>(
        root->AddChild(TSelvoTestFolder::StaticClass(), "Telegestion", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    ASSERT_NE(folder, nullptr);
    char tmpl[] = "/tmp/brixy-selvo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    hard_ = THard::Create<THard_Win>(dir_);
    RunUntil([] { return false; }, 1000);  // the journal's first run
  }
  void TearDown() override {
    LanFixture::TearDown();
    SetJrnlLinks(nullptr);
    hard_.reset();
    HostDeleteDirTree(dir_);
  }

  TNodUser* NewUser() {
    TNodUser* user = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    return user;
  }
  int32_t AddEvent(std::string_view status, uint8_t type) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.SourceLegend = "Pump 1";
    ev.EventType = type;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    return jrnl->LastId();
  }

  // The COM network on the station's end of the pair, its line with the
  // Selvo protocol. The line runs without parity: the driver gives and
  // checks it itself.
  bool OpenLine(TPtyPair& pty) {
    net = static_cast<TNodNetCom*>(root->AddChild(TNodNetCom::StaticClass(), "COM1", true));
    hard_->IniWriteString("COM", "COM11", pty.A());
    net->SetChildText(kComPropFormat, "COM11|9600|None|8|1");
    line = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    if (line == nullptr) return false;
    line->SetProtocol(kProtocolSelvoNumber);
    net->SetBoolean(true);
    line->SetBoolean(true);
    line->SetHandler({&SelvoLineTest::Handler, this});
    return RunUntil([&] { return net->Port() != nullptr; }, 20000);
  }
  // Starts a session in the connection mode, with the action's id when
  // given.
  void Start(uint8_t mode, int32_t action_id) {
    closed = false;
    TCnxRequest record = line->Record();
    record.ActionId = action_id;
    record.ConnectionMode = mode;
    line->StartWithRecord(1, record);
  }
  void Finish(TPeerProcess& peer) {
    ASSERT_TRUE(RunUntil([&] { return closed; }, 120000)) << peer.Output();
    line->SetStatus(0);
    net->SetBoolean(false);
    RunUntil([&] { return peer.Done(); }, 60000);
    log = peer.Output();
  }
  // The station answers: the session is opened first, then the peer that
  // polls it is started (what it sends before the session is there is
  // lost). The station's clock runs at the wall's pace here, as its 15 s
  // of patience must cover the peer's start.
  void Answer(TPtyPair& pty, const std::string& script, int32_t action_id) {
    tick_ms = 10;
    ASSERT_TRUE(OpenLine(pty));
    Start(kCnxModeMonoServer, action_id);
    ASSERT_TRUE(RunUntil([&] { return line->Session() != nullptr; }, 20000));
    RunUntil([] { return false; }, 200);
    TPeerProcess peer("selvo_peer.py", pty.B() + " poller " + script);
    // The station's clock holds still until the peer has its line open.
    for (int i = 0; i < 600 && peer.Port() == 0 && !peer.Done(); ++i) usleep(100000);
    Finish(peer);
  }
  // The station polls a transmitter peer, started first.
  void Poll(TPtyPair& pty, const std::string& script) {
    TPeerProcess peer("selvo_peer.py", pty.B() + " transmitter '" + script + "'");
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000)) << peer.Output();
    ASSERT_TRUE(OpenLine(pty));
    if (site != nullptr) site->SetConnexion(line);
    root->AssignMissingIDs();
    Start(kCnxModeCustomer, 0);
    Finish(peer);
  }
  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    auto* self = static_cast<SelvoLineTest*>(data);
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->reason = record.ResultCode;
    }
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TSelvoTestFolder* folder = nullptr;
  TNod* source = nullptr;
  TNodNetCom* net = nullptr;
  TNodConnexion* line = nullptr;
  TNodRessIESiteVN* site = nullptr;
  bool closed = false;
  TComResult reason = kComWait;
  std::string log;
  std::string dir_;
  THardPtr<THard_Win> hard_;
};

// An alarm call with two pending events: each "P" gets the next event
// once "R" moved the cursor, a "P" without "R" the same one again, and the
// empty frame after the last confirms the call.
TEST_F(SelvoLineTest, ThePollingPeerGetsEachEventUntilTheEmptyFrame) {
  TPtyPair pty;
  if (!pty.Start()) GTEST_SKIP() << "socat is not installed";
  TNodUser* bob = NewUser();
  const int32_t first = AddEvent("Overheat", kJrnlAppear);
  const int32_t second = AddEvent("Pulse seen", kJrnlPulse);
  bob->SetEventCursors(first - 1);
  TATAction call(nullptr, nullptr, bob);
  call.Id = 77;
  folder->action = &call;
  Answer(pty, "P,P,R,odd,bad,P,R,P", 77);
  // Every frame the station sent passed the peer's checks.
  EXPECT_EQ(LineCount(log, "V: ok\n"), 5) << log;
  EXPECT_EQ(LineCount(log, "V: "), 5) << log;
  const std::string one = "Q: id=" + IntToTextPadded(first % 10000, 4);
  const std::string two = "Q: id=" + IntToTextPadded(second % 10000, 4);
  EXPECT_EQ(LineCount(log, one + " "), 2) << log;  // asked twice before its "R"
  // The frame of unknown type was skipped; the bad poll got nothing; a "P"
  // without "R" gets the same event again.
  EXPECT_EQ(LineCount(log, two + " "), 2) << log;
  EXPECT_EQ(LineCount(log, "no reply\n"), 1) << log;
  EXPECT_EQ(LineCount(log, "type=A group=1 point=999 ??? status=Overheat label=Pump 1\n"), 2) << log;
  EXPECT_EQ(LineCount(log, "type=. group=1"), 2) << log;
  EXPECT_EQ(LineCount(log, "Q: empty\n"), 1) << log;
  EXPECT_EQ(LineCount(log, "ack\n"), 2) << log;
  EXPECT_EQ(bob->LastEventIdTx(), second);
  EXPECT_EQ(call.Mark(kMarkLog), kMarkDone);
  EXPECT_EQ(call.State(), kActionConfirmed);
  EXPECT_EQ(reason, kComTimeOut);  // the peer went quiet: 15 s and the session ends
  folder->action = nullptr;
}

// Without an action, and a line that does not let the SYSTEM user in, no
// event leaves: the empty frame, and an "R" gets no acknowledgement.
TEST_F(SelvoLineTest, NoRecipientNoEvent) {
  TPtyPair pty;
  if (!pty.Start()) GTEST_SKIP() << "socat is not installed";
  NewUser();
  AddEvent("Overheat", kJrnlAppear);
  Answer(pty, "P,R", 0);
  EXPECT_EQ(LineCount(log, "Q: empty\n"), 1) << log;
  EXPECT_EQ(LineCount(log, "silent\n"), 1) << log;
  EXPECT_EQ(LineCount(log, "ack\n"), 0) << log;
}

// The station polls a transmitter: its alarms go into the journal under
// the line's site-network site, on the site's point of that number or on
// the site itself, each acknowledged; the empty reply ends the dialogue.
TEST_F(SelvoLineTest, TheStationCollectsATransmittersAlarms) {
  TPtyPair pty;
  if (!pty.Start()) GTEST_SKIP() << "socat is not installed";
  site = NodCast<TNodRessIESiteVN>(root->AddChild(TNodRessIESiteVN::StaticClass(), "Site", true));
  ASSERT_NE(site, nullptr);
  site->SetIdentity("FARM-7");
  const int32_t before = jrnl->LastId();
  Poll(pty, "ack,alarm:+:012:Door open:Back door,alarm:.:003:Closed:Gate,empty");
  EXPECT_EQ(LineCount(log, "poll\n"), 4) << log;
  EXPECT_EQ(LineCount(log, "V: ok\n"), 6) << log;  // four polls, two alarm acknowledgements
  EXPECT_EQ(LineCount(log, "alarm-ack\n"), 2) << log;
  EXPECT_EQ(LineCount(log, "end-of-dialogue\n"), 1) << log;
  EXPECT_EQ(reason, kComEnd);
  ASSERT_EQ(jrnl->LastId(), before + 2);
  struct Want {
    uint8_t type;
    const char* status;
    const char* label;
  };
  const Want wants[] = {{kJrnlAppear, "Door open", "Back door"}, {kJrnlDisappear, "Closed", "Gate"}};
  for (int i = 0; i < 2; ++i) {
    JrnlEvent ev;
    ASSERT_TRUE(jrnl->GetEvent(ev, before + 1 + i));
    EXPECT_EQ(ev.EventType, wants[i].type);
    EXPECT_EQ(ev.StatusText.View(), wants[i].status);
    EXPECT_EQ(ev.SourceLegend.View(), wants[i].label);
    EXPECT_EQ(ev.OriginSite.View(), "FARM-7");
    EXPECT_EQ(ev.OriginDate, uint32_t(EncodeSecs(2025, 12, 24, 10, 30, 0)));
    EXPECT_NE(ev.SourceURL.View().find("Site?"), std::string_view::npos) << ev.SourceURL.View();
  }
}

// Without a site behind the line an alarm is not stored: the dialogue
// ends with the end sequence, and a transmitter that only answers ACK is
// left after the third poll (15).
TEST_F(SelvoLineTest, AlarmsWithoutASiteAndPollsWithoutAlarms) {
  struct Case {
    const char* script;
    int polls;
    int ends;
    TComResult result;
  };
  const Case cases[] = {
      {"alarm:A:001:On:Pump", 1, 1, kComEnd},
      {"ack", 3, 0, kComEndTenta},
      {"silent,silent,empty", 3, 1, kComEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TPtyPair pty;
    if (!pty.Start()) GTEST_SKIP() << "socat is not installed";
    const int32_t before = jrnl->LastId();
    Poll(pty, c.script);
    EXPECT_EQ(LineCount(log, "poll\n"), c.polls) << log;
    EXPECT_EQ(LineCount(log, "end-of-dialogue\n"), c.ends) << log;
    EXPECT_EQ(LineCount(log, "alarm-ack\n"), 0) << log;
    EXPECT_EQ(reason, c.result);
    EXPECT_EQ(jrnl->LastId(), before);
    TNod::Free(net);
    net = nullptr;
  }
}

}  // namespace
