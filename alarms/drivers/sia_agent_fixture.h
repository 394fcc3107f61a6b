// The alarm agents' station tree (alarms/paging/paging_agent_fixture.h)
// with the SIA driver and the TCP/IP agents: SIA agents with a code for the
// source resource, receiving centres of tests/peers/dc09_receiver.py as TCP
// connections, and a user bound to an agent. Used by the link-test bench.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "alarms/drivers/sia_driver.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/tcpip_actions.h"
#include "alarms/drivers/tcpip_agents.h"
#include "alarms/paging/paging_agent_fixture.h"

namespace sia_test {

using scripted_test::TPeerProcess;

class SiaAgentFixture : public paging_test::PagingAgentFixture {
 protected:
  void SetUp() override {
    RegisterSiaProtocol();
    RegisterTcpipAgents();
    PagingAgentFixture::SetUp();
    ASSERT_EQ(TeleActionFolder(), folder);
  }

  TNodConnexionTCP* Receiver(TPeerProcess& peer, std::string_view name) {
    EXPECT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    auto* cnx = AddTcp(name, kProtocolSIA, kCnxModeCustomer, peer.Port(), false);
    cnx->PropertyNode(kSiaPropAccNumber)->SetText("1234");
    cnx->SetBoolean(true);
    return cnx;
  }
  TNodATTCPIPSIA* NewSiaAgent() {
    auto* agent = static_cast<TNodATTCPIPSIA*>(folder->NewAgent(TNodATTCPIPSIA::StaticClass()));
    if (agent == nullptr) return nullptr;
    TSiaCodes codes;
    codes.alarm = "BA";
    codes.restore = "BR";
    codes.zone = 10;
    agent->Set()->AddMember(source);
    agent->Set()->SetCodes(source, codes);
    return agent;
  }
  TNodUser* NewUser(TNod* agent) { return PagingAgentFixture::NewUser(agent, ""); }
};

}  // namespace sia_test
