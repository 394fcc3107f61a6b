// The stack node's page through the dispatcher: its tabs, the settings,
// the networks, the port-forwarding rules edited by field keys, and the
// name servers with the name cache and their two commands.
#include "web/pages/tcpip_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/toolkit/html_text.h"

namespace {

class TcpipPageTest : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    NetPageFixture::SetUp();
    RegisterLinksTcpipClasses();
    RegisterTcpipPages();
    stack = NodCast<TNodTCPIP>(root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true));
    ASSERT_NE(stack, nullptr);
    net = NodCast<TNodNetIP>(root->AddChild(TNodNetIP::StaticClass(), "Ppp", true));
    ASSERT_NE(net, nullptr);
    net->SetInterfaceAddress(0x0A090002, 0xFFFFFF00, 0);
    for (TNod* n : {static_cast<TNod*>(stack), static_cast<TNod*>(net)}) {
      n->SetViewLevel(kUserLevelUser);
      n->SetEditLevel(kUserLevelInstaller);
    }
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view body,
               bool token) {
    auto page = Request(path, {}, method);
    page->WriteMarkup(token ? WithToken(id, body) : std::string(body));
    return Dispatch(id, *page);
  }
  std::string Path(int32_t tab = 0) const {
    return stack->WebPath() + (tab != 0 ? "-" + std::to_string(tab) : std::string());
  }
  bool HasMarkup(std::string_view markup) const { return answer.find(markup) != std::string::npos; }
  bool Has(std::string_view text) const {
    std::string written;
    for (char c : text) written += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return answer.find(written) != std::string::npos;
  }

  TNodTCPIP* stack = nullptr;
  TNodNetIP* net = nullptr;
};

TEST_F(TcpipPageTest, TabsFollowTheNatSwitch) {
  ASSERT_EQ(Send(admin, kHttpGet, Path(), {}, false), 200);
  EXPECT_TRUE(Has(">Parameters<"));
  EXPECT_TRUE(Has(">IP Networks<"));
  EXPECT_TRUE(Has(">DNS<"));
  EXPECT_FALSE(Has(">NAT in run<"));
  // The NAT tabs asked for while NAT is off show the first tab.
  ASSERT_EQ(Send(admin, kHttpGet, Path(2), {}, false), 200);
  EXPECT_TRUE(Has(">Provider Phone<"));
  EXPECT_FALSE(Has(">Input Port<"));
  stack->SetNatEnabled(true);
  ASSERT_EQ(Send(admin, kHttpGet, Path(), {}, false), 200);
  EXPECT_TRUE(Has(">NAT in run<"));
  ASSERT_EQ(Send(admin, kHttpGet, Path(2), {}, false), 200);
  EXPECT_TRUE(Has(">Input Port<"));
}

TEST_F(TcpipPageTest, ParametersNeverShowTheIspPassword) {
  stack->PropertyNode(kTcpipPropISPPsw)->SetText("s3cret");
  stack->PropertyNode(kTcpipPropISPPhone)->SetText("0123456789");
  ASSERT_EQ(Send(admin, kHttpGet, Path(), {}, false), 200);
  EXPECT_TRUE(Has(">Internet<"));
  EXPECT_TRUE(Has("0123456789"));
  EXPECT_TRUE(Has(">Log PSW "));
  EXPECT_EQ(answer.find("s3cret"), std::string::npos);
  // An empty post keeps the password; a posted one replaces it, only by an
  // editor's tokened post.
  ASSERT_EQ(Send(admin, kHttpPost, Path(), "TcpipIspPsw=", true), 200);
  EXPECT_EQ(stack->IspPassword(), "s3cret");
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) {
        Send(id, method, Path(), "TcpipIspPsw=other", token);
      },
      [&] { return stack->IspPassword() == "other"; });
}

TEST_F(TcpipPageTest, NetworksTabListsTheRegisteredNetworks) {
  ASSERT_EQ(Send(admin, kHttpGet, Path(1), {}, false), 200);
  EXPECT_TRUE(Has(">Network list<"));
  EXPECT_TRUE(Has(">10.9.0.2<"));
  EXPECT_TRUE(Has(">" + net->GetCaption() + "<"));
}

TEST_F(TcpipPageTest, NatRulesAreEditedByFieldKeysAndSaved) {
  stack->SetNatEnabled(true);
  const std::string rule = "C_00010002=8080&C_00010003=10.0.0.5&C_00010004=80&C_00010005=1";
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) { Send(id, method, Path(2), rule, token); },
      [&] { return stack->Nat().UsedRules() == 1; });
  const TNatRule& r = stack->Nat().Rules[0];
  EXPECT_EQ(r.InputPort, 8080);
  EXPECT_EQ(r.ServerAddress, 0x0A000005u);
  EXPECT_EQ(r.ServerPort, 80);
  EXPECT_EQ(r.Protocol, 1);
  EXPECT_TRUE(r.Valid);
  // Saved as the rule text property.
  EXPECT_EQ(stack->PropertyNode(kTcpipPropNAT)->AsText(), "8080|10.0.0.5|80|True|1|\r");
  // The page shows the rule with its valid icon, then a row for a new one.
  EXPECT_TRUE(HasMarkup("name=\"C_00010003\" value=\"10.0.0.5\""));
  EXPECT_TRUE(HasMarkup("name=\"C_00020002\""));
  EXPECT_FALSE(HasMarkup("name=\"C_00020003\""));
  EXPECT_TRUE(HasMarkup("<option value=\"1\" selected"));
  // Out of range values are clamped; a port 0 frees the rule.
  ASSERT_EQ(Send(admin, kHttpPost, Path(2), "C_00010004=99999&C_00010005=7", true), 200);
  EXPECT_EQ(r.ServerPort, 65535);
  EXPECT_EQ(r.Protocol, 2);
  ASSERT_EQ(Send(admin, kHttpPost, Path(2), "C_00010002=0", true), 200);
  EXPECT_EQ(stack->Nat().UsedRules(), 0u);
}

TEST_F(TcpipPageTest, DnsTabShowsTheCacheAndItsCommandsNeedTheEditLevel) {
  uint32_t address = 0;
  stack->Names().Resolve("station.example", address, UptimeSecs());
  stack->Names().LookupDone(0, 0, 0xC0A80105, UptimeSecs(), 3600);
  stack->Names().Resolve("missing.example", address, UptimeSecs());
  stack->Names().LookupFailed(1, UptimeSecs(), 60);
  ASSERT_EQ(Send(admin, kHttpGet, Path(4), {}, false), 200);
  EXPECT_TRUE(Has(">DNS Server<"));
  EXPECT_TRUE(Has(">Time to DNS memorization (s)<"));
  EXPECT_TRUE(Has(">Address DNS WAN<"));
  EXPECT_TRUE(Has(">station.example<"));
  EXPECT_TRUE(Has(">192.168.1.5<"));
  EXPECT_TRUE(Has("Error Media"));  // the failed name's hint
  EXPECT_TRUE(HasMarkup("To empty the table of DNS resolutions ?"));
  // A viewer's request of the "empty" argument changes nothing.
  ASSERT_EQ(Send(viewer, kHttpGet, Path(5), {}, false), 200);
  EXPECT_EQ(stack->Names().Find("station.example"), 0);
  EXPECT_FALSE(HasMarkup("To empty the table of DNS resolutions ?"));
  // Nor does the editor's plain link: emptying is the button's post, which
  // carries the session's token.
  ASSERT_EQ(Send(admin, kHttpGet, Path(5), {}, false), 200);
  EXPECT_EQ(stack->Names().Find("station.example"), 0);
  ASSERT_EQ(Send(admin, kHttpPost, Path(5), {}, false), 200);
  EXPECT_EQ(stack->Names().Find("station.example"), 0);
  ASSERT_EQ(Send(admin, kHttpPost, Path(5), {}, true), 200);
  EXPECT_EQ(stack->Names().Find("station.example"), -1);
  EXPECT_TRUE(Has(">Count of DNS resolutions<"));
}

}  // namespace
