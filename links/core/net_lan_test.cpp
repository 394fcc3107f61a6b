#include "links/core/net_lan.h"

#include <gtest/gtest.h>

#include "kernel/lib/text_ops.h"
#include "links/core/lan_test_support.h"

namespace links_test {
namespace {

// Terminal handler: answers each received text in upper case.
void UpperEcho(void*, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
  if (kind == kCnxEventTerminal && !record.Text.empty()) record.Text = StrUpper(record.Text);
}

TEST(WinsockErrorTexts, KnownAndUnknownCodes) {
  EXPECT_EQ(WinsockErrorText(0), "Ok");
  EXPECT_EQ(WinsockErrorText(10061), "Connexion Refused");
  EXPECT_EQ(WinsockErrorText(10059), "Too Many R\xE9" "ference");
  EXPECT_EQ(WinsockErrorText(12345), "Socket (12345)");
}

class LanTest : public LanFixture {};

TEST_F(LanTest, ClientToAClosedPortReportsRefused) {
  TNodConnexionTCP* cnx = AddTcp("Client", kProtocolTerminal, kCnxModeCustomer, ClosedPort());
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  ASSERT_TRUE(RunUntil([&] { return cnx->Error() == kComRefused; }));
  EXPECT_EQ(cnx->Status(), kNetStop);
  EXPECT_EQ(cnx->Session(), nullptr);
}

TEST_F(LanTest, ClientToASilentAddressTimesOut) {
  // A listener whose backlog is full and that never accepts: the host drops
  // the client's SYN and the connect stays in progress.
  const int silent = HostSocketOpen(false);
  ASSERT_GE(silent, 0);
  ASSERT_TRUE(HostSocketBind(silent, kLoopback, 0));
  ASSERT_TRUE(HostSocketListen(silent, 0));
  THostSockAddr local;
  ASSERT_TRUE(HostSocketLocalAddress(silent, local));
  TPeer fillers[3];
  for (TPeer& f : fillers) ASSERT_TRUE(f.Connect(local.Port));

  TNodConnexionTCP* cnx = AddTcp("Client", kProtocolTerminal, kCnxModeCustomer, local.Port);
  cnx->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return cnx->Status() == kNetStart; }));
  tick_ms = 1000;  // a simulated second per loop tick
  ASSERT_TRUE(RunUntil([&] { return cnx->Error() == kComTimeOut; }, 10000));
  EXPECT_EQ(cnx->Status(), kNetStop);
  EXPECT_GT(cnx->RetryLeft(), 0);  // and it tries again later
  cnx->SetBoolean(false);
  HostSocketClose(silent);
}

TEST_F(LanTest, ServerAcceptsIntoAgentsAndTheHandlerAnswers) {
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer);
  server->SetHandler({&UpperEcho, nullptr});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  EXPECT_EQ(server->Status(), kNetStart);  // listening, no client yet
  const uint16_t port = ListenPort(server);

  TPeer a;
  TPeer b;
  ASSERT_TRUE(a.Connect(port));
  ASSERT_TRUE(b.Connect(port));
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().size() == 2; }));
  EXPECT_EQ(server->Status(), kNetRun);
  ASSERT_TRUE(a.Send("hello\r\n"));
  ASSERT_TRUE(b.Send("world\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    a.Pump();
    b.Pump();
    return a.got == "HELLO\r\n" && b.got == "WORLD\r\n";
  }));
  // The accepted clients' sessions are bound to the server, not held by it.
  EXPECT_EQ(server->BoundSessionCount(), 3u);

  // A client that leaves: its channel goes, the listener stays.
  HostSocketClose(a.fd);
  a.fd = -1;
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().size() == 1; }));
  EXPECT_EQ(server->Status(), kNetRun);

  // Switching the server off closes the listener and its agents (17).
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] {
    b.Pump();
    return b.eof;
  }));
  EXPECT_EQ(lan->CvCount(), 0);
}

// A listening server whose local port changes listens on the new one
// without being switched off and on, and leaves the old one; switched off,
// a new port waits for the next switch-on.
TEST_F(LanTest, ServerListensAgainOnAChangedHostPort) {
  const uint16_t first = ClosedPort();
  const uint16_t second = ClosedPort();
  const uint16_t third = ClosedPort();
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_NE(third, 0);
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer, first);
  server->SetHandler({&UpperEcho, nullptr});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) == first; }));

  server->SetHotePort(second);
  EXPECT_TRUE(server->RelistenPending());
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) == second; }));
  EXPECT_TRUE(server->Value());
  TPeer peer;
  ASSERT_TRUE(peer.Connect(second));
  ASSERT_TRUE(peer.Send("moved\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.got == "MOVED\r\n";
  }));
  // Nobody listens on the old port any more: it can be bound again.
  const int probe = HostSocketOpen(false);
  EXPECT_TRUE(HostSocketBind(probe, kLoopback, first));
  HostSocketClose(probe);

  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return server->Session() == nullptr; }));
  server->SetHotePort(third);
  EXPECT_FALSE(server->RelistenPending());
  EXPECT_EQ(server->Session(), nullptr);
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) == third; }));
  server->SetBoolean(false);
}

TEST_F(LanTest, PeerHalfCloseIsAnsweredBeforeTheSessionEnds) {
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer);
  server->SetHandler({&UpperEcho, nullptr});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(peer.Send("last words"));
  ASSERT_TRUE(HostSocketShutdownWrite(peer.fd));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  EXPECT_EQ(peer.got, "LAST WORDS");
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().empty(); }));
  server->SetBoolean(false);
}

TEST_F(LanTest, PeerHalfCloseAfterMoreThanOneTerminalSliceIsAnsweredWhole) {
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer);
  server->SetHandler({&UpperEcho, nullptr});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  // The terminal hands its handler 255 bytes a tick: this takes many.
  std::string text;
  for (int i = 0; text.size() < 6000; ++i) text += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(peer.Send(text));
  ASSERT_TRUE(HostSocketShutdownWrite(peer.fd));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  EXPECT_EQ(peer.got.size(), text.size());
  EXPECT_TRUE(peer.got == StrUpper(text));
  server->SetBoolean(false);
}

// A terminal handler in raw mode that queues a large block once.
struct TBulk {
  std::string block;
  bool queued = false;
  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    auto* self = static_cast<TBulk*>(data);
    if (kind == kCnxEventAttached) record.Raw = true;
    if (kind == kCnxEventTerminal && !self->queued && record.Transmit != nullptr) {
      record.Transmit->AppendStr(self->block);
      self->queued = true;
    }
  }
};

TEST_F(LanTest, PartialSendsResumeInOrderOnWriteReadiness) {
  TBulk bulk;
  for (int i = 0; bulk.block.size() < 3 * 1024 * 1024; ++i) {
    bulk.block += std::to_string(i);
    bulk.block += '\n';
  }
  TNodConnexionTCP* server = AddTcp("Bulk", kProtocolTerminal, kCnxModeMultiServer);
  server->SetHandler({&TBulk::Handler, &bulk});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  // The peer reads nothing until the block is queued: the host's buffers
  // fill and the rest waits in the channel.
  ASSERT_TRUE(RunUntil([&] { return bulk.queued; }));
  for (int i = 0; i < 20; ++i) loop->RunOnce(10);
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.got.size() >= bulk.block.size();
  }, 20000));
  EXPECT_TRUE(peer.got == bulk.block) << "bytes lost, doubled or reordered";
  server->SetHandler({});
  server->SetBoolean(false);
}

TEST_F(LanTest, ChannelOutputHoldsAtMost64KBeforeWait) {
  TCnxRequest record;
  record.ConnectionMode = kCnxModeCustomer;
  auto* cv = MakeCv<TCvTCPWin>(record, lan);
  TBuffer big;
  big.AppendFill('x', 70000);
  EXPECT_EQ(cv->Send(big, nullptr), kComOk);  // the limit applies before taking
  EXPECT_EQ(big.Count(), 0u);
  TBuffer more;
  more.AppendStr("y");
  EXPECT_EQ(cv->Send(more, nullptr), kComWait);
  EXPECT_EQ(more.Count(), 1u);
  cv->Close(kComEnd);
}

TEST_F(LanTest, TelnetCarriesTheConsole) {
  TNodConnexionTCP* telnet = AddTcp("TELNET", kProtocolTelnet, kCnxModeMultiServer);
  telnet->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(telnet) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(telnet)));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.got.find("> ") != std::string::npos;
  }));
  EXPECT_EQ(peer.got.rfind("brixy-Data-PC v10.2.3", 0), 0u) << peer.got;
  peer.got.clear();
  ASSERT_TRUE(peer.Send("help\r\nquit\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  EXPECT_EQ(peer.got, "HELP QUIT\r\n> Bye\r\n");
  telnet->SetBoolean(false);
}

}  // namespace
}  // namespace links_test

namespace links_test {
namespace {

// ---------------------------------------------------------------------------
// A tree saved by a station whose LAN could not open (no event loop: LAN
// Error 11, HTTP connection Error 4), loaded by a station that has one.

class TMemoryStructure : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override { return !file.empty() && buffer.SetStr(file); }
  bool SaveConfig(TBuffer& buffer) override {
    file.assign(buffer.View());
    return true;
  }
  void SetConfigState(TComResult) override {}
  std::string file;
};

class LanReloadTest : public LanFixture {
 protected:
  void SetUp() override {
    // The structure file's container is a process-wide buffer made on first
    // use: made here, before the fixture counts the live buffers.
    TNodRootPtr warm = TNodRoot::CreateRoot();
    TMemoryStructure store;
    warm->SetStructureStore(&store);
    warm->SaveStructure();
    warm->LoadStructure();
    warm.reset();
    // The scenario once in a fixture of its own: what a first listening LAN
    // and a first load of its file make for the whole process is then made
    // before the counted run (as when other LAN tests ran before it).
    LanFixture::SetUp();
    Scenario();
    check_buffers = false;
    LanFixture::TearDown();
    check_buffers = true;
    LanFixture::SetUp();
  }
  // Save without loop, load into a running LAN, listen, move the port.
  void Scenario();
  TNodConnexionTCP* Http(TNodNet* net) {
    return NodCast<TNodConnexionTCP>(net->ChildByName("HTTP"));
  }
  // The file a station without event loop writes: the LAN and its HTTP
  // connection as the station makes them, switched on, stored with the
  // states of their failed start.
  std::string SaveWithoutLoop(uint16_t http_port) {
    SetLinkHostLoop(nullptr);
    TNodRootPtr other = TNodRoot::CreateRoot();
    other->RunTasks();
    auto* net = static_cast<TNodNetTCPEthernet*>(
        other->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    CreateDefaultLanConnexions(net, 1ull << kProtocolHTTP, 1ull << kProtocolHTTP);
    net->SetBoolean(true);
    TNodConnexionTCP* http = Http(net);
    EXPECT_NE(http, nullptr);
    if (http != nullptr) http->SetHotePort(http_port);
    for (int i = 0; i < 600; ++i) {
      clock.Advance(10);
      ClockTick();
      other->RunTasks();
    }
    EXPECT_EQ(net->NetError(), kComErrorMemory);
    if (http != nullptr) {
      EXPECT_EQ(http->Error(), kComDisabled);
    }
    TMemoryStructure store;
    other->SetStructureStore(&store);
    EXPECT_TRUE(other->SaveStructure());
    other.reset();
    LinkDrainDeferred();
    SetLinkHostLoop(loop.get());
    return store.file;
  }
};

void LanReloadTest::Scenario() {
  const uint16_t stored_port = ClosedPort();
  TMemoryStructure store;
  store.file = SaveWithoutLoop(stored_port);
  ASSERT_FALSE(store.file.empty());

  // As the station does: the LAN and its connections exist and run before
  // the structure file is read into them.
  CreateDefaultLanConnexions(lan, 1ull << kProtocolHTTP, 1ull << kProtocolHTTP);
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  root->SetStructureStore(nullptr);

  EXPECT_EQ(lan->NetError(), kComOk);
  EXPECT_EQ(lan->NetStatus(), kNetStart);
  TNodConnexionTCP* http = Http(lan);
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->HotePort(), stored_port);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(http) == stored_port; }));
  EXPECT_NE(http->Error(), kComDisabled);

  // Config.ini's port moves the listener.
  const uint16_t ini_port = ClosedPort();
  ASSERT_TRUE(SetHttpPort(lan, ini_port));
  ASSERT_TRUE(RunUntil([&] { return ListenPort(http) == ini_port; }));
  EXPECT_NE(http->Status(), kNetStop);
}

TEST_F(LanReloadTest, StoredFailureStatesDoNotStopTheLanFromListening) { Scenario(); }

}  // namespace
}  // namespace links_test
