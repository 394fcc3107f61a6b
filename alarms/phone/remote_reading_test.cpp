// Remote reading by dial-up on simulated lines: a site that asks to be
// called gets one call, the marks the agent asks for, the outcome from the
// driver's marks, the site's report, and the protocol that is stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alarms/core/tele_folder.h"
#include "alarms/phone/phone_test_fixture.h"
#include "alarms/phone/remote_reading.h"
#include "kernel/lib/vod_record.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/tele_site.h"
#include "tree/values/links.h"

namespace {

class TReleveSite : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TReleveSite)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, 0, 0); }
  void Action(int action) override {
    if (action == kActCreate) {
      SetProtocolSet((uint64_t(1) << kTeleProtocolVidUZ) | (uint64_t(1) << kTeleProtocolVidUZPlus));
      SetKindSet(0x7FFF);
    }
    TNodRessIESiteTele::Action(action);
  }

 protected:
  TReleveSite() = default;
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TReleveSite, TNodRessIESiteTele)

namespace {

using phone_test::TFakeLines;
using phone_test::TTestModemLine;

class RemoteReadingTest : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    IEFixture::SetUp();
    RegisterNodClass(TTestModemLine::StaticClass());
    RegisterRemoteReadingAgent();
    SetModemLines(&fake);
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    ASSERT_NE(tele, nullptr);
    fake.hardware = root->AddChild(TNodFolder::StaticClass(), "Lines", true);
    line = fake.hardware->AddChild(TTestModemLine::StaticClass(), "ModemA", true);
    fake.lines[line];
    site = NodCast<TReleveSite>(folder->CreateRessource(TReleveSite::StaticClass(), nullptr));
    ASSERT_NE(site, nullptr);
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    agent = static_cast<TNodAgentTeleReleve*>(tele->NewAgent(TNodAgentTeleReleve::StaticClass()));
    ASSERT_NE(agent, nullptr);
    SetAgent(kRelevePropProtocol, 2);
    agent->SetBoolean(true);
    agent->ApplyAction(kActStart);
    site->PropertyNode(kTeleSitePropPhoneNumber)->SetText("0478000000");
    auto* alias = NodCast<TNodAlias>(site->PropertyNode(kTeleSitePropAgent));
    ASSERT_NE(alias, nullptr);
    alias->SetTargetPath(agent->FullPath());
    TVODRecord on;
    MakeValueBoolean(on, true);
    site->SetValue(on);
    Seconds(1);
  }
  void TearDown() override {
    SetModemLines(nullptr);
    IEFixture::TearDown();
  }
  void SetAgent(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    agent->SetProperty(index, rec);
  }
  int32_t AgentLong(int32_t index) {
    TVODRecord rec;
    EXPECT_TRUE(agent->GetProperty(index, rec));
    return ValueAsLong(rec);
  }
  TATActionTeleReleve* Call() {
    return dynamic_cast<TATActionTeleReleve*>(tele->FindAction(agent, site));
  }
  template <class F>
  bool Until(F done, int secs) {
    for (int i = 0; i < secs * 100; ++i) {
      if (done()) return true;
      Pass(10);
    }
    return done();
  }

  TFakeLines fake;
  TNodFolderTelegestion* tele = nullptr;
  TNodAgentTeleReleve* agent = nullptr;
  TReleveSite* site = nullptr;
  TNod* line = nullptr;
};

TEST_F(RemoteReadingTest, ASiteAskingToBeCalledIsCollectedAndShowsTheReport) {
  EXPECT_EQ(Call(), nullptr);  // no request: no call
  site->RequestCall();
  ASSERT_TRUE(Until([&] { return Call() != nullptr; }, 2));
  TATActionTeleReleve* call = Call();
  // The marks the agent asks for (VidUZ: no VOP mark).
  EXPECT_EQ(call->Mark(kMarkLog), kMarkAsked);
  EXPECT_EQ(call->Mark(kMarkHistorical), kMarkAsked);
  EXPECT_EQ(call->Mark(kMarkStatus), kMarkAsked);
  EXPECT_EQ(call->Mark(kMarkBuild), kMarkAsked);
  EXPECT_EQ(call->Mark(kMarkVOP), kMarkNone);
  EXPECT_EQ(site->RunningAction(), call);
  ASSERT_TRUE(Until([&] { return call->CallStep() == kCallConnected; }, 5));
  ASSERT_EQ(fake.lines[line].dialled.size(), 1u);
  EXPECT_EQ(fake.lines[line].dialled[0], "0478000000");
  EXPECT_EQ(call->Request().ProtocolNumber, 2);
  EXPECT_EQ(call->Request().Identity, site->SiteCaption());
  EXPECT_EQ(call->Request().ActionId, int32_t(call->Id));
  // A second request while the call runs is served by it: no second call.
  site->RequestCall();
  Seconds(2);
  EXPECT_EQ(tele->ActionCount(agent), 1);
  EXPECT_EQ(call->State(), kActionInit);  // collection still running
  // The driver collects everything.
  for (int mark : {kMarkLog, int(kMarkHistorical), int(kMarkStatus), int(kMarkBuild)})
    call->SetMark(mark, kMarkDone);
  ASSERT_TRUE(Until([&] { return call->State() == kActionConfirmed; }, 5));
  EXPECT_NE(site->AgentStatus().find("Log!"), std::string::npos) << site->AgentStatus();
  EXPECT_NE(site->AgentStatus().find("Status!"), std::string::npos) << site->AgentStatus();
  EXPECT_EQ(site->AgentStatusId(), kActionConfirmed);
  Seconds(1);
  EXPECT_EQ(fake.lines[line].ends, 1);  // hung up
}

TEST_F(RemoteReadingTest, ALineDroppedWhileTheLogIsReadFailsTheCall) {
  SetAgent(kAgentPropMaxTenta, 1);
  site->RequestCall();
  ASSERT_TRUE(Until([&] { return Call() != nullptr; }, 2));
  TATActionTeleReleve* call = Call();
  ASSERT_TRUE(Until([&] { return call->CallStep() == kCallConnected; }, 5));
  call->SetMark(kMarkLog, kMarkInProgress);
  fake.lines[line].connected = false;
  ASSERT_TRUE(Until([&] { return call->State() == kActionError; }, 5));
  EXPECT_EQ(call->Result(), uint8_t(kComEndTenta));
  EXPECT_NE(site->AgentStatus().find("Log..."), std::string::npos) << site->AgentStatus();
  EXPECT_EQ(site->AgentStatusId(), kActionError);
}

TEST_F(RemoteReadingTest, OnlyVidUZVOPAndVidUZPlusAreStoredAsProtocol) {
  const struct {
    int32_t written;
    int32_t stored;
  } cases[] = {{5, 0}, {29, 29}, {3, 3}, {2, 2}, {14, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    SetAgent(kRelevePropProtocol, c.written);
    EXPECT_EQ(AgentLong(kRelevePropProtocol), c.stored);
  }
  SetAgent(kRelevePropNbModemDispo, 3);
  EXPECT_EQ(AgentLong(kRelevePropNbModemDispo), 3);
  // VOP asks its own mark too.
  SetAgent(kRelevePropProtocol, 3);
  TATAction* call = agent->NewCall(*site);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Mark(kMarkVOP), kMarkAsked);
}

TEST_F(RemoteReadingTest, CallAllQueuesOneCallPerSiteThatCanBeCalled) {
  agent->PropertyNode(kRelevePropCall)->SetBoolean(true);  // rising: every site
  EXPECT_EQ(tele->ActionCount(agent), 1);
  agent->CallAll();  // a pending call is not queued twice
  EXPECT_EQ(tele->ActionCount(agent), 1);
  EXPECT_NE(Call(), nullptr);
  site->PropertyNode(kTeleSitePropPhoneNumber)->SetText("");
  tele->FreeActions(agent, nullptr);
  agent->CallAll();
  EXPECT_EQ(tele->ActionCount(agent), 0);  // no number: cannot be called
}

// The build kind is asked of every call, but only a site whose Build is on
// has a configuration to read: with Build off the call ends once the other
// kinds are collected; with Build on it waits for the build too.
TEST_F(RemoteReadingTest, TheBuildKindWaitsOnlyForASiteThatBuilds) {
  for (const bool build : {false, true}) {
    SCOPED_TRACE(build);
    site->SetChildLong(kIESitePropBuild, build ? 1 : 0);
    site->RequestCall();
    ASSERT_TRUE(Until([&] { return Call() != nullptr && Call()->CallStep() == kCallConnected; }, 5));
    TATActionTeleReleve* call = Call();
    for (int mark : {kMarkLog, int(kMarkHistorical), int(kMarkStatus)}) call->SetMark(mark, kMarkDone);
    Seconds(2);
    if (build) {
      EXPECT_EQ(call->State(), kActionInit);  // the build is still to come
      EXPECT_EQ(call->Mark(kMarkBuild), kMarkAsked);
      call->SetMark(kMarkBuild, kMarkDone);
    }
    ASSERT_TRUE(Until([&] { return call->State() == kActionConfirmed; }, 5));
    EXPECT_EQ(call->Mark(kMarkBuild), kMarkDone);
    Seconds(1);
    tele->FreeActions(agent, nullptr);
    Seconds(1);
  }
}

}  // namespace
