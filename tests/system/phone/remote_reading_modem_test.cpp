// Remote reading through the station's modem network against the scripted
// Hayes modem (tests/peers/hayes_modem.py): a call to a busy or unanswered
// number, or one dropped in the middle, ends as the modem says, and the
// next call on the same modem dials at once. The far end is silent here
// (the call that reaches a second station is the two-process test's,
// remote_reading_modem_system_test.cpp).
//
// The tree runs on the manual clock, 25 ms a pass after 5 ms of real time.
#include <string>
#include <vector>

#include "alarms/phone/remote_reading.h"
#include "links/serial/hayes.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tests/system/phone/modem_line_fixture.h"
#include "tree/values/links.h"

namespace {

using phone_test::Count;

class RemoteReadingModemTest : public phone_test::ModemLineFixture {
 protected:
  RemoteReadingModemTest() : ModemLineFixture(25, 5000, 12000) {}
  void SetUp() override {
    BuildTree([this] {
      RegisterResourcesCoreClasses();
      RegisterNodClass(TNodRessIESite::StaticClass());
      RegisterNodClass(TNodRessIESiteVN::StaticClass());
      RegisterRemoteReadingAgent();
      RegisterVidUZProtocols();
      ress = NodCast<TNodFolderRessource>(
          root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    });
    ASSERT_NE(ress, nullptr);
    agent = static_cast<TNodAgentTeleReleve*>(folder->NewAgent(TNodAgentTeleReleve::StaticClass()));
    ASSERT_NE(agent, nullptr);
    SetLong(*agent, kRelevePropProtocol, 2);
    SetLong(*agent, kAgentPropMaxTenta, 1);
    SetLong(*agent, kAgentPropDelayTenta, 10);
    agent->SetBoolean(true);
    root->AssignMissingIDs();
    Run([] { return false; }, 50);
  }
  void StartModem(std::vector<std::string> extra) { ModemLineFixture::StartModem(std::move(extra), 4000); }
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

  TNodFolderRessource* ress = nullptr;
  TNodAgentTeleReleve* agent = nullptr;
  // The site's action, once it exists.
  TATActionTeleAlarmData* CallOf(TNodRessIESiteTele* site) {
    return dynamic_cast<TATActionTeleAlarmData*>(folder->FindAction(agent, site));
  }
  // Asks the site's call and runs until it has ended failed; the station
  // time it took.
  int32_t CallFails(TNodRessIESiteTele* site) {
    site->RequestCall();
    const int32_t asked_at = UptimeSecs();
    const bool ended = Run([&] {
      TATActionTeleAlarmData* call = CallOf(site);
      return call != nullptr && call->State() == kActionError;
    });
    EXPECT_TRUE(ended) << (CallOf(site) ? CallOf(site)->StatusText() : "no action") << "\n"
                       << modem.Log();
    return ended ? UptimeSecs() - asked_at : -1;
  }
  // Asks the site's call and runs until the modem has connected it.
  bool CallConnects(TNodRessIESiteTele* site) {
    site->RequestCall();
    return Run([&] {
      TATActionTeleAlarmData* call = CallOf(site);
      return call != nullptr && call->CallStep() == kCallConnected && net->IsConnected();
    });
  }
};

// Each refused call ends failed with the modem's answer, well before the
// dialling limit, and the modem dials the next call at once.
TEST_F(RemoteReadingModemTest, ARefusedCallEndsAndTheNextCallOnTheModemDials) {
  StartModem({"--busy", "0478111111", "--no-answer", "0478222222"});
  TNodRessIESiteTele* busy = AddSite("Busy", "0478111111");
  TNodRessIESiteTele* silent = AddSite("Silent", "0478222222");
  TNodRessIESiteTele* good = AddSite("Good", "0478333333");
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(silent, nullptr);
  ASSERT_NE(good, nullptr);
  for (TNodRessIESiteTele* site : {busy, silent}) {
    SCOPED_TRACE(site->GetName().View());
    const int32_t took = CallFails(site);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, kDialLimitSecs / 2) << modem.Log();
    EXPECT_TRUE(CallOf(site)->TriesExhausted());
    // The site shows the failed call.
    EXPECT_EQ(Long(*site, kTeleSitePropAgentStatusId), kActionError);
    ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 4000)) << modem.Log();
  }
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478111111\n"), 1) << modem.Log();
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478222222\n"), 1) << modem.Log();
  // The good number is dialled and connected on the same modem.
  ASSERT_TRUE(CallConnects(good)) << modem.Log();
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478333333\n"), 1) << modem.Log();
  // The far end hangs up: the call ends as a lost one.
  modem.Control("nocarrier");
  ASSERT_TRUE(Run([&] { return CallOf(good)->State() == kActionError; }))
      << CallOf(good)->StatusText() << "\n" << modem.Log();
  EXPECT_TRUE(CallOf(good)->CallConnected());
}

// The simulator drops a call once the far end has sent its bytes; the next
// call on the modem dials and connects.
TEST_F(RemoteReadingModemTest, ACallDroppedMidwayEndsAndTheNextCallDials) {
  StartModem({});
  TNodRessIESiteTele* first = AddSite("First", "0478444444");
  TNodRessIESiteTele* second = AddSite("Second", "0478555555");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(CallConnects(first)) << modem.Log();
  modem.Control("nocarrier");
  ASSERT_TRUE(Run([&] { return CallOf(first)->State() == kActionError; }))
      << CallOf(first)->StatusText() << "\n" << modem.Log();
  ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 4000)) << modem.Log();
  ASSERT_TRUE(CallConnects(second)) << modem.Log();
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478555555\n"), 1) << modem.Log();
}

// A call whose protocol the modem's line cannot open (protocol 3 has no
// driver in this program) fails at once, and leaves the modem's data
// connection free: the next call, in VidUZ, dials and connects.
TEST_F(RemoteReadingModemTest, ACallTheLineRefusesLeavesTheModemFreeForTheNext) {
  StartModem({});
  TNodRessIESiteTele* refused = AddSite("Refused", "0478666666");
  TNodRessIESiteTele* good = AddSite("Good", "0478777777");
  ASSERT_NE(refused, nullptr);
  ASSERT_NE(good, nullptr);
  SetLong(*agent, kRelevePropProtocol, 3);
  ASSERT_EQ(Long(*agent, kRelevePropProtocol), 3);
  const int32_t took = CallFails(refused);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, kDialLimitSecs / 2) << modem.Log();
  EXPECT_NE(net->CnxAT()->Status(), kNetStart);
  SetLong(*agent, kRelevePropProtocol, 2);
  ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 4000)) << modem.Log();
  ASSERT_TRUE(CallConnects(good)) << net->CnxAT()->Status() << " "
                                  << int(ComCode(net->CnxAT()->Error())) << "\n" << modem.Log();
  EXPECT_EQ(Count(modem.Log(), "DIAL:0478777777\n"), 1) << modem.Log();
}

}  // namespace
