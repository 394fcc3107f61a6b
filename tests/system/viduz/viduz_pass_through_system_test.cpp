// A supervisor passes VidUZ lines through one station to another over a
// modem call: two station processes, each with its own directory and ports.
// Station A answers VidUZ on TCP for the client of tests/peers and has a
// modem network on the scripted Hayes modem (tests/peers/hayes_modem.py,
// a socat pty pair); the modem bridges the data leg of a call A places to
// station F's COM5 (a second pair), where F answers VidUZ.
//
// The client logs in to A as an administrator, has A dial F (MODEM! A),
// starts the pass-through (APPLIC!), and talks to F with lines addressed to
// every station ("*"): F's answers come back through A. After the hang-up
// (MODEM! V) such lines are dropped again and A answers its own; a second
// call passes through as the first did.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/station/modem_stations.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAdminPassword = "Adm-Pass-81q";
constexpr const char* kOperPassword = "Oper-Far-5w";
constexpr const char* kNumberOfF = "0478000000";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    out.push_back(text.substr(at, end - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

class VidUZPassThroughSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("socat")) return;
    stations_ = new TModemStations();
    // The trees' edits read the simulator's line and A's port.
    modem_ = &stations_->Modem();
    dir_a_ = &stations_->NearDir();
    dir_f_ = &stations_->FarDir();
    port_a_ = FreePort();
    stations_->Start({}, "STATION-A", "STATION-F", PrepareA, PrepareF, {port_a_});
    station_a_ = stations_->Near();
    station_f_ = stations_->Far();
  }
  static void TearDownTestSuite() {
    delete stations_;
    stations_ = nullptr;
    station_a_ = station_f_ = nullptr;
    modem_ = nullptr;
    dir_a_ = dir_f_ = nullptr;
  }
  void SetUp() override {
    if (stations_ == nullptr) GTEST_SKIP() << "socat is missing: no pseudo-terminal pair";
    ASSERT_TRUE(stations_->Prepared())
        << "the stations' trees could not be prepared " << stations_->Failure();
    ASSERT_TRUE(stations_->Ready()) << stations_->Failure();
  }

  // F answers VidUZ on COM5; "oper" sees its Valve (R007).
  static bool PrepareF(TNodRoot& root) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    TNod* nets = root.FindByPath(":Net");
    if (users == nullptr || folder == nullptr || nets == nullptr) return false;
    TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
    if (oper == nullptr || !oper->SetPassword(kOperPassword)) return false;
    oper->SetChildText(kUserPropGroupView, "1;");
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
    cnx->SetBoolean(true);
    return true;
  }

  // A: the answering connection for the client, an administrator, and the
  // modem network on the simulator.
  static bool PrepareA(TNodRoot& root) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNod* nets = root.FindByPath(":Net");
    if (users == nullptr || nets == nullptr) return false;
    if (AddLanConnexion(root, "VZ", kProtocolVidUZNumber, kCnxModeMultiServer, port_a_, 0) ==
        nullptr)
      return false;
    TNodUser* adm = users->GetOrCreateUser("adm", kUserLevelAdministrator, false);
    if (adm == nullptr || !adm->SetPassword(kAdminPassword)) return false;
    auto* net = NodCast<TNodNetU>(
        nets->AddChild(TNodNetU::StaticClass(), "Modem", nets->State() == kNodRunning));
    if (net == nullptr || net->CnxAT() == nullptr) return false;
    net->SetChildText(kModemPropFormat, modem_->Device() + "|115200|N|8|1");
    net->SetBoolean(true);
    for (int32_t p : {kCnxPropProtocol, kCnxPropKind}) {
      TNod* node = net->CnxAT()->PropertyNode(p);
      if (node == nullptr) return false;
      cnx_at_props_.push_back(node->FullPath());
    }
    return true;
  }

  // The client's replies, one a request.
  static std::vector<std::string> Client(const std::vector<std::string>& requests) {
    std::string command = "timeout 600 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
                          std::to_string(port_a_);
    for (const std::string& r : requests) command += " '" + r + "'";
    return Lines(Shell(command + " 2>&1"));
  }

  static inline TModemStations* stations_ = nullptr;
  static inline uint16_t port_a_ = 0;
  static inline TStationDir* dir_a_ = nullptr;
  static inline TStationDir* dir_f_ = nullptr;
  static inline TStationProcess* station_a_ = nullptr;
  static inline TStationProcess* station_f_ = nullptr;
  static inline TModemSim* modem_ = nullptr;
  static inline std::vector<std::string> cnx_at_props_;
};

TEST_F(VidUZPassThroughSystem, LinesPassToTheFarStationAndBackThenTheLineIsVidUZAgain) {
  // The modem comes up idle before it is asked to dial.
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!modem_->LogHas("ATE0") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(200ms);
  std::vector<std::string> settings;
  for (const std::string& path : cnx_at_props_) settings.push_back(ConsoleNode(*dir_a_, path));

  const std::vector<std::string> replies = Client({
      std::string("ACCES|adm:") + kAdminPassword,
      std::string("WAIT60:STATUT|000:MODEM!|A|") + kNumberOfF,
      "WAIT60:MODEM=|C|:MODEM?",
      "WAIT20:STATUT|000:APPLIC!",
      // To every station: through the call to F, F's answers back.
      "*|IDENT?",
      std::string("*|ACCES|oper:") + kOperPassword,
      "*|ETAT?|7",
      // Hung up: a line to every station is dropped, A answers its own.
      "MODEM!|V",
      "WAIT60:MODEM=|V|:MODEM?",
      "*|IDENT?",
      "IDENT?",
      // A second call passes through again: both lines came back whole.
      std::string("WAIT60:STATUT|000:MODEM!|A|") + kNumberOfF,
      "WAIT60:MODEM=|C|:MODEM?",
      "WAIT20:STATUT|000:APPLIC!",
      "*|IDENT?",
      "MODEM!|V",
  });
  const std::string log = modem_->Log();
  ASSERT_EQ(replies.size(), 16u) << ::testing::PrintToString(replies) << "\n" << log;
  EXPECT_EQ(replies[0], "STATUT|000|Ok");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[2].rfind("MODEM=|C|", 0), 0u) << replies[2] << "\n" << log;
  EXPECT_EQ(replies[3], "STATUT|000|Ok") << log;
  EXPECT_EQ(replies[4].rfind("IDENT=|STATION-F", 0), 0u) << replies[4] << "\n" << log;
  EXPECT_EQ(replies[5], "STATUT|000|Ok") << log;
  EXPECT_EQ(replies[6].rfind("ETAT=|007|", 0), 0u) << replies[6] << "\n" << log;
  EXPECT_EQ(replies[7], "STATUT|000|Ok");
  EXPECT_EQ(replies[8].rfind("MODEM=|V|", 0), 0u) << replies[8] << "\n" << log;
  EXPECT_EQ(replies[9], "<no reply>");
  EXPECT_EQ(replies[10].rfind("IDENT=|STATION-A", 0), 0u) << replies[10];
  EXPECT_EQ(replies[11], "STATUT|000|Ok") << log;
  EXPECT_EQ(replies[12].rfind("MODEM=|C|", 0), 0u) << replies[12] << "\n" << log;
  EXPECT_EQ(replies[13], "STATUT|000|Ok") << log;
  EXPECT_EQ(replies[14].rfind("IDENT=|STATION-F", 0), 0u) << replies[14] << "\n" << log;
  EXPECT_EQ(replies[15], "STATUT|000|Ok");
  // Two calls to F; bytes went both ways on their data legs.
  size_t dialled = 0;
  for (size_t at = log.find(std::string("DIAL:") + kNumberOfF + "\n"); at != std::string::npos;
       at = log.find(std::string("DIAL:") + kNumberOfF + "\n", at + 1))
    ++dialled;
  EXPECT_EQ(dialled, 2u) << log;
  EXPECT_NE(log.find("FAR:"), std::string::npos) << log;
  // The call's own record (a text line placed as a customer) was the
  // call's: the modem's connection keeps its protocol and kind.
  for (size_t i = 0; i < cnx_at_props_.size(); ++i)
    EXPECT_EQ(ConsoleNode(*dir_a_, cnx_at_props_[i]), settings[i]) << cnx_at_props_[i];
}

}  // namespace
}  // namespace station_system
