// Remote reading by telephone, two station processes, each with its own
// directory and ports. Station A's modem network is the scripted Hayes
// modem (tests/peers/hayes_modem.py) on a socat pty pair; the modem's data
// leg is bridged, after CONNECT, to station B's COM5 (a second pair), where
// B answers VidUZ. A's remote-reading agent calls its site "B" when the
// site asks for it: the call dials the site's number, collects B's journal
// and states over VidUZ, and the site shows the agent's report ("Log!").
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "alarms/core/tele_folder.h"
#include "alarms/phone/remote_reading.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "resources/points/digital_point.h"
#include "resources/ress_ids.h"
#include "remote/viduz/viduz_frame.h"
#include "resources/ress_folder.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOperPassword = "Oper-Pw7x";
constexpr const char* kNumberOfB = "0478000000";

// The first node of the class in the subtree, depth first.
TNod* FirstOfClass(TNod* top, const TNodClass& cls) {
  if (top == nullptr) return nullptr;
  if (top->IsA(cls)) return top;
  for (TNod* c = top->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (TNod* found = FirstOfClass(c, cls)) return found;
  }
  return nullptr;
}

class RemoteReadingModemSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("socat")) return;
    line_b_ = new TPtyPair();
    modem_ = new TModemSim();
    if (!line_b_->Start()) return;
    if (!modem_->Start(PEERS_DIR, {"--bridge", line_b_->A()})) return;
    dir_a_ = new TStationDir();
    dir_b_ = new TStationDir();
    prepared_ = dir_a_->WriteConfig("STATION-A") && dir_b_->WriteConfig("STATION-B") &&
                EditSavedTree(*dir_b_, PrepareB) && EditSavedTree(*dir_a_, PrepareA);
    if (!prepared_) return;
    std::ofstream(dir_b_->ParamDir() + "brixy-Data-PC.INI")
        << "[COM]\nCOM5=" << line_b_->B() << "\n";
    station_b_ = new TStationProcess(*dir_b_);
    ready_ = WaitListening(*station_b_, dir_b_->Ports());
    if (!ready_) return;
    station_a_ = new TStationProcess(*dir_a_);
    ready_ = WaitListening(*station_a_, dir_a_->Ports());
  }
  static void TearDownTestSuite() {
    for (TStationProcess* s : {station_a_, station_b_}) {
      if (s != nullptr) s->Kill();
      delete s;
    }
    delete modem_;
    delete line_b_;
    delete dir_a_;
    delete dir_b_;
    station_a_ = station_b_ = nullptr;
    modem_ = nullptr;
    line_b_ = nullptr;
    dir_a_ = dir_b_ = nullptr;
  }
  void SetUp() override {
    if (line_b_ == nullptr) GTEST_SKIP() << "socat is missing: no pseudo-terminal pair";
    ASSERT_TRUE(prepared_) << "the stations' trees could not be prepared " << modem_->Failure();
    ASSERT_TRUE(ready_) << (station_b_ != nullptr ? Describe(*station_b_) : "") << "\n"
                        << (station_a_ != nullptr ? Describe(*station_a_) : "");
  }

  static bool WaitListening(TStationProcess& station, const std::set<uint16_t>& wanted) {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (station.Running() && std::chrono::steady_clock::now() < end) {
      std::set<uint16_t> open = ListeningPorts(station.Pid());
      bool all = true;
      for (uint16_t p : wanted) all = all && open.count(p) == 1;
      if (all) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // B answers VidUZ on COM5 for "oper".
  static bool PrepareB(TNodRoot& root) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNod* nets = root.FindByPath(":Net");
    if (users == nullptr || nets == nullptr) return false;
    TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
    if (oper == nullptr) return false;
    oper->SetPassword(kOperPassword);
    oper->SetChildText(kUserPropGroupView, "1;");
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (folder == nullptr) return false;
    auto* valve =
        NodCast<TNodRess>(folder->AddChild(TNodRessDigital::StaticClass(), "Valve", true));
    if (valve == nullptr) return false;
    valve->SetChildText(kRessPropTitle, "Valve");
    valve->SetChildLong(kRessPropVNVarLabel, 7);
    valve->SetChildText(kRessPropGroupSet, "1;");
    auto* net = NodCast<TNodNetCom>(
        nets->AddChild(TNodNetCom::StaticClass(), "COM5", nets->State() == kNodRunning));
    if (net == nullptr) return false;
    net->SetChildText(kComPropFormat, "COM5|9600|None|8|1");
    net->SetBoolean(true);
    auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    if (cnx == nullptr) return false;
    cnx->Setup(true, 1, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetChildText(kCnxPropLogin, "oper");
    cnx->SetBoolean(true);
    return true;
  }

  // A: the modem network on the simulator, the remote-reading agent, and
  // the site "B" with B's number, bound to the agent.
  static bool PrepareA(TNodRoot& root) {
    TNod* nets = root.FindByPath(":Net");
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    auto* tele = NodCast<TNodFolderTelegestion>(
        FirstOfClass(&root, TNodFolderTelegestion::StaticClass()));
    if (nets == nullptr || folder == nullptr || tele == nullptr) return false;
    auto* net = NodCast<TNodNetU>(
        nets->AddChild(TNodNetU::StaticClass(), "Modem", nets->State() == kNodRunning));
    if (net == nullptr) return false;
    net->SetChildText(kModemPropFormat, modem_->Device() + "|115200|N|8|1");
    net->SetBoolean(true);
    auto* agent = static_cast<TNodAgentTeleReleve*>(tele->NewAgent(TNodAgentTeleReleve::StaticClass()));
    if (agent == nullptr) return false;
    agent->SetChildLong(kRelevePropProtocol, kProtocolVidUZNumber);
    agent->SetBoolean(true);
    auto* site =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "B", true));
    if (site == nullptr) return false;
    site->SetIdentity("STATION-B");
    site->SetPSW(kOperPassword);
    site->SetChildLong(kIESitePropBuild, 0);
    site->SetChildLong(kTeleSitePropRecordJrnl, 1);
    site->SetChildLong(kTeleSitePropRecordStatus, 1);
    site->PropertyNode(kTeleSitePropPhoneNumber)->SetText(kNumberOfB);
    auto* alias = NodCast<TNodAlias>(site->PropertyNode(kTeleSitePropAgent));
    if (alias == nullptr) return false;
    // The point of B's Valve (R007), whose state the call brings.
    auto* point = NodCast<TNodRessIEVNet>(site->AddChild(TNodRessIEVNet::StaticClass(), "P7", true));
    if (point == nullptr) return false;
    auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
    if (address == nullptr) return false;
    address->SetNumber(7);
    state_path_ = point->PropertyNode(kVNetPropVNStatus)->FullPath();
    alias->SetTargetPath(agent->FullPath());
    site->SetBoolean(true);
    call_path_ = site->PropertyNode(kTeleSitePropCall)->FullPath();
    report_path_ = site->PropertyNode(kTeleSitePropAgentStatus)->FullPath();
    report_id_path_ = site->PropertyNode(kTeleSitePropAgentStatusId)->FullPath();
    return true;
  }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_a_ = nullptr;
  static inline TStationDir* dir_b_ = nullptr;
  static inline TStationProcess* station_a_ = nullptr;
  static inline TStationProcess* station_b_ = nullptr;
  static inline TPtyPair* line_b_ = nullptr;
  static inline TModemSim* modem_ = nullptr;
  static inline std::string call_path_;
  static inline std::string report_path_;
  static inline std::string report_id_path_;
  static inline std::string state_path_;
};

TEST_F(RemoteReadingModemSystem, ASiteAskingToBeCalledIsCollectedThroughTheModem) {
  // The modem network comes up idle before anything is asked of it.
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!modem_->LogHas("ATE0") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(200ms);
  // The Call pin asks while it is on: a pulse, as a push button gives.
  ASSERT_EQ(ConsoleNode(*dir_a_, call_path_, "1"), "ok") << Describe(*station_a_);
  ASSERT_TRUE(ConsoleNodeBecomes(*dir_a_, report_id_path_, "2", 60s))
      << ConsoleNode(*dir_a_, report_path_) << "\n" << modem_->Log();
  ASSERT_EQ(ConsoleNode(*dir_a_, call_path_, "0"), "ok");
  // The call ends confirmed (4) once every kind asked is collected.
  const bool confirmed = ConsoleNodeBecomes(*dir_a_, report_id_path_, "4", 180s);
  const std::string report = ConsoleNode(*dir_a_, report_path_);
  const std::string log = modem_->Log();
  ASSERT_TRUE(confirmed) << report << "\n" << log << "\n" << Describe(*station_a_) << "\n"
                         << Describe(*station_b_);
  for (const char* mark : {"Log!", "Status!"}) EXPECT_NE(report.find(mark), std::string::npos) << report;
  // One number dialled, the site's, and B's answers came back over the leg.
  EXPECT_EQ(log.find("DIAL:"), log.rfind("DIAL:")) << log;
  EXPECT_NE(log.find(std::string("DIAL:") + kNumberOfB + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("FAR:"), std::string::npos) << log;
  // The state of B's Valve reached A's point.
  const std::string state = ConsoleNode(*dir_a_, state_path_);
  EXPECT_NE(state, "");
  EXPECT_NE(state, "?");
}

}  // namespace
}  // namespace station_system
