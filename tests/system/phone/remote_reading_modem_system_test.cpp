// Remote reading by telephone, two station processes, each with its own
// directory and ports. Station A's modem network is the scripted Hayes
// modem (tests/peers/hayes_modem.py) on a socat pty pair; the modem's data
// leg is bridged, after CONNECT, to station B's COM5 (a second pair), where
// B answers VidUZ. A's remote-reading agent calls its site "B" when the
// site asks for it: the call dials the site's number, collects B's journal
// and states over VidUZ, and the site shows the agent's report ("Log!").
// Two more sites have a busy and an unanswered number: their calls fail,
// and the modem dials the next call at once; a call to B lost in the
// middle of its dialogue (the simulator's drop) is retried and collected.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "alarms/core/tele_agent.h"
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
#include "tests/system/station/modem_stations.h"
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
constexpr const char* kNumberBusy = "0478111111";
constexpr const char* kNumberSilent = "0478222222";

// The site's Call pin, its report and the report's id.
struct TSitePaths {
  std::string call;
  std::string report;
  std::string report_id;
};

int OutputCount(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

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
    stations_ = new TModemStations();
    // The trees' edits read the simulator's line.
    modem_ = &stations_->Modem();
    dir_a_ = &stations_->NearDir();
    dir_b_ = &stations_->FarDir();
    stations_->Start({"--busy", kNumberBusy, "--no-answer", kNumberSilent}, "STATION-A",
                     "STATION-B", PrepareA, PrepareB);
    station_a_ = stations_->Near();
    station_b_ = stations_->Far();
  }
  static void TearDownTestSuite() {
    delete stations_;
    stations_ = nullptr;
    station_a_ = station_b_ = nullptr;
    modem_ = nullptr;
    dir_a_ = dir_b_ = nullptr;
  }
  void SetUp() override {
    if (stations_ == nullptr) GTEST_SKIP() << "socat is missing: no pseudo-terminal pair";
    ASSERT_TRUE(stations_->Prepared())
        << "the stations' trees could not be prepared " << stations_->Failure();
    ASSERT_TRUE(stations_->Ready()) << stations_->Failure();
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
    // Two attempts ten seconds apart: a lost call is tried once more.
    agent->SetChildLong(kAgentPropMaxTenta, 2);
    agent->SetChildLong(kAgentPropDelayTenta, 10);
    agent->SetBoolean(true);
    // Sites whose numbers the modem answers BUSY and NO ANSWER.
    for (auto [name, number, paths] :
         {std::tuple{"Busy", kNumberBusy, &busy_}, std::tuple{"Silent", kNumberSilent, &silent_}}) {
      auto* other =
          NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), name, true));
      if (other == nullptr) return false;
      other->SetIdentity("STATION-B");
      other->SetPSW(kOperPassword);
      other->SetChildLong(kIESitePropBuild, 0);
      other->SetChildLong(kTeleSitePropRecordJrnl, 1);
      other->PropertyNode(kTeleSitePropPhoneNumber)->SetText(number);
      auto* to_agent = NodCast<TNodAlias>(other->PropertyNode(kTeleSitePropAgent));
      if (to_agent == nullptr) return false;
      to_agent->SetTargetPath(agent->FullPath());
      other->SetBoolean(true);
      *paths = {other->PropertyNode(kTeleSitePropCall)->FullPath(),
                other->PropertyNode(kTeleSitePropAgentStatus)->FullPath(),
                other->PropertyNode(kTeleSitePropAgentStatusId)->FullPath()};
    }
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

  static inline TModemStations* stations_ = nullptr;
  static inline TStationDir* dir_a_ = nullptr;
  static inline TStationDir* dir_b_ = nullptr;
  static inline TStationProcess* station_a_ = nullptr;
  static inline TStationProcess* station_b_ = nullptr;
  static inline TModemSim* modem_ = nullptr;
  static inline std::string call_path_;
  static inline std::string report_path_;
  static inline std::string report_id_path_;
  static inline std::string state_path_;
  static inline TSitePaths busy_;
  static inline TSitePaths silent_;

  // The modem network comes up idle before anything is asked of it.
  static void WaitModemIdle() {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!modem_->LogHas("ATE0") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(200ms);
  }
  // The Call pin asks while it is on: a pulse, as a push button gives.
  // True once the site's call is under way (report id 2).
  static bool AskCall(const TSitePaths& site) {
    if (ConsoleNode(*dir_a_, site.call, "1") != "ok") return false;
    const bool asked = ConsoleNodeBecomes(*dir_a_, site.report_id, "2", 60s);
    return ConsoleNode(*dir_a_, site.call, "0") == "ok" && asked;
  }
  // A site whose number the modem refuses: both attempts dial it and the
  // call ends failed (5); then B is called on the same modem and collected.
  void RefusedThenB(const TSitePaths& site, const char* number) {
    WaitModemIdle();
    const int dialled_b = OutputCount(modem_->Log(), std::string("DIAL:") + kNumberOfB + "\n");
    ASSERT_TRUE(AskCall(site)) << ConsoleNode(*dir_a_, site.report) << "\n" << modem_->Log();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(ConsoleNodeBecomes(*dir_a_, site.report_id, "5", 240s))
        << ConsoleNode(*dir_a_, site.report) << "\n" << modem_->Log();
    // Each attempt ends with the modem's answer, not with a dialling limit
    // of minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 100s);
    EXPECT_EQ(OutputCount(modem_->Log(), std::string("DIAL:") + number + "\n"), 2) << modem_->Log();
    ASSERT_TRUE(AskCall({call_path_, report_path_, report_id_path_}))
        << ConsoleNode(*dir_a_, report_path_) << "\n" << modem_->Log();
    const bool confirmed = ConsoleNodeBecomes(*dir_a_, report_id_path_, "4", 180s);
    const std::string report = ConsoleNode(*dir_a_, report_path_);
    ASSERT_TRUE(confirmed) << report << "\n" << modem_->Log() << "\n" << Describe(*station_a_);
    EXPECT_NE(report.find("Log!"), std::string::npos) << report;
    EXPECT_EQ(OutputCount(modem_->Log(), std::string("DIAL:") + kNumberOfB + "\n"), dialled_b + 1)
        << modem_->Log();
  }
};

TEST_F(RemoteReadingModemSystem, ASiteAskingToBeCalledIsCollectedThroughTheModem) {
  WaitModemIdle();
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
  EXPECT_EQ(OutputCount(log, std::string("DIAL:") + kNumberOfB + "\n"), 1) << log;
  EXPECT_NE(log.find("FAR:"), std::string::npos) << log;
  // The state of B's Valve reached A's point.
  const std::string state = ConsoleNode(*dir_a_, state_path_);
  EXPECT_NE(state, "");
  EXPECT_NE(state, "?");
}

TEST_F(RemoteReadingModemSystem, ABusyNumberFailsAndTheNextCallOnTheModemReachesB) {
  RefusedThenB(busy_, kNumberBusy);
}

TEST_F(RemoteReadingModemSystem, AnUnansweredNumberFailsAndTheNextCallOnTheModemReachesB) {
  RefusedThenB(silent_, kNumberSilent);
}

TEST_F(RemoteReadingModemSystem, ACallLostInItsDialogueIsRetriedAndCollected) {
  WaitModemIdle();
  const std::string dial_b = std::string("DIAL:") + kNumberOfB + "\n";
  const int dialled_b = OutputCount(modem_->Log(), dial_b);
  const int drops = OutputCount(modem_->Log(), "EVENT:DROP");
  // The line drops once B has sent its first answer bytes.
  modem_->Control("dropafter", "10");
  ASSERT_TRUE(AskCall({call_path_, report_path_, report_id_path_}))
      << ConsoleNode(*dir_a_, report_path_) << "\n" << modem_->Log();
  const bool confirmed = ConsoleNodeBecomes(*dir_a_, report_id_path_, "4", 240s);
  const std::string report = ConsoleNode(*dir_a_, report_path_);
  const std::string log = modem_->Log();
  ASSERT_TRUE(confirmed) << report << "\n" << log << "\n" << Describe(*station_a_);
  EXPECT_EQ(OutputCount(log, "EVENT:DROP"), drops + 1) << log;
  // The lost attempt and the one that collected.
  EXPECT_EQ(OutputCount(log, dial_b), dialled_b + 2) << log;
  EXPECT_NE(report.find("Log!"), std::string::npos) << report;
}

}  // namespace
}  // namespace station_system
