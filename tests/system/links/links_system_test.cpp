// System tests of the LAN: the link layer on the real event loop against
// real peers on loopback — OpenBSD netcat (nc) and Python sockets — as
// clients and servers of the terminal, console and script drivers; refused
// and silent addresses; and 10,000 connect/disconnect cycles that must leave
// no socket, buffer or node behind.
//
// Each peer runs as a child process fed by a thread of the test (the link
// layer itself stays on the test's main thread); every wait is bounded.
// Tests that need nc skip when it is absent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/lib/text_ops.h"
#include "links/core/lan_test_support.h"
#include "tests/system/station/piped_command.h"

#ifndef LINKS_PEERS_DIR
#error "LINKS_PEERS_DIR names the folder of the peer scripts"
#endif

namespace links_test {
namespace {

constexpr int64_t kPeerWaitMs = 20000;

bool HaveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string Peers() { return LINKS_PEERS_DIR; }

void UpperEcho(void*, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
  if (kind == kCnxEventTerminal && !record.Text.empty()) record.Text = StrUpper(record.Text);
}

// A script-driver resource that answers each received line with "echo:".
class TEchoResource : public TNodFolder, public TScriptDriverPort {
  BRIXY_NOD_CLASS(TEchoResource)

 public:
  TComResult ReceiveData(TBuffer& buffer) override {
    uint32_t at = 0;
    while (buffer.FindByte('\n', 0, at)) {
      std::string line;
      buffer.CutStr(0, at + 1, line, false);
      out.AppendStr("echo:" + line);
    }
    return kComOk;
  }
  bool TransmitData(TBuffer*& buffer) override {
    buffer = &out;
    return true;
  }
  TBuffer out;

 protected:
  TEchoResource() = default;
};
BRIXY_NOD_CLASS_DEFINE(TEchoResource, TNodFolder)

int OpenFdCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

class LanSystemTest : public LanFixture {
 protected:
  TEchoResource* EchoFor(TNodConnexion* cnx, std::string_view name = "Echo") {
    auto* resource =
        static_cast<TEchoResource*>(root->AddChild(TEchoResource::StaticClass(), name, true));
    auto* alias = static_cast<TNodAliasConnexion*>(
        resource->AddChild(TNodAliasConnexion::StaticClass(), "Link", true));
    alias->SetTargetPath(cnx->FullPath());
    return resource;
  }
  TNodConnexionTCP* Server(uint8_t protocol) {
    TNodConnexionTCP* server = AddTcp("Srv", protocol, kCnxModeMultiServer);
    server->SetBoolean(true);
    EXPECT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
    return server;
  }
  bool WaitFor(const TPipedCommand& peer) {
    return RunUntil([&] { return peer.Done(); }, kPeerWaitMs);
  }
};

TEST_F(LanSystemTest, NcClientThroughTheTerminalServer) {
  if (!HaveProgram("nc")) GTEST_SKIP() << "nc (netcat-openbsd) is not installed";
  TNodConnexionTCP* server = Server(kProtocolTerminal);
  server->SetHandler({&UpperEcho, nullptr});
  // -N ends nc's side after its input: the answer still comes back.
  TPipedCommand nc("printf 'hello station\\r\\n' | nc -N 127.0.0.1 " +
                  std::to_string(ListenPort(server)));
  ASSERT_TRUE(WaitFor(nc));
  EXPECT_EQ(nc.Output(), "HELLO STATION\r\n");
  server->SetHandler({});
  server->SetBoolean(false);
}

TEST_F(LanSystemTest, NcClientOnTheTelnetConsole) {
  if (!HaveProgram("nc")) GTEST_SKIP() << "nc (netcat-openbsd) is not installed";
  TNodConnexionTCP* server = Server(kProtocolTelnet);
  TPipedCommand nc("printf 'help\\r\\nquit\\r\\n' | nc -N 127.0.0.1 " +
                  std::to_string(ListenPort(server)));
  ASSERT_TRUE(WaitFor(nc));
  const std::string out = nc.Output();
  EXPECT_EQ(out.rfind("brixy-Data-PC v10.2.3", 0), 0u) << out;
  EXPECT_NE(out.find("HELP QUIT\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 5), "Bye\r\n") << out;
  server->SetBoolean(false);
}

TEST_F(LanSystemTest, NcServerForTheTerminalClient) {
  if (!HaveProgram("nc")) GTEST_SKIP() << "nc (netcat-openbsd) is not installed";
  const uint16_t port = ClosedPort();
  // nc sends a line, then prints what the station answers; it ends when the
  // station closes the link.
  TPipedCommand nc("printf 'from nc\\n' | nc -l 127.0.0.1 " + std::to_string(port));
  TNodConnexionTCP* client = AddTcp("Client", kProtocolTerminal, kCnxModeCustomer, port);
  client->SetHandler({&UpperEcho, nullptr});
  TVODRecord rec;
  MakeValueLong(rec, 1);
  client->SetProperty(kCnxPropTentaTempo, rec);  // nc may listen a moment later
  client->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return nc.Output() == "FROM NC\n"; }, kPeerWaitMs)) << nc.Output();
  client->SetHandler({});
  client->SetBoolean(false);
  ASSERT_TRUE(WaitFor(nc));
}

TEST_F(LanSystemTest, PythonClientThroughTheScriptDriver) {
  TNodConnexionTCP* server = Server(kProtocolScriptDriver);
  EchoFor(server);
  TPipedCommand py("python3 " + Peers() + "/peer_client.py " + std::to_string(ListenPort(server)) +
                  " 'one\\ntwo\\nthree\\n'");
  ASSERT_TRUE(WaitFor(py));
  EXPECT_EQ(py.Output(), "echo:one\necho:two\necho:three\n");
  server->SetBoolean(false);
}

TEST_F(LanSystemTest, PythonServerForTheScriptDriverClient) {
  const uint16_t port = ClosedPort();
  TPipedCommand py("python3 " + Peers() + "/peer_server.py " + std::to_string(port) +
                  " 'ping\\n' 'echo:ping\\n'");
  TNodConnexionTCP* client = AddTcp("Client", kProtocolScriptDriver, kCnxModeCustomer, port);
  EchoFor(client);
  TVODRecord rec;
  MakeValueLong(rec, 1);
  client->SetProperty(kCnxPropTentaTempo, rec);
  client->SetBoolean(true);
  ASSERT_TRUE(WaitFor(py));
  EXPECT_EQ(py.Output(), "echo:ping\n");
  client->SetBoolean(false);
}

TEST_F(LanSystemTest, ClosedPortIsRefusedAndASilentAddressTimesOut) {
  TNodConnexionTCP* refused = AddTcp("Refused", kProtocolTerminal, kCnxModeCustomer, ClosedPort());
  refused->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return refused->Error() == kComRefused; }));
  refused->SetBoolean(false);

  const uint16_t port = ClosedPort();
  const std::string stop =
      (std::filesystem::temp_directory_path() / ("links-silent-" + std::to_string(port))).string();
  std::filesystem::remove(stop);
  TPipedCommand silent("python3 " + Peers() + "/silent_server.py " + std::to_string(port) + " " +
                      stop);
  ASSERT_TRUE(RunUntil([&] { return silent.Output().find("ready") != std::string::npos; },
                       kPeerWaitMs));
  TNodConnexionTCP* client = AddTcp("Silent", kProtocolTerminal, kCnxModeCustomer, port);
  client->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return client->Status() == kNetStart; }));
  tick_ms = 1000;  // a simulated second per loop tick
  ASSERT_TRUE(RunUntil([&] { return client->Error() == kComTimeOut; }, kPeerWaitMs));
  client->SetBoolean(false);
  std::ofstream(stop).put('x');
  ASSERT_TRUE(RunUntil([&] { return silent.Done(); }, kPeerWaitMs));
  std::filesystem::remove(stop);
}

TEST_F(LanSystemTest, TenThousandCyclesLeaveNothingBehind) {
  constexpr int kCycles = 10000;
  // The script driver answers inside the receive: no cycle waits for a tick.
  TNodConnexionTCP* server = Server(kProtocolScriptDriver);
  EchoFor(server);
  const uint16_t port = ListenPort(server);
  // Warm up once, then take the baseline.
  {
    TPeer p;
    ASSERT_TRUE(p.Connect(port));
    ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().size() == 1; }));
  }
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().empty(); }));
  const int fds = OpenFdCount();
  const uint32_t buffers = LiveBuffers();
  const uint32_t nodes = root->LiveNodes();

  // Server side: clients come, say something, are answered and leave.
  for (int i = 0; i < kCycles; ++i) {
    TPeer p;
    ASSERT_TRUE(p.Connect(port)) << i;
    ASSERT_TRUE(p.Send("x\n")) << i;
    ASSERT_TRUE(RunUntil([&] {
      p.Pump();
      return p.got == "echo:x\n";
    })) << i;
  }
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().empty(); }));

  // Client side: a connection opens and closes its link over and over.
  TNodConnexionTCP* client = AddTcp("Client", kProtocolScriptDriver, kCnxModeCustomer, port,
                                    /*autostart=*/false);
  TEchoResource* client_echo = EchoFor(client, "Echo2");
  client->SetBoolean(true);
  const uint32_t nodes_with_client = root->LiveNodes();
  for (int i = 0; i < kCycles; ++i) {
    client->SetStatus(kNetStart);
    ASSERT_TRUE(RunUntil([&] { return client->Status() == kNetRun; })) << i;
    client->CloseLink(kComOk);
  }
  ASSERT_TRUE(RunUntil([&] {
    return Listener(server)->Agents().empty() && lan->CvCount() == 1;
  }));
  EXPECT_EQ(root->LiveNodes(), nodes_with_client);
  TNod::Free(client);
  TNod::Free(client_echo);
  Pass();

  EXPECT_EQ(OpenFdCount(), fds);
  EXPECT_EQ(LiveBuffers(), buffers);
  EXPECT_EQ(root->LiveNodes(), nodes);
  EXPECT_EQ(server->BoundSessionCount(), 1u);
  EXPECT_EQ(loop->DeferredCount(), 0u);
  EXPECT_EQ(loop->WatchCount(), 1u);  // the listening socket
  server->SetBoolean(false);
}

}  // namespace
}  // namespace links_test
