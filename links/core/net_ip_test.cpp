/*
 * Drives connection nodes on a test network to check how a remote address or name is stored, how
 * an unresolved name holds back the connect, and when connections share a channel. Resolver and
 * abort hooks stand in for the name cache. The connecting tests switch a node on, then run passes
 * until its status or error shows the outcome.
 */
#include "links/core/net_ip.h"

#include <gtest/gtest.h>

#include "links/core/lan_test_support.h"

namespace links_test {
namespace {

class NetIpTest : public LanFixture {
 protected:
  void TearDown() override {
    // The hooks hold references to locals of a test that has ended, so they go before the base
    // teardown can cause a call to them.
    SetLinkNameResolver(nullptr);
    SetLinkNameLookupAbort(nullptr);
    LanFixture::TearDown();
  }
  TNodPropAddIPDNS* DestIP(TNodConnexionTCP* cnx) {
    return NodCast<TNodPropAddIPDNS>(cnx->PropertyNode(kCnxPropDestIP));
  }
};

TEST_F(NetIpTest, DestIPTakesAddressesAndHostNames) {
  TNodConnexionTCP* cnx = AddTcp("C", kProtocolTerminal, kCnxModeCustomer, 1);
  TNodPropAddIPDNS* dest = DestIP(cnx);
  ASSERT_NE(dest, nullptr);
  cnx->SetDestIPText("  10.0.0.5 ");
  EXPECT_EQ(dest->Text(), "10.0.0.5");
  EXPECT_EQ(cnx->DestAddress(), 0x0A000005u);
  EXPECT_FALSE(cnx->DestUnresolved());
  cnx->SetDestIPText("Station.Example");
  EXPECT_EQ(dest->Text(), "Station.Example");
  EXPECT_EQ(cnx->DestAddress(), 0u);
  EXPECT_TRUE(cnx->DestUnresolved());
  uint32_t address = 1;
  // No resolver is installed in this test, so the name cannot be answered.
  EXPECT_FALSE(dest->PeekAddress(address));
}

TEST_F(NetIpTest, AbortLookupReachesTheNameCacheForHostNamesOnly) {
  TNodConnexionTCP* cnx = AddTcp("C", kProtocolTerminal, kCnxModeCustomer, 1);
  TNodPropAddIPDNS* dest = DestIP(cnx);
  ASSERT_NE(dest, nullptr);
  dest->AbortLookup();  // no name cache: nothing
  std::vector<std::string> aborted;
  SetLinkNameLookupAbort([&](std::string_view name) { aborted.emplace_back(name); });
  cnx->SetDestIPText("10.0.0.5");
  // With a plain address stored this must not reach the hook; otherwise the list below would have
  // two entries.
  dest->AbortLookup();
  cnx->SetDestIPText("peer.local");
  dest->AbortLookup();
  EXPECT_EQ(aborted, std::vector<std::string>{"peer.local"});
}

TEST_F(NetIpTest, AnUnresolvedNameWaitsAndConnectsOnceKnown) {
  const uint16_t port = ClosedPort();
  TNodConnexionTCP* cnx = AddTcp("C", kProtocolTerminal, kCnxModeCustomer, port, false);
  cnx->SetDestIPText("peer.local");
  bool known = false;
  int asked = 0;
  SetLinkNameResolver([&](std::string_view name, uint32_t& address, bool start) {
    // Only questions that may start a lookup are counted, which shows that the waiting connection
    // goes on asking.
    if (start) ++asked;
    if (!known || name != "peer.local") return false;
    address = kLoopback;
    return true;
  });
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  EXPECT_EQ(cnx->Status(), kNetStart);
  EXPECT_EQ(cnx->Error(), kComWait);
  EXPECT_TRUE(cnx->ConnectPending());
  Pass();
  Pass();
  EXPECT_GE(asked, 2);  // asked again on every pass
  // Waiting happens before a channel is made, so none exists yet.
  EXPECT_EQ(lan->CvCount(), 0);
  known = true;
  // Resolved: the connect goes out, to a port where nobody listens.
  ASSERT_TRUE(RunUntil([&] { return cnx->Error() == kComRefused; }));
  EXPECT_FALSE(cnx->ConnectPending());
}

TEST_F(NetIpTest, AddingConnectionsNamesThemInTurn) {
  // An empty name makes a new connection, while a known name finds the existing one, as the later
  // lookup of "Cnx_1" shows.
  TNodConnexion* first = lan->FindConnexion("");
  TNodConnexion* second = lan->FindConnexion("");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetName().Str(), "Cnx_1");
  EXPECT_EQ(second->GetName().Str(), "Cnx_2");
  EXPECT_TRUE(first->IsA(TNodConnexionTCP::StaticClass()));
  EXPECT_EQ(lan->FindConnexion("Cnx_1"), first);
  EXPECT_EQ(lan->MediaKind(), kMediaLan);
}

TEST_F(NetIpTest, PortsOutsideTheirRangeAreRefused) {
  TNodConnexionTCP* cnx = AddTcp("C", kProtocolTerminal, kCnxModeCustomer, 1);
  // The record would carry 65535 after clamping, so the refusal has to come from the property's
  // own value.
  cnx->SetDestPort(70000);
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  EXPECT_EQ(cnx->Error(), kComErrorParam);
  EXPECT_EQ(lan->CvCount(), 0);  // never a link on a truncated port
}

TEST_F(NetIpTest, ClientsWithoutLocalPortGetChannelsOfTheirOwn) {
  TNodConnexionTCP* server = AddTcp("S", kProtocolTerminal, kCnxModeMultiServer, ClosedPort());
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TNodConnexionTCP* a = AddTcp("A", kProtocolTerminal, kCnxModeCustomer, ListenPort(server));
  TNodConnexionTCP* b = AddTcp("B", kProtocolTerminal, kCnxModeCustomer, ListenPort(server));
  a->SetBoolean(true);
  b->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return a->Status() == kNetRun && b->Status() == kNetRun; }));
  // Both clients leave the local port at 0, which TCvIP::Match refuses to share.
  EXPECT_NE(a->Session()->Cv(), b->Session()->Cv());
  EXPECT_EQ(lan->CvCount(), 5);  // the listener, two clients, two agents
  // A server connection on the same port finds the listening channel.
  TNodConnexionTCP* twin = AddTcp("S2", kProtocolTerminal, kCnxModeMultiServer,
                                  ListenPort(server));
  twin->SetBoolean(true);
  twin->SetStatus(kNetStart);
  ASSERT_NE(twin->Session(), nullptr) << int(twin->Error());
  // The twin has the listener's mode, protocol and local port, so it joins that channel instead of
  // binding the port a second time.
  EXPECT_EQ(twin->Session()->Cv(), server->Session()->Cv());
  for (TNodConnexionTCP* c : {a, b, twin, server}) c->SetBoolean(false);
}

}  // namespace
}  // namespace links_test
