// System tests of the station's own TCP/IP stack with the Linux kernel as
// the peer: the stack runs on a TUN device (station 10.9.0.2, kernel
// 10.9.0.1) inside a network namespace of the test process, and real
// programs talk to it: ping (ICMP echo, also fragmented), nc -u (UDP),
// nc (TCP through an own-stack channel and the terminal driver), curl (a
// station page), dnsmasq (the name cache) and port forwarding to a server
// behind a second TUN link.
//
// Without root, network namespaces or /dev/net/tun the tests are skipped
// and say why. Each peer runs as a child process read by a thread of the
// test; the stack stays on the test's main thread; every wait is bounded.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "links/core/console_drivers.h"
#include "links/core/links_test_support.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/tcpip_node.h"
#include "tests/system/station/piped_command.h"
#include "tests/system/tcpip/tun_link.h"
#include "tree/core/class_registry.h"
#include "web/server/http_driver.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace tcpip_test {
namespace {

using links_test::LinkFixture;

constexpr uint32_t kStation = 0x0A090002;  // 10.9.0.2
constexpr uint32_t kMask = 0xFFFFFF00;
constexpr int64_t kPeerWaitMs = 30000;

void UpperEcho(void*, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
  if (kind == kCnxEventTerminal && !record.Text.empty()) record.Text = StrUpper(record.Text);
}

// A UDP endpoint of the test on the stack: answers each datagram in upper
// case.
class TUpperUdp : public TSocketOwner {
 public:
  void SocketEvent(TTCPIPSocket* socket, int event) override {
    if (event == kSockAttached) this->socket = socket;
    if (event == kSockClosed || event == kSockDestroyed) this->socket = nullptr;
    if (event != kSockDataReceived || socket->RxBuffer() == nullptr) return;
    const std::string text = StrUpper(socket->RxBuffer()->View());
    socket->RxBuffer()->Clear();
    socket->TxBuffer()->AppendStr(text);
  }
  TTCPIPSocket* socket = nullptr;
};

// A TCP endpoint of the test on the stack: one connection, answered in
// upper case, closed once the peer has ended and everything went back.
class TUpperTcp : public TSocketOwner {
 public:
  void SocketEvent(TTCPIPSocket* socket, int event) override {
    if (event == kSockClosed || event == kSockDestroyed) return;
    if (event == kSockStateChanged && socket->State == kTcpCloseWait) peer_ended = true;
    Move(socket);
  }
  void Move(TTCPIPSocket* socket) {
    TBuffer* rx = socket->RxBuffer();
    TBuffer* tx = socket->TxBuffer();
    if (rx == nullptr || tx == nullptr) return;
    const uint32_t room = tx->MinCapacity() > tx->Count() ? tx->MinCapacity() - tx->Count() : 0;
    const uint32_t n = std::min(room, rx->Count());
    if (n != 0) {
      tx->AppendStr(StrUpper(rx->View().substr(0, n)));
      rx->DeleteRange(0, n, false);
    }
    if (peer_ended && rx->Count() == 0 && tx->Count() == 0 && !closed) {
      closed = true;
      socket->Close();
    }
  }
  bool peer_ended = false;
  bool closed = false;
};

class TunSystemTest : public LinkFixture {
 protected:
  void SetUp() override {
    const std::string why = EnterTestNamespace();
    if (!why.empty()) GTEST_SKIP() << why;
    LinkFixture::SetUp();
    RegisterLinksTcpipClasses();
    RegisterNodClass(TNodNetTun::StaticClass());
    stack = static_cast<TNodTCPIP*>(root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true));
    ASSERT_NE(stack, nullptr);
    net = static_cast<TNodNetTun*>(root->AddChild(TNodNetTun::StaticClass(), "Tun", true));
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->InterfaceNumber(), 0);
    const int fd = OpenTun("tunst0");
    if (fd < 0) GTEST_SKIP() << "the TUN device could not be made";
    ASSERT_EQ(std::system("ip addr add 10.9.0.1/24 dev tunst0 && ip link set tunst0 up"), 0);
    // Switching the network on configures its link (down first); the
    // device is its link from then on.
    net->SetBoolean(true);
    Pass();
    net->Bind(fd, kStation, kMask);
    Pass();
    loop->SetTickHandler([this] {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
      net->Pump();
    });
  }
  void TearDown() override {
    if (loop) loop->SetTickHandler(nullptr);
    if (root) LinkFixture::TearDown();
  }
  bool RunUntil(const std::function<bool()>& done, int64_t ms = kPeerWaitMs) {
    return loop->RunUntil(done, ms) == THostLoop::TRunEnd::kDone;
  }
  bool WaitFor(const TPipedCommand& peer) {
    return RunUntil([&] { return peer.Done(); });
  }
  TNodConnexionTCP* TerminalServer(uint16_t port) {
    auto* cnx = static_cast<TNodConnexionTCP*>(
        net->AddChild(TNodConnexionTCP::StaticClass(), "Term", true));
    cnx->Setup(true, 2, ":", net->FullPath(), "", kProtocolTerminal, kCnxModeMultiServer);
    cnx->SetHotePort(port);
    cnx->SetHandler({&UpperEcho, nullptr});
    cnx->SetBoolean(true);
    return cnx;
  }

  TNodTCPIP* stack = nullptr;
  TNodNetTun* net = nullptr;
};

TEST_F(TunSystemTest, PingIsAnswered) {
  if (std::system("command -v ping >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ping";
  // 3000 bytes of data leave Linux as two fragments and come back so.
  for (const char* size : {"56", "3000"}) {
    TPipedCommand ping(std::string("ping -c 3 -i 0.2 -W 5 -s ") + size + " 10.9.0.2 2>&1");
    ASSERT_TRUE(WaitFor(ping));
    EXPECT_NE(ping.Output().find("3 received"), std::string::npos) << size << ping.Output();
  }
  EXPECT_EQ(stack->ReassemblyCount(), 0u);
}

TEST_F(TunSystemTest, UdpDatagramsAreAnswered) {
  TUpperUdp owner;
  TTCPIPSocket* socket = nullptr;
  ASSERT_EQ(stack->OpenSocket(net->InterfaceNumber(), {{kStation, 7000}, {}}, socket, &owner,
                              true, kIpKindUdp),
            kComOk);
  TPipedCommand nc("printf 'hello station\\n' | nc -u -w 2 10.9.0.2 7000");
  ASSERT_TRUE(WaitFor(nc));
  EXPECT_EQ(nc.Output(), "HELLO STATION\n");
  socket->SetOwner(nullptr);
  socket->Close();
}

TEST_F(TunSystemTest, TcpClientsAreServedThroughTheTerminalDriver) {
  TerminalServer(2323);
  Pass();
  // -N ends nc's side after its input: the answer must still come back
  // (the station's side stays open in CLOSE_WAIT until it has answered).
  TPipedCommand nc("printf 'hello station\\r\\n' | nc -N -w 10 10.9.0.2 2323");
  ASSERT_TRUE(WaitFor(nc));
  EXPECT_EQ(nc.Output(), "HELLO STATION\r\n");
  // A second client after the first: the port still listens.
  TPipedCommand again("printf 'again\\r\\n' | nc -N -w 10 10.9.0.2 2323");
  ASSERT_TRUE(WaitFor(again));
  EXPECT_EQ(again.Output(), "AGAIN\r\n");
}

TEST_F(TunSystemTest, LongInputComesBackWholeThroughTheTerminalDriver) {
  TerminalServer(2325);
  Pass();
  // About 100 KB: far more than the socket's buffers and the terminal's
  // 255 bytes a tick, with the peer's end arriving long before the answer
  // has gone back.
  TPipedCommand nc(
      "for i in $(seq 1 3500); do printf 'line %05d of the transfer\\r\\n' $i; done | "
      "nc -N -w 30 10.9.0.2 2325 | md5sum");
  TPipedCommand want(
      "for i in $(seq 1 3500); do printf 'LINE %05d OF THE TRANSFER\\r\\n' $i; done | md5sum");
  ASSERT_TRUE(RunUntil([&] { return nc.Done(); }, 120000));
  ASSERT_TRUE(WaitFor(want));
  EXPECT_EQ(nc.Output(), want.Output());
}

TEST_F(TunSystemTest, ManySegmentsComeBackWhole) {
  TUpperTcp owner;
  TTCPIPSocket* socket = nullptr;
  ASSERT_EQ(stack->OpenSocket(net->InterfaceNumber(), {{kStation, 2324}, {}}, socket, &owner,
                              true, kIpKindTcp),
            kComOk);
  // 3000 lines (about 84 KB): many windows' worth in both directions, then
  // the peer's half-close while the answer is still on its way.
  TPipedCommand nc(
      "for i in $(seq 1 3000); do printf 'line %05d of the transfer\\r\\n' $i; done | "
      "nc -N -w 20 10.9.0.2 2324 | md5sum");
  TPipedCommand want(
      "for i in $(seq 1 3000); do printf 'LINE %05d OF THE TRANSFER\\r\\n' $i; done | md5sum");
  ASSERT_TRUE(WaitFor(nc));
  ASSERT_TRUE(WaitFor(want));
  EXPECT_EQ(nc.Output(), want.Output());
  EXPECT_TRUE(owner.closed);
  socket->SetOwner(nullptr);
}

// dnsmasq on the kernel's side of the TUN link answers for two names; the
// name cache asks it through a DNS connection node of the own stack.
class DnsServerOnTheLink {
 public:
  DnsServerOnTheLink() {
    pid_file_ = "/tmp/tcpip-dnsmasq-" + std::to_string(getpid()) + ".pid";
    const std::string command =
        "dnsmasq -C /dev/null --no-resolv --no-hosts --bind-interfaces "
        "--listen-address=10.9.0.1 --port=53 --address=/station.test/10.1.2.3 "
        "--address=/missing.test/ --pid-file=" + pid_file_ + " 2>&1";
    started_ = std::system(command.c_str()) == 0;
  }
  ~DnsServerOnTheLink() {
    FILE* f = std::fopen(pid_file_.c_str(), "r");
    if (f == nullptr) return;
    int pid = 0;
    if (std::fscanf(f, "%d", &pid) == 1 && pid > 0) kill(pid, SIGTERM);
    std::fclose(f);
    std::remove(pid_file_.c_str());
  }
  bool Started() const { return started_; }

 private:
  std::string pid_file_;
  bool started_ = false;
};

TEST_F(TunSystemTest, NamesAreResolvedThroughADnsConnection) {
  if (std::system("command -v dnsmasq >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dnsmasq";
  DnsServerOnTheLink server;
  ASSERT_TRUE(server.Started());
  stack->SetDnsServer(1, 0x0A090001);
  stack->SetDnsServer(2, 0);
  auto* dns = static_cast<TNodConnexionTCP*>(
      net->AddChild(TNodConnexionTCP::StaticClass(), "Dns", true));
  dns->Setup(false, 2, ":", net->FullPath(), "", kProtocolDNS, kCnxModeCustomer);
  dns->SetDestPort(53);
  dns->SetBoolean(true);
  Pass();
  TNameCache& names = stack->Names();
  uint32_t address = 0;
  EXPECT_FALSE(names.Resolve("station.test", address, UptimeSecs()));
  EXPECT_FALSE(names.Resolve("missing.test", address, UptimeSecs()));
  const auto settled = [&](const char* name) {
    const int i = names.Find(name);
    return i >= 0 && !names.Entries[size_t(i)].Pending();
  };
  ASSERT_TRUE(RunUntil([&] { return settled("station.test") && settled("missing.test"); }));
  const TNameEntry& known = names.Entries[size_t(names.Find("station.test"))];
  EXPECT_EQ(known.Result, 0);
  EXPECT_EQ(known.Address, 0x0A010203u);
  EXPECT_TRUE(names.Resolve("STATION.test", address, UptimeSecs()));
  EXPECT_EQ(address, 0x0A010203u);
  const TNameEntry& unknown = names.Entries[size_t(names.Find("missing.test"))];
  EXPECT_EQ(unknown.Result, ComCode(kComNo));
  EXPECT_EQ(unknown.Address, 0u);
  // The connection is handed back after each lookup.
  ASSERT_TRUE(RunUntil([&] { return stack->DnsConnexion() == nullptr; }));
  EXPECT_TRUE(dns->Handler().IsNil());
}

// A station page of known content, some segments long.
class TPlainPage : public TNodFolder {
  BRIXY_NOD_CLASS(TPlainPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    page.BeginRaw();
    page.WriteMarkup(Body());
    page.EndRaw();
  }
  static std::string Body() {
    std::string body;
    for (int i = 0; body.size() < 20000; ++i) body += "row " + std::to_string(i) + "\n";
    return body;
  }

 protected:
  TPlainPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPlainPage, TNodFolder)

TEST_F(TunSystemTest, CurlFetchesAStationPage) {
  if (std::system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no curl";
  RegisterHttpDriver();
  auto* page = static_cast<TPlainPage*>(root->AddChild(TPlainPage::StaticClass(), "Plain", true));
  page->SetViewLevel(0);
  auto* http = static_cast<TNodConnexionTCP*>(
      net->AddChild(TNodConnexionTCP::StaticClass(), "Web", true));
  http->Setup(true, 2, ":", net->FullPath(), "", kProtocolHTTP, kCnxModeMultiServer);
  http->SetHotePort(8080);
  http->SetBoolean(true);
  Pass();
  // HTTP/1.1 with keep-alive, then HTTP/1.0 (the client ends its side
  // after the request).
  for (const char* version : {"--http1.1", "--http1.0"}) {
    TPipedCommand curl(std::string("curl -s -m 30 ") + version +
                       " http://10.9.0.2:8080/Plain-0 | md5sum");
    TPipedCommand want("printf '%s' '" + TPlainPage::Body() + "' | md5sum");
    ASSERT_TRUE(WaitFor(curl));
    ASSERT_TRUE(WaitFor(want));
    EXPECT_EQ(curl.Output(), want.Output()) << version;
  }
  http->SetBoolean(false);
  Pass();
  UnregisterProtocolClass(kProtocolHTTP);
}

// Port forwarding between two TUN links: the kernel connects to the
// station's 10.9.0.2:8080 and reaches its own listener on 10.9.1.1:7000
// behind the station's second interface (10.9.1.2), and back.
TEST_F(TunSystemTest, PortForwardingPassesAConnectionToTheServerBehind) {
  RegisterNodClass(TNodNetTun::StaticClass());
  auto* second = static_cast<TNodNetTun*>(root->AddChild(TNodNetTun::StaticClass(), "Tun2", true));
  ASSERT_NE(second, nullptr);
  const int fd = OpenTun("tunst1");
  if (fd < 0) GTEST_SKIP() << "the second TUN device could not be made";
  ASSERT_EQ(std::system("ip addr add 10.9.1.1/24 dev tunst1 && ip link set tunst1 up"), 0);
  second->SetBoolean(true);
  Pass();
  second->Bind(fd, 0x0A090102, kMask);
  Pass();
  loop->SetTickHandler([this, second] {
    clock.Advance(10);
    ClockTick();
    root->RunTasks();
    net->Pump();
    second->Pump();
  });
  stack->SetNatEnabled(true);
  stack->Nat().ReadRulesText("8080|10.9.1.1|7000|True|1|\r");
  ASSERT_EQ(stack->Nat().UsedRules(), 1u);

  TPipedCommand server("printf 'from the server\\n' | nc -l -N -w 20 10.9.1.1 7000");
  // The listener is up once ss shows it.
  ASSERT_TRUE(RunUntil([] {
    return std::system("ss -ltn | grep -q '10.9.1.1:7000'") == 0;
  }));
  TPipedCommand client("printf 'from the client\\n' | nc -N -w 20 10.9.0.2 8080");
  ASSERT_TRUE(WaitFor(client));
  ASSERT_TRUE(WaitFor(server));
  EXPECT_EQ(client.Output(), "from the server\n");
  EXPECT_EQ(server.Output(), "from the client\n");
  // The translation is shown as in use.
  const int32_t now = UptimeSecs();
  const auto live = std::count_if(stack->Nat().Entries.begin(), stack->Nat().Entries.end(),
                                  [now](const TNatEntry& e) { return e.Expiry >= now; });
  EXPECT_EQ(live, 1);
  loop->SetTickHandler(nullptr);
}

TEST_F(TunSystemTest, ClosedPortAnswersWithAReset) {
  // nc gets "Connection refused" at once instead of waiting out its time.
  TPipedCommand nc("nc -z -w 5 10.9.0.2 2399; echo rc=$?");
  ASSERT_TRUE(WaitFor(nc));
  EXPECT_EQ(nc.Output(), "rc=1\n");
}

}  // namespace
}  // namespace tcpip_test
