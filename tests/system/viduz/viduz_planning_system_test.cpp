// A station calls a small VidUZ station of tests/peers that holds a yearly
// planning (PA?/PA!, which this station does not serve): A's planning point
// reads the remote grid into its local yearly planning, then writes it back
// month by month.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "links/core/net_ip.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/ress_folder.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_vn_point.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kPlanNumber = 40;

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

class VidUZPlanningSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    port_ = FreePort();
    start_ = VNPlanGridStart(ThisYear());
    // 1 January: value 5; 2 January: value 7; the other days none.
    const std::string grid = std::to_string(start_) + "=6," + std::to_string(start_ + 1) + "=8";
    peer_ = new TBackground("python3 " PEERS_DIR "/viduz_planning_peer.py " +
                                std::to_string(port_) + " STATION-P " + grid,
                            dir_->Dir() + "/peer.log");
    prepared_ = WaitForText(dir_->Dir() + "/peer.log", "listening", 30s) &&
                dir_->WriteConfig("STATION-A") && EditSavedTree(*dir_, Prepare);
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (station_->Running() && std::chrono::steady_clock::now() < end && !ready_) {
      std::set<uint16_t> open = ListeningPorts(station_->Pid());
      ready_ = true;
      for (uint16_t p : dir_->Ports()) ready_ = ready_ && open.count(p) == 1;
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete peer_;
    delete dir_;
    station_ = nullptr;
    peer_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the peer or the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  static bool Prepare(TNodRoot& root) {
    auto* cnx = AddLanConnexion(root, "ToP", kProtocolVidUZNumber, kCnxModeCustomer, 0, port_);
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (cnx == nullptr || folder == nullptr) return false;
    cnx->SetChildText(kCnxPropProtocolMode, "1");
    cnx->SetChildText(kCnxPropWaitDelay, "3");
    for (int32_t p : {kVidUZCnxPropJrnlCycle, kVidUZCnxPropEtatCycle, kVidUZCnxPropTraceCycle})
      cnx->SetChildText(p, "2");
    auto* site =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "P", true));
    if (site == nullptr) return false;
    site->SetIdentity("STATION-P");
    site->SetPSW("Peer-Pw1");
    site->SetChildLong(kIESitePropBuild, 0);
    site->SetChildLong(kTeleSitePropRecordJrnl, 0);
    site->SetChildLong(kTeleSitePropDateSyncro, 0);
    site->SetConnexion(cnx);
    auto* point = NodCast<TNodRessVNPA>(site->AddChild(TNodRessVNPA::StaticClass(), "PA1", true));
    if (point == nullptr || point->Planning() == nullptr) return false;
    auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
    TNod* import = point->PropertyNode(kIEPropDoImport);
    TNod* exp = point->PropertyNode(kIEPropDoExport);
    if (address == nullptr || import == nullptr || exp == nullptr) return false;
    address->SetNumber(kPlanNumber);
    do_import_ = import->FullPath();
    do_export_ = exp->FullPath();
    planning_ = point->Planning()->FullPath();
    return true;
  }

  static std::string PeerLog() { return ReadLog(dir_->Dir() + "/peer.log"); }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* peer_ = nullptr;
  static inline uint16_t port_ = 0;
  static inline int32_t start_ = 0;
  static inline std::string do_import_;
  static inline std::string do_export_;
  static inline std::string planning_;
};

TEST_F(VidUZPlanningSystem, TheRemotePlanningIsReadThenWrittenBackMonthByMonth) {
  ASSERT_EQ(ConsoleNode(*dir_, do_import_, "1"), "ok");
  ASSERT_TRUE(WaitForText(dir_->Dir() + "/peer.log", "PA?|40|#0", 60s)) << PeerLog();
  // Value 5 names the first free day type after the first, value 7 a new one.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::string td1 = ConsoleNode(*dir_, planning_ + ".TD1");
  while (td1.find("=5") == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(500ms);
    td1 = ConsoleNode(*dir_, planning_ + ".TD1");
  }
  EXPECT_NE(td1.find("=5"), std::string::npos) << td1;
  EXPECT_NE(ConsoleNode(*dir_, planning_ + ".TD2").find("=7"), std::string::npos);

  ASSERT_EQ(ConsoleNode(*dir_, do_export_, "1"), "ok");
  ASSERT_TRUE(
      WaitForText(dir_->Dir() + "/peer.log", "PA!|40|#" + std::to_string(start_ + 334), 60s))
      << PeerLog();
  const std::string log = PeerLog();
  std::string january = "PA!|40|#0|";
  for (int32_t i = 0; i < start_; ++i) january += "000|";
  january += "006|008|000|";
  EXPECT_NE(log.find(january), std::string::npos) << log;
  EXPECT_NE(log.find("PA!|40|#" + std::to_string(start_ + 31) + "|000|"), std::string::npos)
      << "February at its grid position";
  size_t parts = 0;
  for (size_t at = log.find("PA!|"); at != std::string::npos; at = log.find("PA!|", at + 1))
    ++parts;
  EXPECT_EQ(parts, 12u);
}

}  // namespace
}  // namespace station_system
