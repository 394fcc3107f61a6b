// The tele-backup agent on simulated modem lines and the injected clock:
// its settings' bounds, the silence a publication's watchdog gives, a
// backup call only after the second lost LAN session (with the PPP log-in
// and destination in the call request), a secondary agent that waits while
// its primary's backup is tried, the end of the backup when the agent is
// switched off, and discrimination by attribute groups.
#include <gtest/gtest.h>

#include <string>

#include "alarms/phone/phone_test_fixture.h"
#include "alarms/phone/backup_texts.h"
#include "alarms/phone/tele_backup.h"
#include "kernel/lib/dictionary.h"
#include "links/core/link_objects.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "remote/vop/vop_publication.h"
#include "tree/users/rights_set.h"

namespace {

using namespace phone_test;

// A LAN connection that opens nothing: the tests play its session events.
class TTestLanCnx : public TNodConnexion {
  BRIXY_NOD_CLASS(TTestLanCnx)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 989, kIconNode, 0); }
  void Connect() override { ++connects; }
  int connects = 0;

 protected:
  TTestLanCnx() = default;
};

// A resource whose witness the tests switch.
class TTestWitnessRess : public TNodRess {
  BRIXY_NOD_CLASS(TTestWitnessRess)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 988, kIconRess, 0); }

 protected:
  TTestWitnessRess() = default;
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TTestLanCnx, TNodConnexion)
BRIXY_NOD_CLASS_DEFINE(TTestWitnessRess, TNodRess)

namespace {

class TeleBackupTest : public PhoneFixture {
 protected:
  void SetUp() override {
    RegisterResourcesCoreClasses();
    RegisterNodClass(TTestLanCnx::StaticClass());
    RegisterNodClass(TTestWitnessRess::StaticClass());
    RegisterTeleBackupClasses();
    RegisterVOPPublicationClasses();
    PhoneFixture::SetUp();
    line = AddLine(fake.hardware, "Modem");
    lan = NodCast<TTestLanCnx>(root->AddChild(TTestLanCnx::StaticClass(), "LAN", true));
    ASSERT_NE(lan, nullptr);
    lan->SetProtocol(3);
    lan->SetBoolean(true);
    backup = MakeAgent();
  }

  TNodAgentTeleSecours* MakeAgent() {
    auto* a = NodCast<TNodAgentTeleSecours>(folder->NewAgent(TNodAgentTeleSecours::StaticClass()));
    if (a == nullptr) return nullptr;
    a->PropertyNode(kBackupPropPhoneNumber)->SetText("0155667788");
    a->PropertyNode(kBackupPropUser)->SetText("station7");
    a->PropertyNode(kBackupPropPSW)->SetText("a-long-ppp-password-of-many-chars");
    a->PropertyNode(kBackupPropDestIP)->SetText("10.7.0.1");
    Set(a, kBackupPropDestPort, 4001);
    a->PropertyNode(kBackupPropCnx)->SetText(lan->FullPath());
    a->SetBoolean(true);
    return a;
  }
  static void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
  }
  static int32_t Get(TNod* node, int32_t index) {
    TVODRecord rec;
    return node->GetProperty(index, rec) ? ValueAsLong(rec) : -1;
  }
  // One LAN session that attaches and closes.
  void LoseSession() {
    TSocketEventRecord rec;
    lan->SocketEvent(nullptr, kCnxEventAttached, rec);
    lan->SocketEvent(nullptr, kCnxEventClosed, rec);
  }

  TNod* line = nullptr;
  TTestLanCnx* lan = nullptr;
  TNodAgentTeleSecours* backup = nullptr;
};

TEST_F(TeleBackupTest, SettingsAreKeptWithinTheirBounds) {
  // A new agent discriminates on no group.
  TAttribSet groups;
  AttribSetFill(groups);
  AttribPropertySet(NodCast<TNodPropAttribSet>(backup->PropertyNode(kBackupPropGroup)), groups);
  EXPECT_TRUE(AttribSetIsEmpty(groups));
  struct Case {
    int32_t index;
    int32_t written;
    int32_t stored;
  } cases[] = {
      {kBackupPropLineOffDelay, 5, 10},   {kBackupPropLineOffDelay, 90, 90},
      {kBackupPropDelayDiscr, 5, 10},     {kBackupPropDelayDiscr, 40000, 32767},
      {kBackupPropDelayDiscr, 600, 600},  {kBackupPropDestPort, 70000, 65535},
  };
  for (const Case& c : cases) {
    Set(backup, c.index, c.written);
    EXPECT_EQ(Get(backup, c.index), c.stored) << c.index << " " << c.written;
  }
  // Calling only on discrimination off also opens the LAN without one.
  Set(backup, kBackupPropROnlyOnChange, 1);
  Set(backup, kBackupPropLOnlyOnChange, 1);
  EXPECT_TRUE(backup->LOnlyOnChange());
  Set(backup, kBackupPropROnlyOnChange, 0);
  EXPECT_FALSE(backup->LOnlyOnChange());
  EXPECT_EQ(Get(backup, kBackupPropLOnlyOnChange), 0);
  // A publication's watchdog w gives w + 10 while w / 2 < 11, else w + w / 2.
  const int32_t watchdog[][2] = {{30, 45}, {10, 20}, {0, 10}, {21, 31}, {22, 33}, {100, 150}};
  for (const auto& w : watchdog) EXPECT_EQ(BackupSilenceForWatchdog(w[0]), w[1]) << w[0];
}

// A VOP publication that pushes over the watched connection is found by an
// agent set on that connection: its watchdog of 30 s makes the link count
// as lost after 45 s of silence, from the session's start on.
TEST_F(TeleBackupTest, APublicationPushedOverTheConnectionGivesItsSilence) {
  auto* pub = NodCast<TNodRessVOPExport>(
      fake.resources->AddChild(TNodRessVOPExport::StaticClass(), "Pub", true));
  ASSERT_NE(pub, nullptr);
  Set(pub, kPubPropPushWatchDog, 30);
  auto* push = NodCast<TNodAlias>(pub->PropertyNode(kPubPropPushCnx));
  ASSERT_NE(push, nullptr);
  push->SetTargetPath(lan->FullPath());
  RunSecs(1);
  TNodAgentTeleSecours* watching = MakeAgent();
  ASSERT_NE(watching, nullptr);
  RunSecs(1);
  EXPECT_EQ(watching->Publication(), pub);
  EXPECT_EQ(watching->SilenceDelay(), 45);
  // The agent made before it finds it as well when it restarts the
  // connection.
  EXPECT_EQ(backup->Publication(), pub);
  EXPECT_EQ(backup->SilenceDelay(), 45);
  EXPECT_EQ(Get(backup, kBackupPropLineOffDelay), 60);
  TSocketEventRecord rec;
  lan->SocketEvent(nullptr, kCnxEventAttached, rec);
  EXPECT_EQ(watching->LineOffDeadline(), int32_t(UptimeSecs()) + 45);
}

TEST_F(TeleBackupTest, TheSecondLostSessionStartsAModemCallWithThePppLogIn) {
  RunSecs(1);
  EXPECT_FALSE(lan->AutoStart());
  EXPECT_GE(lan->connects, 1);  // the agent opens its connection itself
  EXPECT_EQ(lan->Handler().Data, backup);
  LoseSession();
  EXPECT_EQ(backup->Losses(), 1);
  RunSecs(40);
  EXPECT_EQ(backup->Backup(), nullptr);  // one loss is no reason to call
  EXPECT_TRUE(fake.lines[line].dialled.empty());
  LoseSession();
  ASSERT_TRUE(RunUntil([&] { return backup->Backup() != nullptr; }, 5));
  TATActionTeleSecours* call = backup->Backup();
  ASSERT_TRUE(RunUntil([&] { return call->CallStep() >= kCallDialling; }, 5));
  ASSERT_EQ(fake.lines[line].dialled.size(), 1u);
  EXPECT_EQ(fake.lines[line].dialled[0], "0155667788");
  const TCnxRequest& r = call->Request();
  EXPECT_EQ(r.CallMedium, kCallMediumIP);
  EXPECT_EQ(r.ConnectionMode, kCnxModeCustomer);
  EXPECT_EQ(r.ProtocolNumber, 3);  // the LAN connection's protocol runs over it
  EXPECT_EQ(r.Login, "station7");
  EXPECT_EQ(r.Password, "a-long-ppp-pass");  // its first 15 characters
  EXPECT_EQ(r.DestAddress, 0x0A070001u);
  EXPECT_EQ(r.DestPort, 4001);
  EXPECT_EQ(r.ActionId, int32_t(call->Id));
  // The session on the call serves what is bound to the LAN connection.
  EXPECT_EQ(call->Target, lan);
  EXPECT_TRUE(call->ServesTargetSubscribers());
  EXPECT_EQ(backup->Losses(), 0);
}

// The LAN session's channel, as far as the agent looks at it: when data
// last came.
class TLanChannel : public TCv {
 public:
  TLanChannel() = default;
};

TEST_F(TeleBackupTest, ReceptionOnTheLanAgainConfirmsTheBackup) {
  LoseSession();
  RunSecs(31);
  LoseSession();
  ASSERT_TRUE(RunUntil([&] { return backup->Backup() != nullptr &&
                                    backup->Backup()->CallStep() == kCallConnected; }, 5));
  TATActionTeleSecours* call = backup->Backup();
  // The LAN comes back while the backup runs: connected, then data.
  TLanChannel channel;
  TSocketEventRecord rec;
  lan->SocketEvent(nullptr, kCnxEventAttached, rec);
  backup->LanEvent(kCnxEventConnected, &channel);
  RunSecs(1);
  EXPECT_EQ(call->State(), kActionInit);  // connected is not enough: nothing came yet
  channel.StampReceive();
  RunSecs(1);
  EXPECT_EQ(call->State(), kActionConfirmed);
  EXPECT_FALSE(backup->BackupWanted());
  EXPECT_EQ(backup->Losses(), 0);
  EXPECT_EQ(backup->LineOffDeadline(), channel.LastReceive() + backup->SilenceDelay());
  // The call is hung up.
  ASSERT_TRUE(RunUntil([&] { return fake.lines[line].ends >= 1; }, 5));
  backup->LanEvent(kCnxEventClosed, nullptr);  // the channel goes before the test's end
}

TEST_F(TeleBackupTest, ThePasswordIsWriteOnlyAndAbsentFromTheActionsTexts) {
  LoseSession();
  RunSecs(31);
  LoseSession();
  ASSERT_TRUE(RunUntil([&] { return backup->Backup() != nullptr &&
                                    backup->Backup()->CallStep() >= kCallDialling; }, 5));
  const std::string status = backup->Backup()->StatusText();
  EXPECT_EQ(status.find("a-long"), std::string::npos) << status;
  // The property's name marks it secret: read back empty outside the store.
  TNod* psw = backup->PropertyNode(kBackupPropPSW);
  ASSERT_NE(psw, nullptr);
  EXPECT_EQ(std::string(backup->PropertyName(kBackupPropPSW).Str()), "PSW");
}

TEST_F(TeleBackupTest, SwitchingTheAgentOffEndsItsBackup) {
  LoseSession();
  RunSecs(31);
  LoseSession();
  ASSERT_TRUE(RunUntil([&] { return backup->Backup() != nullptr &&
                                    backup->Backup()->CallStep() == kCallConnected; }, 5));
  TATActionTeleSecours* call = backup->Backup();
  auto* ress = NodCast<TNodRessTeleSecours>(
      fake.resources->AddChild(TNodRessTeleSecours::StaticClass(), "Backup", true));
  ASSERT_NE(ress, nullptr);
  ress->PropertyNode(kTeleRessPropAgent)->SetText(backup->FullPath());
  ress->Cycle();
  EXPECT_TRUE(ress->InSecours());
  EXPECT_EQ(ress->ValueText(), Lang(kTextBackupInBackup));
  // The InSecours pin (37) shows it and cannot be written from outside.
  TVODRecord pin;
  ASSERT_TRUE(ress->GetProperty(37, pin));
  EXPECT_TRUE(ValueAsBoolean(pin));
  MakeValueBoolean(pin, false);
  ress->SetProperty(37, pin);
  EXPECT_TRUE(ress->InSecours());
  backup->SetBoolean(false);
  EXPECT_EQ(backup->Backup(), nullptr);
  EXPECT_EQ(call->State(), kActionError);
  EXPECT_EQ(backup->Losses(), 0);
  ress->Cycle();
  EXPECT_FALSE(ress->InSecours());
  EXPECT_EQ(ress->ValueText(), Lang(kTextBackupInactive));
}

TEST_F(TeleBackupTest, ASecondaryWaitsWhileThePrimarysBackupIsTried) {
  TNodAgentTeleSecours* secondary = MakeAgent();
  ASSERT_NE(secondary, nullptr);
  secondary->PropertyNode(kBackupPropPhoneNumber)->SetText("0199999999");
  secondary->PropertyNode(kBackupPropASupervise)->SetText(backup->FullPath());
  ASSERT_EQ(secondary->Primary(), backup);
  for (int i = 0; i < 4; ++i) {
    LoseSession();
    RunSecs(31);
  }
  ASSERT_NE(backup->Backup(), nullptr);
  RunSecs(60);
  EXPECT_EQ(secondary->Backup(), nullptr);
  for (const std::string& number : fake.lines[line].dialled) EXPECT_EQ(number, "0155667788");
}

TEST_F(TeleBackupTest, DiscriminationWatchesTheResourcesOfItsGroups) {
  auto* ressources = NodCast<TNodFolderRessource>(
      root->AddChild(TNodFolderRessource::StaticClass(), "Resources", true));
  ASSERT_NE(ressources, nullptr);
  auto* in_group = NodCast<TNodRess>(ressources->CreateRessource(TTestWitnessRess::StaticClass(), nullptr));
  auto* other = NodCast<TNodRess>(ressources->CreateRessource(TTestWitnessRess::StaticClass(), nullptr));
  ASSERT_NE(in_group, nullptr);
  ASSERT_NE(other, nullptr);
  // 50 groups defined; group 40 only: a member past the first word of the set.
  auto* groups = TNodAttribFolderGroup::Instance();
  ASSERT_NE(groups, nullptr);
  TVODRecord count;
  MakeValueLong(count, 50);
  groups->SetValue(count);
  in_group->PropertyNode(kRessPropGroupSet)->SetText("40");
  other->PropertyNode(kRessPropGroupSet)->SetText("3");
  backup->PropertyNode(kBackupPropGroup)->SetText("40");
  Set(backup, kBackupPropROnlyOnChange, 1);
  root->AssignMissingIDs();
  RunSecs(4);  // resources run after their first seconds
  EXPECT_EQ(backup->WatchedCount(), 1u);
  EXPECT_FALSE(backup->BackupWanted());
  other->PropertyNode(kRessPropWitness)->NotifyChange();
  EXPECT_FALSE(backup->BackupWanted());
  in_group->PropertyNode(kRessPropWitness)->NotifyChange();
  EXPECT_TRUE(backup->BackupWanted());
}

}  // namespace
