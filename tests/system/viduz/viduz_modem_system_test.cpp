// The VidUZ server's modem commands against the station's modem network,
// which talks to the scripted Hayes modem of tests/peers over a socat pty
// pair: MODEM? reads the line's state letters, MODEM! A dials the number
// the peer sends, MODEM! V hangs up.
//
// The tree runs on the manual clock (100 ms a pass); between passes the
// modem simulator gets a moment of real time. Waits are bounded by passes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_test_support.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_server.h"
#include "remote/viduz/viduz_test_support.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"

namespace {

using viduz_test::Replies;
using viduz_test::Request;
using viduz_test::TVidUZTestConnexion;
using viduz_test::TVidUZTestCv;
using viduz_test::TVidUZTestNet;

constexpr const char* kInstPassword = "Inst-Modem-5r";

class VidUZModem : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    users_test::RegisterAll();
    RegisterVidUZProtocols();
    InstallVidUZServer();
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    auto* users =
        NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    TNodUser* inst = users->GetOrCreateUser("inst", kUserLevelInstaller, false);
    ASSERT_NE(inst, nullptr);
    inst->SetPassword(kInstPassword);
    vnet = static_cast<TVidUZTestNet*>(root->AddChild(TVidUZTestNet::StaticClass(), "VNet", true));
    vnet->SetBoolean(true);
    Pass();
  }
  void TearDown() override {
    if (modem_net != nullptr) {
      modem_net->SetBoolean(false);
      Pass();
      root->DeleteChild(modem_net);
      modem_net = nullptr;
      Pass();
    }
    modem.Stop();
    LinkFixture::TearDown();
  }

  void StartModem(std::vector<std::string> extra) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(extra))) << modem.Failure();
    ASSERT_LE(modem.Device().size(), 15u) << modem.Device();
    modem_net = static_cast<TNodNetU*>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    ASSERT_NE(modem_net, nullptr);
    modem_net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    modem_net->SetBoolean(true);
    ASSERT_TRUE(RunUntil([&] { return modem_net->IsReadyToDial(); })) << modem.Log();
  }

  // The answering VidUZ connection, nobody logged in yet.
  void Open() {
    cnx = static_cast<TVidUZTestConnexion*>(
        vnet->AddChild(TVidUZTestConnexion::StaticClass(), "VZ", true));
    cnx->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    cv = vnet->cv;
    ASSERT_NE(cv, nullptr);
  }
  // The same, the installer logged in.
  void Answer() {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Ask("ACCES\tinst:" + std::string(kInstPassword)), "STATUT|000|Ok");
  }

  // One request and its reply.
  std::string Ask(const std::string& payload) {
    const size_t before = Replies(cv->sent).size();
    cv->Feed(Request(payload));
    Pass();
    const auto replies = Replies(cv->sent);
    return replies.size() > before ? replies.back() : "<no reply>";
  }

  bool RunUntil(const std::function<bool()>& done, int passes = 2000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Pass(100);
    }
    return done();
  }
  bool Connected() const { return modem_net->IsConnected(); }

  TModemSim modem;
  TNodNetU* modem_net = nullptr;
  TVidUZTestNet* vnet = nullptr;
  TVidUZTestConnexion* cnx = nullptr;
  TVidUZTestCv* cv = nullptr;
};

TEST_F(VidUZModem, WithoutModemNetworkTheModemCommandsAnswerProtocolError) {
  Answer();
  EXPECT_EQ(Ask("MODEM?"), "STATUT|128|Err.Protocol");
  EXPECT_EQ(Ask("MODEM!\tA\t0123"), "STATUT|128|Err.Protocol");
  EXPECT_EQ(Ask("DIRAPP?"), "STATUT|001|End");
}

TEST_F(VidUZModem, DialsTheNumberAndReportsTheLineLetters) {
  StartModem({"--no-answer", "0999"});
  Answer();
  EXPECT_EQ(Ask("DIRAPP?"), "DIRAPP=|1");
  EXPECT_EQ(Ask("MODEM?"), "MODEM=|V|.|");  // idle, no call ended yet
  EXPECT_EQ(Ask("MODEM!\tQ"), "STATUT|133|Err.Parameter");

  // The number up to the first "*" is dialled.
  ASSERT_EQ(Ask("MODEM!\ta\t0123456789*77"), "STATUT|000|Ok");
  ASSERT_TRUE(RunUntil([&] { return Connected(); }, 600)) << modem.Log();
  EXPECT_TRUE(modem.LogHas("DIAL:0123456789\n")) << modem.Log();
  // Connected: "00" twice, then "05" from the third MODEM? on.
  EXPECT_EQ(Ask("MODEM?"), "MODEM=|C|00|");
  EXPECT_EQ(Ask("MODEM?"), "MODEM=|C|00|");
  EXPECT_EQ(Ask("MODEM?"), "MODEM=|C|05|");
  EXPECT_EQ(Ask("MODEM?"), "MODEM=|C|05|");
  // A modem in a call does not dial again.
  EXPECT_EQ(Ask("MODEM!\tA\t0456"), "STATUT|002|Busy");

  // V hangs up; the modem comes back idle.
  EXPECT_EQ(Ask("MODEM!\tV"), "STATUT|000|Ok");
  ASSERT_TRUE(RunUntil([&] { return modem_net->IsReadyToDial(); }, 600)) << modem.Log();
  EXPECT_EQ(Ask("MODEM?").rfind("MODEM=|V|", 0), 0u);

  // A number that does not answer: the call ends with "X" (until the
  // dialogue starts the modem over), and the line comes back idle.
  ASSERT_EQ(Ask("MODEM!\tA\t0999"), "STATUT|000|Ok");
  ASSERT_TRUE(RunUntil([&] { return modem.LogHas("DIAL:0999"); }, 600)) << modem.Log();
  std::string ended;
  ASSERT_TRUE(RunUntil(
      [&] {
        ended = Ask("MODEM?");
        return ended.find("|X|") != std::string::npos;
      },
      300))
      << ended << "\n"
      << modem.Log();
  EXPECT_EQ(ended.rfind("MODEM=|", 0), 0u) << ended;
  ASSERT_TRUE(RunUntil([&] { return modem_net->IsReadyToDial(); }, 600)) << modem.Log();
  EXPECT_EQ(Ask("MODEM?").rfind("MODEM=|V|", 0), 0u);
}

// The far station of a modem call: the VidUZ peer of tests/peers on the
// serial line the modem simulator bridges its calls to.
class TFarStation {
 public:
  bool Start(const std::string& device, const std::string& identity) {
    log_ = "/tmp/bxfar" + std::to_string(getpid()) + ".log";
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (!freopen("/dev/null", "r", stdin) || !freopen(log_.c_str(), "w", stdout) ||
          !freopen(log_.c_str(), "a", stderr)) {
        _exit(126);
      }
      const std::string script = std::string(PEERS_DIR) + "/viduz_planning_peer.py";
      execlp("python3", "python3", script.c_str(), device.c_str(), identity.c_str(), "",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 500 && !LogHas("listening"); ++i) usleep(10000);
    return LogHas("listening");
  }
  ~TFarStation() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (!log_.empty()) unlink(log_.c_str());
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

// APPLIC! passes the peer's lines to every station ("*") through the call
// MODEM! A placed, and the far station's replies back: only on a connected
// line, only for an administrator, and until the call ends.
TEST_F(VidUZModem, ApplicPassesLinesToEveryStationThroughTheCall) {
  TPtyPair far_line;
  ASSERT_TRUE(far_line.Start()) << far_line.Failure();
  TFarStation far;
  ASSERT_TRUE(far.Start(far_line.B(), "FAR-STATION")) << far.Log();
  StartModem({"--bridge", far_line.A()});
  // Every trace line of both lines, to look for the far station's password.
  std::vector<std::string> traced;
  SetNetTraceHook([&traced](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    traced.emplace_back(text);
  });
  modem_net->SetMonitor(true);
  vnet->SetMonitor(true);
  Answer();
  EXPECT_EQ(Ask("APPLIC?"), "APPLIC=|X|05|");
  EXPECT_EQ(Ask("APPLIC!"), "STATUT|132|Err.Acces") << "no call";

  ASSERT_EQ(Ask("MODEM!\tA\t0123"), "STATUT|000|Ok");
  ASSERT_TRUE(RunUntil([&] { return Connected(); }, 600)) << modem.Log();
  ASSERT_EQ(Ask("APPLIC!"), "STATUT|000|Ok");
  auto* m = dynamic_cast<TMessagerieVidUZ*>(cnx->Session()->Instance());
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->PassingThrough());

  // Lines to every station, each answered by the far station with the
  // request's number (its log-in too); nothing answered by this one.
  const size_t before = Replies(cv->sent).size();
  for (const auto& [payload, number] : std::vector<std::pair<std::string, int32_t>>{
           {"IDENT?", 5}, {"ETAT?\t3\t2", 6}, {"ACCES\tfar:Far-Secret-77", 7}}) {
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.Station = "*";
    f.Number = number;
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Pass();
  }
  ASSERT_TRUE(RunUntil([&] { return Replies(cv->sent).size() >= before + 3; }, 600))
      << cv->sent << "\n"
      << far.Log() << "\n"
      << modem.Log();
  const auto replies = Replies(cv->sent);
  EXPECT_EQ(replies[before], "IDENT=|FAR-STATION|10.2.3|20");
  EXPECT_EQ(replies[before + 1], "ETAT=|003|A|0|A|0");
  EXPECT_NE(cv->sent.find("#00005\tIDENT="), std::string::npos) << "the far station's number";
  EXPECT_EQ(replies[before + 2], "STATUT|000|Ok");
  EXPECT_TRUE(far.LogHas("IDENT?\n")) << far.Log();
  // The log-in passed on to the far station is masked in every trace line.
  SetNetTraceHook(nullptr);
  size_t acces = 0;
  for (const std::string& line : traced) {
    EXPECT_EQ(line.find("Far-Secret"), std::string::npos) << line;
    if (line.find("ACCES") != std::string::npos) ++acces;
  }
  EXPECT_GE(acces, 3u) << "traced on both lines";

  // Hanging up ends it: lines to every station are dropped again.
  EXPECT_EQ(Ask("MODEM!\tV"), "STATUT|000|Ok");
  ASSERT_TRUE(RunUntil([&] { return !m->PassingThrough(); }, 600)) << modem.Log();
  EXPECT_TRUE(modem_net->CnxAT()->PassThrough().IsNil());
}

// APPLIC! is an administrator's command; APPLIC? a user's.
TEST_F(VidUZModem, ApplicNeedsAnAdministrator) {
  StartModem({});
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Ask("APPLIC?"), "STATUT|132|Err.Acces");
  TNodUser* oper = TNodFolderUser::Instance()->GetOrCreateUser("oper", kUserLevelUser, false);
  ASSERT_NE(oper, nullptr);
  oper->SetPassword("Oper-Modem-7q");
  ASSERT_EQ(Ask("ACCES\toper:Oper-Modem-7q"), "STATUT|000|Ok");
  EXPECT_EQ(Ask("APPLIC?"), "APPLIC=|X|05|");
  EXPECT_EQ(Ask("APPLIC!"), "STATUT|132|Err.Acces");
}

}  // namespace
