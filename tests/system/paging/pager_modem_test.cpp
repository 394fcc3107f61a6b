// TAP and EMI/UCP through a real modem call: a journal event for Bob, the
// pager agent's modem action on the station's modem network, the scripted
// Hayes modem (tests/peers/hayes_modem.py) dialling the service, and after
// CONNECT its data leg bridged to a second socat pty pair where the paging
// service (tests/peers/tap_service.py) or the SMS centre
// (tests/peers/ucp_centre.py) answers as on a line of its own. Each peer
// checks what it receives on its own (TAP checksum and even parity, UCP
// checksum and length); the answers confirm the action and raise Bob's
// cursors, a refusal fails it.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "alarms/paging/pager_agents.h"
#include "alarms/paging/paging_agent_fixture.h"
#include "alarms/phone/phone_agent.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "tests/system/serial/modem_sim_test_support.h"

namespace {

using namespace paging_test;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PagerModemTest : public PagingAgentFixture {
 protected:
  void SetUp() override {
    PagingAgentFixture::SetUp();
    RegisterLinksSerialClasses();
    RegisterPagerAgents();
    // Several calls reach the service in turn: it waits through the modem's
    // hang-up and new dialling (the peer starts in a thread of its own, so
    // the setting stays for the whole test).
    setenv("PAGING_PEER_IDLE", "300", 1);
  }
  void TearDown() override {
    unsetenv("PAGING_PEER_IDLE");
    if (net != nullptr) net->SetBoolean(false);
    RunFor(1000);
    modem.Stop();
    bridge.Stop();
    PagingAgentFixture::TearDown();
  }

  // The service on the far end of the bridge, the modem, and the station's
  // modem network, idle.
  void StartLine(TPeerProcess*& peer, const std::string& script, const std::string& args) {
    ASSERT_TRUE(bridge.Start()) << bridge.Failure();
    char far_side[PATH_MAX];
    char bridge_side[PATH_MAX];
    ASSERT_NE(realpath(bridge.B().c_str(), far_side), nullptr);
    ASSERT_NE(realpath(bridge.A().c_str(), bridge_side), nullptr);
    peer = new TPeerProcess(script, std::string(far_side) + " serial " + args);
    ASSERT_TRUE(RunUntil([&] { return peer->Port() != 0 || peer->Done(); }, 20000))
        << peer->Output();
    ASSERT_TRUE(modem.Start(SCRIPTED_PEERS_DIR, {"--bridge", bridge_side})) << modem.Failure();
    TNod* nets = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    net = static_cast<TNodNetU*>(nets->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetMonitor(true);
    net->SetBoolean(true);
    ASSERT_TRUE(RunUntil([&] { return net->IsReadyToDial(); }, 60000)) << modem.Log();
  }
  std::string Traces() const {
    TBuffer ring;
    if (net == nullptr || net->TraceRing() == nullptr) return {};
    net->TraceRing()->Export(ring);
    return std::string(ring.View());
  }

  TModemSim modem;
  TPtyPair bridge;
  TNodNetU* net = nullptr;
};

TEST_F(PagerModemTest, ATapPageGoesThroughTheModemCall) {
  TPeerProcess* raw = nullptr;
  StartLine(raw, "tap_service.py", "ack secret");
  std::unique_ptr<TPeerProcess> peer(raw);
  ASSERT_NE(peer, nullptr);
  auto* agent = NodCast<TNodATARTCMessTAP>(folder->NewAgent(TNodATARTCMessTAP::StaticClass()));
  ASSERT_NE(agent, nullptr);
  agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0800123456");
  agent->PropertyNode(kTapAgentPropPSW)->SetText("secret");
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent, "5551234");
  const int32_t id = AddEvent("Overheat");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 180000))
      << modem.Log() << peer->Output() << Traces();
  ASSERT_TRUE(RunUntil([&] { return peer->Output().find("logoff") != std::string::npos; }, 60000))
      << peer->Output();
  const std::string log = peer->Output();
  EXPECT_NE(modem.Log().find("DIAL:0800123456"), std::string::npos) << modem.Log();
  EXPECT_EQ(Count(log, "logon "), 1) << log;
  EXPECT_EQ(Count(log, "V: ok\n"), 1) << log;  // checksum and even parity right
  EXPECT_EQ(Count(log, "V: "), 1) << log;
  EXPECT_NE(log.find("B: 5551234|"), std::string::npos) << log;
  EXPECT_NE(log.find("Overheat"), std::string::npos) << log;
  // The password is on the line, never in the station's traces.
  EXPECT_EQ(Traces().find("secret"), std::string::npos);
}

TEST_F(PagerModemTest, AUcpMessageGoesThroughTheModemCallAndARefusalFailsIt) {
  TPeerProcess* raw = nullptr;
  StartLine(raw, "ucp_centre.py", "ack,nak 2");
  std::unique_ptr<TPeerProcess> peer(raw);
  ASSERT_NE(peer, nullptr);
  auto* agent =
      NodCast<TNodATARTCMessEMI_UCP>(folder->NewAgent(TNodATARTCMessEMI_UCP::StaticClass()));
  ASSERT_NE(agent, nullptr);
  agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0800654321");
  TVODRecord one;
  MakeValueLong(one, 1);
  agent->SetProperty(kAgentPropMaxTenta, one);
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent, "+33677");
  const int32_t first = AddEvent("Overheat");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == first; }, 180000))
      << modem.Log() << peer->Output() << Traces();
  EXPECT_NE(modem.Log().find("DIAL:0800654321"), std::string::npos) << modem.Log();
  EXPECT_EQ(Count(peer->Output(), "V: ok\n"), 1) << peer->Output();
  EXPECT_NE(peer->Output().find("S: +33677|"), std::string::npos) << peer->Output();
  // The centre refuses the next one: the action fails, the cursor stays.
  const int32_t second = AddEvent("Pressure");
  ASSERT_TRUE(RunUntil([&] { return Count(peer->Output(), "V: ok\n") == 2; }, 180000))
      << [&] {
           TATAction* a = folder->FindAction(agent, bob);
           return a == nullptr ? std::string("no action")
                               : a->StatusText() + " st=" + std::to_string(a->State()) +
                                     " res=" + std::to_string(a->Result()) +
                                     " ready=" + std::to_string(net->IsReadyToDial()) +
                                     " last=" + std::to_string(bob->LastEventIdTx()) + " second=" +
                                     std::to_string(second);
         }() << peer->Output() << modem.Log();
  RunFor(30000);
  EXPECT_EQ(bob->LastEventIdTx(), first);
  EXPECT_NE(bob->LastEventIdTx(), second);
}

}  // namespace
