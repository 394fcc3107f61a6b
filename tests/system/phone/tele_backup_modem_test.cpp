// The tele-backup through a real modem dialogue and a real PPP peer: the
// station's modem network on the scripted Hayes modem (tests/peers/
// hayes_modem.py), whose data leg after CONNECT is bridged to a second
// pseudo-terminal where the user-space PPP peer (tests/peers/ppp_peer.py)
// answers, demands PAP and routes the datagrams to a TUN device. The
// supervisor is a TCP listener of the test's network namespace at the far
// address: after the second lost LAN session the agent's backup call dials,
// logs in to PPP with the agent's user and password, and the station's
// protocol reaches the supervisor over the line.
//
// The LAN connection is a stand-in whose session events the test plays (the
// LAN itself is not what is tested here). Without root, a network namespace
// or /dev/net/tun the test is skipped and says why.
//
// The tree runs on the manual clock (100 ms a pass, each after a moment of
// real time); waits are bounded by passes.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/core/tele_pages.h"
#include "alarms/phone/tele_backup.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/links_test_support.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "remote/vop/vop_driver.h"
#include "resources/ress_registry.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/tcpip/tun_link.h"

extern char** environ;

namespace {

// The LAN link whose losses the test plays.
class TStandInLan : public TNodConnexion {
  BRIXY_NOD_CLASS(TStandInLan)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 987, kIconNode, 0); }
  void Connect() override {}

 protected:
  TStandInLan() = default;
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TStandInLan, TNodConnexion)

namespace {

constexpr const char* kSupervisorScript =
    "import socket,sys\n"
    "s=socket.socket();s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
    "s.bind(('0.0.0.0',4001));s.listen(1)\n"
    "out=open(sys.argv[1],'a',buffering=1);out.write('READY\\n')\n"
    "c,a=s.accept();out.write('ACCEPT '+a[0]+'\\n')\n"
    "c.settimeout(60)\n"
    "while True:\n"
    "  d=c.recv(4096)\n"
    "  if not d: break\n"
    "  out.write('D: '+d.hex()+'\\n')\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TeleBackupModemTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    const std::string why = tcpip_test::EnterTestNamespace();
    if (!why.empty()) GTEST_SKIP() << why;
    LinkFixture::SetUp();
    check_buffers = false;
    alarm_test::RegisterAlarmTestClasses();
    RegisterResourcesCoreClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    RegisterVOPProtocol();
    RegisterTeleBackupClasses();
    RegisterNodClass(TStandInLan::StaticClass());
    SetJrnlLinks(&links);
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    root->AddChild(TNodFolderUser::StaticClass(), "User", true);
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true);
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    hardware = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    ASSERT_NE(folder, nullptr);
    char dir[] = "/tmp/bxbackupXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    root->AssignMissingIDs();
  }

  void TearDown() override {
    if (root) {
      if (net != nullptr) {
        net->SetBoolean(false);
        Pass();
      }
      root.reset();
    }
    modem.Stop();
    for (pid_t& pid : pids_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    bridge_.Stop();
    if (!work_.empty()) {
      for (const char* name : {"/ppp", "/supervisor"}) unlink((work_ + name).c_str());
      rmdir(work_.c_str());
    }
    std::system("ip link del pppt1 >/dev/null 2>&1");
    SetJrnlLinks(nullptr);
    if (root) LinkFixture::TearDown();
  }

  void Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    pids_.push_back(pid);
  }
  bool WaitFor(const std::string& path, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (ReadFile(path).find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

  // The far end (PPP peer on the bridge, the supervisor), the modem and
  // the station's modem network, idle.
  void StartLine() {
    ASSERT_TRUE(bridge_.Start()) << bridge_.Failure();
    char far_side[PATH_MAX];
    char bridge_side[PATH_MAX];
    ASSERT_NE(realpath(bridge_.B().c_str(), far_side), nullptr);
    ASSERT_NE(realpath(bridge_.A().c_str(), bridge_side), nullptr);
    Spawn({"python3", std::string(PEERS_DIR) + "/ppp_peer.py", far_side, work_ + "/ppp", "--tun",
           "pppt1", "--address", "10.7.0.1", "--demand", "pap", "--secret-user", "station7",
           "--secret", "ppp-pass"});
    ASSERT_TRUE(WaitFor(work_ + "/ppp", "READY")) << "the PPP peer did not start";
    Spawn({"python3", "-c", kSupervisorScript, work_ + "/supervisor"});
    ASSERT_TRUE(WaitFor(work_ + "/supervisor", "READY")) << "the supervisor did not start";
    ASSERT_TRUE(modem.Start(PEERS_DIR, {"--bridge", bridge_side})) << modem.Failure();
    net = static_cast<TNodNetU*>(hardware->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    ppp = dynamic_cast<TNodProtocolPPP*>(net->PPP());
    ASSERT_NE(ppp, nullptr);
    ppp->SetChildBoolean(kPppPropPAPCanAuth, true);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetMonitor(true);
    net->SetBoolean(true);
    ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 2000)) << modem.Log();
  }

  bool Run(const std::function<bool()>& done, int passes = 3000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Pass(100);
    }
    return done();
  }
  void LoseSession() {
    TSocketEventRecord rec;
    lan->SocketEvent(nullptr, kCnxEventAttached, rec);
    lan->SocketEvent(nullptr, kCnxEventClosed, rec);
  }
  std::string Traces() const {
    TBuffer ring;
    if (net == nullptr || net->TraceRing() == nullptr) return {};
    net->TraceRing()->Export(ring);
    return std::string(ring.View());
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TModemSim modem;
  TPtyPair bridge_;
  std::vector<pid_t> pids_;
  std::string work_;
  TNodFolderTelegestion* folder = nullptr;
  TNod* hardware = nullptr;
  TNodNetU* net = nullptr;
  TNodProtocolPPP* ppp = nullptr;
  TStandInLan* lan = nullptr;
};

TEST_F(TeleBackupModemTest, TheSecondLostSessionBringsTheSupervisorBackOverAPppCall) {
  StartLine();
  lan = NodCast<TStandInLan>(root->AddChild(TStandInLan::StaticClass(), "LAN", true));
  ASSERT_NE(lan, nullptr);
  lan->SetProtocol(3);
  lan->SetBoolean(true);
  auto* agent =
      NodCast<TNodAgentTeleSecours>(folder->NewAgent(TNodAgentTeleSecours::StaticClass()));
  ASSERT_NE(agent, nullptr);
  agent->PropertyNode(kBackupPropPhoneNumber)->SetText("0155667788");
  agent->PropertyNode(kBackupPropUser)->SetText("station7");
  agent->PropertyNode(kBackupPropPSW)->SetText("ppp-pass");
  agent->PropertyNode(kBackupPropDestIP)->SetText("10.7.0.1");
  TVODRecord port;
  MakeValueLong(port, 4001);
  agent->SetProperty(kBackupPropDestPort, port);
  agent->PropertyNode(kBackupPropCnx)->SetText(lan->FullPath());
  agent->SetBoolean(true);
  Run([] { return false; }, 10);

  LoseSession();
  Run([] { return false; }, 320);  // the reconnect spacing
  EXPECT_EQ(agent->Backup(), nullptr);
  EXPECT_EQ(modem.Log().find("DIAL:"), std::string::npos) << modem.Log();
  LoseSession();
  const int64_t lost_ms = clock.MonotonicMs();
  ASSERT_TRUE(Run([&] { return agent->Backup() != nullptr; }, 50));

  const std::string supervisor = work_ + "/supervisor";
  std::string seen;
  ASSERT_TRUE(Run([&] {
    if (TATActionTeleSecours* b = agent->Backup()) {
      std::string now = std::to_string(b->State()) + "/" + std::to_string(b->Result()) + "/" +
                        std::to_string(b->CallStep()) + " cnxat=" +
                        std::to_string(net->CnxAT()->Status()) + "," +
                        std::to_string(int(net->CnxAT()->Error())) + " ph=" + std::to_string(net->Phase());
      if (seen.size() < 4000 && seen.find(now) == std::string::npos) seen += now + " | ";
    }
    return ReadFile(supervisor).find("D: ") != std::string::npos; }, 900))
      << seen << "\n"
      << modem.Log() << ReadFile(work_ + "/ppp") << ReadFile(supervisor) << Traces();
  // A figure for bench/README.md, in station time (not a goal checked
  // here): from the lost session to the protocol's bytes at the supervisor.
  RecordProperty("station_ms_to_protocol", std::to_string(clock.MonotonicMs() - lost_ms));
  std::printf("backup: the protocol reached the supervisor %lld ms (station time) after the "
              "second lost session\n", static_cast<long long>(clock.MonotonicMs() - lost_ms));
  EXPECT_NE(modem.Log().find("0155667788"), std::string::npos) << modem.Log();
  const std::string ppp_log = ReadFile(work_ + "/ppp");
  EXPECT_NE(ppp_log.find("AUTH-OK"), std::string::npos) << ppp_log;
  EXPECT_NE(ppp_log.find("IP-UP"), std::string::npos) << ppp_log;
  // The supervisor sees the station at its address on the line.
  EXPECT_NE(ReadFile(supervisor).find("ACCEPT 192.168.2.10"), std::string::npos)
      << ReadFile(supervisor);
  ASSERT_NE(agent->Backup(), nullptr);
  EXPECT_EQ(agent->Backup()->CallStep(), kCallConnected);
  // The password never reaches the line's trace.
  EXPECT_EQ(Traces().find("ppp-pass"), std::string::npos);
}

}  // namespace
