/*
 * Tests a network on its own and with client connections, driven by hand: a switch change takes
 * effect only when Pass or PassSeconds runs the cycle, so the tests write, pass and then look.
 * Opening a connection needs no pass. The protocol registry and the node class ids are checked
 * after that, without a network. The last test makes a channel directly to see which protocol
 * numbers yield a session object.
 */
#include "links/core/net_node.h"

#include <gtest/gtest.h>

#include "links/core/links_test_support.h"
#include "links/core/console_drivers.h"
#include "links/core/net_lan.h"
#include "tree/core/class_registry.h"
#include "links/core/protocol_registry.h"

namespace links_test {
namespace {

class NetNodeTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    net = AddNet();
  }
  // Opens a client connection on its own channel.
  TTestConnexion* Open(std::string_view name) {
    TTestConnexion* c = AddCnx(net, name);
    c->SetBoolean(true);
    // The channel is open on return: tests read Status, CvCount or trace lines right after, with
    // no pass.
    c->SetStatus(kNetStart);
    return c;
  }
  std::string RingText() {
    TBuffer out;
    if (net->TraceRing() != nullptr) net->TraceRing()->Export(out);
    return std::string(out.View());
  }
  TTestNet* net = nullptr;
};

TEST_F(NetNodeTest, SwitchConfiguresTheMediumAndConnectAnswers) {
  EXPECT_EQ(net->NetStatus(), kNetStart);
  TCnxRequest record;
  net->SetBoolean(false);
  // SetBoolean only leaves a mark; the pass runs Configure, which stores kNetStop.
  Pass();
  EXPECT_EQ(net->NetStatus(), kNetStop);
  EXPECT_EQ(net->Connect(nullptr, record), kComDisabled);
  net->SetBoolean(true);
  Pass();
  net->refuse_channels = true;
  EXPECT_EQ(net->Connect(nullptr, record), kComErrorMedia);
  // Connect looks at the stored error before it asks for a channel, so this code wins although
  // refuse_channels is still set.
  net->SetErrorValue(kComNoModem);
  EXPECT_EQ(net->Connect(nullptr, record), kComNoModem);
}

TEST_F(NetNodeTest, SwitchingOffClosesChannelsWithDisabled) {
  TTestConnexion* c = Open("C1");
  ASSERT_EQ(c->Status(), kNetRun);
  net->SetBoolean(false);
  Pass();
  EXPECT_EQ(net->CvCount(), 0);
  // The reason given by Configure travels through CloseAll and the channel to the connection.
  EXPECT_EQ(c->Error(), kComDisabled);
  EXPECT_EQ(c->Status(), kNetStop);
}

TEST_F(NetNodeTest, CloseAllTurnsEndIntoAbort) {
  TTestConnexion* a = Open("C1");
  // A second channel shows that closing goes on after the first one is done.
  TTestConnexion* b = Open("C2");
  net->CloseAll(kComEnd);
  EXPECT_EQ(net->CvCount(), 0);
  EXPECT_EQ(a->Error(), kComAbort);
  EXPECT_EQ(b->Error(), kComAbort);
}

TEST_F(NetNodeTest, MonitorOffTracesNothing) {
  std::vector<std::string> hooked;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    hooked.emplace_back(text);
  });
  Open("C1");
  // The hook is set, yet silent: Trace returns early while Monitor is off.
  EXPECT_EQ(net->TraceRing(), nullptr);
  EXPECT_TRUE(hooked.empty());
  net->SetMonitor(true);
  ASSERT_NE(net->TraceRing(), nullptr);
  Open("C2");
  EXPECT_FALSE(hooked.empty());
  // The hook holds a reference to the local vector, so it has to go before the vector does.
  SetNetTraceHook(nullptr);
}

TEST_F(NetNodeTest, ChannelTraceLinesCarryTheirNumberFromTheSecondOn) {
  net->SetMonitor(true);
  Open("C1");
  Open("C2");
  const std::string text = RingText();
  // Channel 1 gets no prefix, so its text follows the tab directly; channel 2 has its number and
  // the protocol name.
  EXPECT_NE(text.find("\t=> Open  Cv (TTestCv)\r"), std::string::npos) << text;
  EXPECT_NE(text.find("\tCV:002 VIDUZ => Open  Socket (Net1.C2:TestProto)\r"), std::string::npos)
      << text;
  // Turning Monitor off and on gives a new, empty ring.
  net->SetMonitor(false);
  net->SetMonitor(true);
  EXPECT_EQ(net->TraceRing()->UsedCount(), 0);
}

TEST_F(NetNodeTest, ResetSwitchesOffForFiveSecondsThenOn) {
  TTestConnexion* c = Open("C1");
  c->SetAutoStart(true);
  net->RequestReset();
  // Six seconds outlast the 5 s wait before the switch goes off and leave time for Configure to
  // close the channel. The next six outlast the 5 s off time.
  PassSeconds(6);
  EXPECT_FALSE(net->Value());
  EXPECT_EQ(c->Error(), kComDisabled);
  PassSeconds(6);
  EXPECT_TRUE(net->Value());
  EXPECT_FALSE(net->ResetPending());
  // The connection reconnects by its own supervision.
  PassSeconds(3);
  EXPECT_EQ(c->Status(), kNetRun);
  // A reset asked for while off does nothing.
  net->SetBoolean(false);
  Pass();
  net->RequestReset();
  // Twelve seconds would cover both steps of a reset.
  PassSeconds(12);
  EXPECT_FALSE(net->Value());
}

TEST_F(NetNodeTest, FindConnexionNamesNewConnections) {
  // The base network offers no connection class.
  EXPECT_EQ(net->FindConnexion(""), nullptr);
}

TEST_F(NetNodeTest, PropertiesAndReport) {
  Open("C1");
  TVODRecord rec;
  // Status is held between kNetStop and kNetRun, so 9 becomes 2. In the same way 99 becomes the
  // highest error code allowed, kComNoCertificate.
  MakeValueLong(rec, 9);
  net->SetProperty(kNetPropStatus, rec);
  EXPECT_EQ(net->NetStatus(), kNetRun);
  MakeValueLong(rec, 99);
  net->SetProperty(kNetPropError, rec);
  EXPECT_EQ(net->NetError(), kComNoCertificate);
  MakeValueString(rec, std::string(40, 't'));
  net->SetProperty(kNetPropTitle, rec);
  EXPECT_EQ(net->Title().size(), 31u);
  EXPECT_EQ(net->GetCaption(), std::string(31, 't'));
  EXPECT_EQ(net->ChannelReport(),
            "ID\tCV\tPROTOCOL\tSOCKET\r\n1\t<Run>   Customer Out Nb.Mess:1  \tVIDUZ\r\n");
  EXPECT_EQ(net->StatusErrorText(), "Run, No Certificate");
}

TEST(ProtocolRegistry, NamesClassesAndInstances) {
  RegisterLinksCoreClasses();
  EXPECT_EQ(ProtocolName(1), "TELNET");
  EXPECT_EQ(ProtocolName(8), "HTTP");
  EXPECT_EQ(ProtocolName(24), "Text Printer");
  EXPECT_EQ(ProtocolName(36), "EnOcean");
  EXPECT_EQ(ProtocolName(55), "HTTP - Multitech MTR Series");
  // Numbers without a protocol name, a negative one included, give three dots instead of failing.
  for (int n : {0, 4, 27, 56, 200, -1}) EXPECT_EQ(ProtocolName(n), "...") << n;
  EXPECT_TRUE(ProtocolHasDriver(1));
  EXPECT_TRUE(ProtocolHasDriver(5));
  EXPECT_TRUE(ProtocolHasDriver(7));
  EXPECT_FALSE(ProtocolHasDriver(0));
  EXPECT_FALSE(ProtocolHasDriver(27));
  EXPECT_EQ(&ProtocolClass(200), &TMessagerie::StaticClass());
  for (int n : {15, 16, 17, 18, 38, 42}) EXPECT_EQ(ProtocolSessionClassName(n), "TSocketModBUS");
  EXPECT_EQ(ProtocolSessionClassName(2), ProtocolSessionClassName(29));
  EXPECT_EQ(ProtocolClass(7).ConnectionKinds(), kCnxKindsChooseUdp);
  // A number holds one driver.
  EXPECT_FALSE(RegisterProtocolClass(TTestMessagerie::StaticClass()));
  EXPECT_TRUE(RegisterProtocolClass(TMessagerieTerminal::StaticClass()));
  TCnxRequest record;
  EXPECT_EQ(CreateMessagerie(record, nullptr), nullptr);
}

TEST(LinksRegistry, NodeClassesUnderTheirIds) {
  RegisterLinksCoreClasses();
  // The ids are written as literal numbers, so a renumbered class fails here even if registration
  // and lookup still agree.
  EXPECT_EQ(&NodClassByID(513), &TNodNetTCPEthernet::StaticClass());
  EXPECT_EQ(&NodClassByID(107), &TNodConnexionTCP::StaticClass());
  EXPECT_EQ(&NodClassByID(15), &TNodPropAddIPDNS::StaticClass());
  EXPECT_EQ(&NodClassByID(27), &TNodPropAddIP::StaticClass());
  EXPECT_EQ(&NodClassByID(102), &TNodPropVirtualNetStatus::StaticClass());
  EXPECT_EQ(&NodClassByID(103), &TNodPropVirtualNetError::StaticClass());
  EXPECT_EQ(&NodClassByID(110), &TNodPropNetCnxMode::StaticClass());
  EXPECT_EQ(&NodClassByID(111), &TNodPropNetProtocol::StaticClass());
}

TEST_F(NetNodeTest, CreateMessagerieWithoutDriverGivesNothing) {
  TCnxRequest record;
  auto* cv = MakeCv<TTestCv>(record, net);
  record.ProtocolNumber = 0;
  EXPECT_EQ(CreateMessagerie(record, cv), nullptr);
  record.ProtocolNumber = kProtocolHTTP;  // no driver in this library
  EXPECT_EQ(CreateMessagerie(record, cv), nullptr);
  record.ProtocolNumber = kProtocolTerminal;
  TMessagerie* m = CreateMessagerie(record, cv);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ProtocolName(), "Terminal");
  cv->Close(kComEnd);
}

}  // namespace
}  // namespace links_test
