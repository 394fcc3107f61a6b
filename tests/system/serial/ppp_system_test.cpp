// PPP on a modem network against a peer on a real serial line: a socat
// pseudo-terminal pair, on whose other side a user-space PPP peer
// (tests/peers/ppp_peer.py) negotiates LCP, authentication and IPCP and
// then bridges the datagrams to a TUN device. Linux's ping then reaches
// the station's own stack through the line.
//
// The kernel's PPP driver (and so pppd) is not available in the test
// containers, hence the user-space peer. Without root, a network namespace
// or /dev/net/tun the tests are skipped and say why.
//
// The tree runs on the manual clock (20 ms a pass, each after 10 ms of
// real time); waits are bounded by a number of passes.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/links_test_support.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "tests/system/station/piped_command.h"
#include "tests/system/tcpip/tun_link.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

extern char** environ;

namespace {

class PppSystem : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    const std::string why = tcpip_test::EnterTestNamespace();
    if (!why.empty()) GTEST_SKIP() << why;
    LinkFixture::SetUp();
    RegisterUserClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    if (TNodFolderUser::Instance() == nullptr) {
      root->AddChild(TNodFolderUser::StaticClass(), "User", false);
    }
    ASSERT_TRUE(pair_.Start()) << pair_.Failure();
    char dir[] = "/tmp/bxpppXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    log_ = work_ + "/log";
  }

  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Pass();
      root->DeleteChild(net);
      net = nullptr;
      Pass();
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pair_.Stop();
    if (!work_.empty()) {
      unlink(log_.c_str());
      rmdir(work_.c_str());
    }
    std::system("ip link del pppt0 >/dev/null 2>&1");
    if (root) LinkFixture::TearDown();
  }

  void StartPeer(std::vector<std::string> extra) {
    char side[PATH_MAX];
    ASSERT_NE(realpath(pair_.B().c_str(), side), nullptr);
    std::vector<std::string> args = {"python3", std::string(PEERS_DIR) + "/ppp_peer.py", side,
                                     log_,      "--tun",  "pppt0",  "--address", "10.7.0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    ASSERT_TRUE(LogHas("READY")) << "the PPP peer did not start";
  }

  // A modem network on the line without modem dialogue: PPP starts at once.
  void MakeNet(bool incoming, std::function<void(TNodProtocolPPP*)> setup = nullptr) {
    char side[PATH_MAX];
    ASSERT_NE(realpath(pair_.A().c_str(), side), nullptr);
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->Hayes()->SetBoolean(false);
    net->AutoConf()->SetBoolean(false);
    ppp = dynamic_cast<TNodProtocolPPP*>(net->PPP());
    ASSERT_NE(ppp, nullptr);
    if (setup) setup(ppp);
    net->SetChildText(kModemPropFormat, std::string(side) + "|115200|N|8|1");
    net->SetCallIncoming(incoming);
    net->SetMonitor(true);
    net->SetBoolean(true);
  }

  bool RunUntil(const std::function<bool()>& done, int passes = 3000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(10000);
      Pass(20);
    }
    return done();
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }

  std::string Traces() const {
    TBuffer ring;
    if (net == nullptr || net->TraceRing() == nullptr) return {};
    net->TraceRing()->Export(ring);
    return std::string(ring.View());
  }

  // Pings the station from Linux through the line.
  std::string Ping() {
    TPipedCommand ping("ping -n -c 3 -i 0.3 -W 5 192.168.2.10 2>&1");
    RunUntil([&] { return ping.Done(); }, 6000);
    return ping.Output();
  }

  TPtyPair pair_;
  std::string work_;
  std::string log_;
  pid_t pid_ = -1;
  TNodNetU* net = nullptr;
  TNodProtocolPPP* ppp = nullptr;
};

TEST_F(PppSystem, DialledLinkAuthenticatesByPapAndAnswersPing) {
  // The provider demands PAP; the station answers with the stack's ISP
  // credentials and learns a name server.
  TNodTCPIP::Instance()->SetChildText(kTcpipPropISPLogon, "station7");
  TNodTCPIP::Instance()->SetChildText(kTcpipPropISPPsw, "isp-pass");
  StartPeer({"--demand", "pap", "--secret-user", "station7", "--secret", "isp-pass", "--dns",
             "10.7.0.53"});
  MakeNet(false, [](TNodProtocolPPP* p) { p->SetChildBoolean(kPppPropPAPCanAuth, true); });
  ASSERT_TRUE(RunUntil([&] { return LogHas("IP-UP") && ppp->Phase() == kPppPhaseIp; }))
      << Log() << Traces();
  EXPECT_TRUE(LogHas("AUTH-OK them"));
  EXPECT_TRUE(LogHas("IP-UP station=192.168.2.10"));
  EXPECT_EQ(TNodTCPIP::Instance()->WanDnsServer(), 0x0A070035u);
  EXPECT_EQ(net->Address(), 0xC0A8020Au);
  const std::string out = Ping();
  EXPECT_NE(out.find(" 0% packet loss"), std::string::npos) << out << Traces();
  EXPECT_EQ(Traces().find("isp-pass"), std::string::npos);
}

TEST_F(PppSystem, IncomingCallerAuthenticatesByPapThenPings) {
  TNodUser* user = TNodFolderUser::Instance()->GetOrCreateUser("caller", 2, false);
  user->SetPassword("caller-pass");
  user->SetBoolean(true);
  StartPeer({"--user", "caller", "--password", "caller-pass"});
  MakeNet(true);
  ASSERT_TRUE(RunUntil([&] { return LogHas("IP-UP") && ppp->Phase() == kPppPhaseIp; }))
      << Log() << Traces();
  EXPECT_TRUE(LogHas("STATION-DEMANDS pap"));
  EXPECT_TRUE(LogHas("AUTH-OK"));
  const std::string out = Ping();
  EXPECT_NE(out.find(" 0% packet loss"), std::string::npos) << out << Traces();
  EXPECT_EQ(Traces().find("caller-pass"), std::string::npos);
}

TEST_F(PppSystem, IncomingCallerWithAWrongPasswordIsHungUp) {
  TNodUser* user = TNodFolderUser::Instance()->GetOrCreateUser("caller", 2, false);
  user->SetPassword("caller-pass");
  user->SetBoolean(true);
  StartPeer({"--user", "caller", "--password", "guess"});
  MakeNet(true);
  ASSERT_TRUE(RunUntil([&] { return LogHas("AUTH-FAIL"); })) << Log() << Traces();
  ASSERT_TRUE(RunUntil([&] { return Traces().find("PPP Error") != std::string::npos; }))
      << Traces();
  EXPECT_FALSE(LogHas("IP-UP"));
}

TEST_F(PppSystem, IncomingCallerAnswersAChapChallenge) {
  TNodUser* system = TNodUser::FindUserByIdentity(TNodFolderUser::Instance(), "SYSTEM");
  ASSERT_NE(system, nullptr);
  system->SetBoolean(true);
  system->SetPassword("link-secret");
  StartPeer({"--user", "SYSTEM", "--password", "link-secret"});
  MakeNet(true, [](TNodProtocolPPP* p) { p->SetChildBoolean(kPppPropCHAPWantAuth, true); });
  ASSERT_TRUE(RunUntil([&] { return LogHas("IP-UP") && ppp->Phase() == kPppPhaseIp; }))
      << Log() << Traces();
  EXPECT_TRUE(LogHas("STATION-DEMANDS chap"));
  const std::string out = Ping();
  EXPECT_NE(out.find(" 0% packet loss"), std::string::npos) << out << Traces();
}

}  // namespace
