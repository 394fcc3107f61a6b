// Remote reading through the station's modem network against the scripted
// Hayes modem (tests/peers/hayes_modem.py): a site whose number is busy.
// The modem answers BUSY, and the calling data connection keeps waiting on
// its line; the call's attempt ends after its dialling limit, and the site
// shows the failed call. (The call that reaches a second station is the
// two-process test's, remote_reading_modem_system_test.cpp.)
//
// The tree runs on the manual clock, 25 ms a pass after 5 ms of real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/phone/remote_reading.h"
#include "links/core/links_test_support.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tree/values/links.h"

namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RemoteReadingModemTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    check_buffers = false;
    alarm_test::RegisterAlarmTestClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    RegisterResourcesCoreClasses();
    RegisterNodClass(TNodRessIESite::StaticClass());
    RegisterNodClass(TNodRessIESiteVN::StaticClass());
    RegisterRemoteReadingAgent();
    SetJrnlLinks(&links);
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    root->AddChild(TNodFolderUser::StaticClass(), "User", true);
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true);
    ress = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    hardware = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    ASSERT_NE(ress, nullptr);
    ASSERT_NE(folder, nullptr);
    agent = static_cast<TNodAgentTeleReleve*>(folder->NewAgent(TNodAgentTeleReleve::StaticClass()));
    ASSERT_NE(agent, nullptr);
    SetLong(*agent, kRelevePropProtocol, 2);
    SetLong(*agent, kAgentPropMaxTenta, 1);
    SetLong(*agent, kAgentPropDelayTenta, 10);
    agent->SetBoolean(true);
    root->AssignMissingIDs();
    Run([] { return false; }, 50);
  }
  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Pass();
    }
    root.reset();
    modem.Stop();
    SetJrnlLinks(nullptr);
    LinkFixture::TearDown();
  }

  void StartModem(std::vector<std::string> extra) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(extra))) << modem.Failure();
    net = static_cast<TNodNetU*>(hardware->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetBoolean(true);
    ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 4000)) << modem.Log();
  }
  bool Run(const std::function<bool()>& done, int passes = 12000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(5000);
      Pass(25);
    }
    return done();
  }
  static void SetLong(TNod& node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node.SetProperty(index, rec);
  }
  static int32_t Long(TNod& node, int32_t index) {
    TVODRecord rec;
    return node.GetProperty(index, rec) ? ValueAsLong(rec) : -1;
  }
  // A site of the agent at the number, on.
  TNodRessIESiteTele* AddSite(const std::string& name, const std::string& number) {
    auto* site = NodCast<TNodRessIESiteVN>(ress->AddChild(TNodRessIESiteVN::StaticClass(), name, true));
    if (site == nullptr) return nullptr;
    site->SetIdentity("STATION-B");
    site->PropertyNode(kTeleSitePropPhoneNumber)->SetText(number);
    auto* alias = NodCast<TNodAlias>(site->PropertyNode(kTeleSitePropAgent));
    if (alias == nullptr) return nullptr;
    alias->SetTargetPath(agent->FullPath());
    site->SetBoolean(true);
    root->AssignMissingIDs();
    return site;
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TModemSim modem;
  TNodFolderRessource* ress = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* hardware = nullptr;
  TNodAgentTeleReleve* agent = nullptr;
  TNodNetU* net = nullptr;
};

TEST_F(RemoteReadingModemTest, ABusyNumberEndsTheCallFailedAfterTheDiallingLimit) {
  StartModem({"--busy", "0478111111"});
  TNodRessIESiteTele* site = AddSite("Busy", "0478111111");
  ASSERT_NE(site, nullptr);
  site->RequestCall();
  TATActionTeleAlarmData* call = nullptr;
  ASSERT_TRUE(Run([&] {
    call = dynamic_cast<TATActionTeleAlarmData*>(folder->FindAction(agent, site));
    return call != nullptr && call->CallStep() == kCallDialling;
  })) << modem.Log();
  const int32_t dialled_at = UptimeSecs();
  ASSERT_TRUE(Run([&] { return call->State() == kActionError; }))
      << call->StatusText() << "\n" << modem.Log();
  EXPECT_GE(UptimeSecs() - dialled_at, kDialLimitSecs - 1);
  EXPECT_LE(UptimeSecs() - dialled_at, kDialLimitSecs + 2);
  EXPECT_TRUE(call->TriesExhausted());
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478111111\n"), 1) << modem.Log();
  // The site shows the failed call.
  EXPECT_EQ(Long(*site, kTeleSitePropAgentStatusId), kActionError);
}

}  // namespace
