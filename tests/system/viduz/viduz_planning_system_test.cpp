// A station calls small VidUZ stations of tests/peers that speak what this
// station does not serve: one holds a yearly planning (PA?/PA!): A's
// planning point reads the remote grid into its local yearly planning, then
// writes it back month by month. Another is a DORLE device (R?, TP?): A's
// site builds its points and trace blocks from it. The third is a
// concentrator (JRNL?): the events it carries go to a site made for the
// station they name.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "links/core/net_ip.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_vn_point.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

// One station process and three Python peer processes serve the whole suite and are reached
// through ports picked beforehand. The suite set-up starts the peers, edits the station's saved
// tree inside the test process, and only then starts the station on that tree. What the tests need
// from the tree is therefore kept as path strings, since the edited nodes are not those of the
// running station. The tests drive the station through its console by these paths, and check both
// the values it shows and the requests the peers logged. The station is shared state: the last
// test stops it, opens its tree and puts a new process in station_.
constexpr int32_t kPlanNumber = 40;

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 126 gives 2026.
  return tm.tm_year + 1900;
}

class VidUZPlanningSystem : public ::testing::Test {
 protected:
  // Order matters here: the ports and start_ must be known before the peers' command lines and
  // Prepare use them, and the station starts last, on the finished tree. A failure leaves
  // prepared_ or ready_ false, which SetUp then reports for the tests.
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    port_ = FreePort();
    // Grid cell of 1 January of this year. The peer's grid and the texts expected from the export
    // are both counted from it.
    start_ = VNPlanGridStart(ThisYear());
    // 1 January: value 5; 2 January: value 7; the other days none.
    const std::string grid = std::to_string(start_) + "=6," + std::to_string(start_ + 1) + "=8";
    peer_ = new TBackground("python3 " PEERS_DIR "/viduz_planning_peer.py " +
                                std::to_string(port_) + " STATION-P " + grid,
                            dir_->Dir() + "/peer.log");
    port_d_ = FreePort();
    port_c_ = FreePort();
    dorle_ = new TBackground("python3 " PEERS_DIR "/viduz_planning_peer.py " +
                                 std::to_string(port_d_) + " DORLE-1 0=0 29",
                             dir_->Dir() + "/dorle.log");
    concentrator_ = new TBackground("python3 " PEERS_DIR "/viduz_planning_peer.py " +
                                        std::to_string(port_c_) + " CONC-1 0=0 16",
                                    dir_->Dir() + "/conc.log");
    // The && chain stops at the first failure, so the tree is edited only once the three peers
    // listen and the configuration is written. Prepare also fills the static path strings the
    // tests use.
    prepared_ = WaitForText(dir_->Dir() + "/peer.log", "listening", 30s) &&
                WaitForText(dir_->Dir() + "/dorle.log", "listening", 30s) &&
                WaitForText(dir_->Dir() + "/conc.log", "listening", 30s) &&
                dir_->WriteConfig("STATION-A") && EditSavedTree(*dir_, Prepare);
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    // Ends when the station is ready, when its process is gone, or after 120 s; in the last two
    // cases ready_ stays false.
    while (station_->Running() && std::chrono::steady_clock::now() < end && !ready_) {
      std::set<uint16_t> open = ListeningPorts(station_->Pid());
      // Starts from true and is and-ed with each port, so a single port not yet listening makes
      // the whole pass false and the loop polls again.
      ready_ = true;
      for (uint16_t p : dir_->Ports()) ready_ = ready_ && open.count(p) == 1;
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static void TearDownTestSuite() {
    // station_ is null when the preparation failed. The directory is deleted after the processes,
    // because the station was made on it and the peers' logs lie in it.
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete peer_;
    delete dorle_;
    delete concentrator_;
    dorle_ = concentrator_ = nullptr;
    delete dir_;
    station_ = nullptr;
    peer_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the peer or the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // Runs on the saved tree before the station exists. Any node that is missing returns false,
  // which ends up as prepared_ false instead of a station running on half a configuration.
  static bool Prepare(TNodRoot& root) {
    // The station is the caller here: the local port is 0 and the last argument is the peer's
    // port, the reverse of an answering connection.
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
    // Building is off for this site because its one point, PA1, is made by hand below; the DORLE
    // site and the concentrator get 1 instead.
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
    // This number is what the peer sees in the requests: 40 gives "PA?|40|..." and "PA!|40|...".
    address->SetNumber(kPlanNumber);
    do_import_ = import->FullPath();
    do_export_ = exp->FullPath();
    planning_ = point->Planning()->FullPath();
    // Only the name of the title property is kept, not a path: NewResourceTitled appends it to the
    // path of each resource it tries.
    title_name_ = point->PropertyNode(kRessPropTitle)->GetName().Str();
    folder_path_ = folder->FullPath();
    // The DORLE device, built from what it reports.
    auto* to_d = AddLanConnexion(root, "ToD", kProtocolVidUZNumber, kCnxModeCustomer, 0, port_d_);
    auto* dorle =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "D", true));
    // The concentrator, which learns the stations it names.
    auto* to_c = AddLanConnexion(root, "ToC", kProtocolVidUZNumber, kCnxModeCustomer, 0, port_c_);
    auto* conc =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIEBSelvo::StaticClass(), "C", true));
    // The loop below uses these pointers unchecked, so they are tested together first.
    if (to_d == nullptr || dorle == nullptr || to_c == nullptr || conc == nullptr ||
        dorle->FnctFolder() == nullptr)
      return false;
    // The first element fixes the tuple type and the second brace list converts to it, so both
    // sites get the same connection settings and differ only in identity and peer.
    for (auto [c, s, identity] : {std::tuple{to_d, dorle, "DORLE-1"}, {to_c, conc, "CONC-1"}}) {
      c->SetChildText(kCnxPropProtocolMode, "1");
      c->SetChildText(kCnxPropWaitDelay, "3");
      for (int32_t p : {kVidUZCnxPropJrnlCycle, kVidUZCnxPropEtatCycle, kVidUZCnxPropTraceCycle})
        c->SetChildText(p, "2");
      s->SetIdentity(identity);
      s->SetPSW("Peer-Pw1");
      s->SetChildLong(kTeleSitePropDateSyncro, 0);
      // The property also tells when the build is over: the tests poll it until it no longer reads
      // "True".
      s->SetChildLong(kIESitePropBuild, 1);
      s->SetConnexion(c);
    }
    dorle->SetChildLong(kTeleSitePropRecordJrnl, 0);
    dorle_path_ = dorle->FullPath();
    dorle_build_ = dorle->PropertyNode(kIESitePropBuild)->FullPath();
    conc->SetChildLong(kTeleSitePropRecordJrnl, 1);
    conc->SetChildLong(kTeleSitePropRecordStatus, 0);
    return true;
  }

  // The console's value of the node; "?" at once when there is no such
  // node.
  static std::string ReadIfThere(const std::string& path) {
    {
      TPortClient console(dir_->TelnetPort());
      if (!console.LogIn(".")) return "?";
      console.Send("NOD " + path + "\r");
      if (!console.ReadUntil("Read ", 10s)) return "?";
      console.ReadUntil(">>", 2s);
      if (console.Got().find("Read ??") != std::string::npos) return "?";
    }
    return ConsoleNode(*dir_, path);
  }
  // The resource named like a new one under parent whose title is the
  // text; empty when none.
  static std::string NewResourceTitled(const std::string& parent, const std::string& title) {
    for (uint32_t n = 1; n <= 80; ++n) {
      const std::string digits = std::to_string(n);
      const std::string path = parent + ".R" + std::string(5 - digits.size(), '0') + digits;
      if (ReadIfThere(path + "." + title_name_) == title) return path;
    }
    return {};
  }

  // Returns the last value read, even when the limit ran out, so the caller must compare the
  // result with the value it wants: anything other than not_this ends the wait, an unexpected text
  // included.
  static std::string WaitValue(const std::string& path, const std::string& not_this,
                               std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string value = ConsoleNode(*dir_, path);
    while (value == not_this && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(500ms);
      value = ConsoleNode(*dir_, path);
    }
    return value;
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
  static inline TBackground* dorle_ = nullptr;
  static inline TBackground* concentrator_ = nullptr;
  static inline uint16_t port_d_ = 0;
  static inline uint16_t port_c_ = 0;
  static inline std::string title_name_;
  static inline std::string folder_path_;
  static inline std::string dorle_path_;
  static inline std::string dorle_build_;
};

TEST_F(VidUZPlanningSystem, TheRemotePlanningIsReadThenWrittenBackMonthByMonth) {
  ASSERT_EQ(ConsoleNode(*dir_, do_import_, "1"), "ok");
  // The log line proves only that the request reached the peer, not that the answer is in the
  // planning yet, hence the polling of TD1 that follows.
  ASSERT_TRUE(WaitForText(dir_->Dir() + "/peer.log", "PA?|40|#0", 60s)) << PeerLog();
  // Value 5 names the first free day type after the first, value 7 a new one.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::string td1 = ConsoleNode(*dir_, planning_ + ".TD1");
  while (td1.find("=5") == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(500ms);
    td1 = ConsoleNode(*dir_, planning_ + ".TD1");
  }
  EXPECT_NE(td1.find("=5"), std::string::npos) << td1;
  // Read once without polling: the test counts on both day types being there as soon as the first
  // is.
  EXPECT_NE(ConsoleNode(*dir_, planning_ + ".TD2").find("=7"), std::string::npos);

  ASSERT_EQ(ConsoleNode(*dir_, do_export_, "1"), "ok");
  // The log is read only after the part starting 334 days past 1 January has come, so that the
  // count of parts below sees the earlier months too.
  ASSERT_TRUE(
      WaitForText(dir_->Dir() + "/peer.log", "PA!|40|#" + std::to_string(start_ + 334), 60s))
      << PeerLog();
  const std::string log = PeerLog();
  std::string january = "PA!|40|#0|";
  // The first part starts at cell 0, not at 1 January, so the cells before the year are sent as
  // 000. A day's cell holds its value plus one, and 000 means none. If start_ were 3, the text
  // would be "PA!|40|#0|000|000|000|006|008|000|", with 5 sent as 006 and 7 as 008.
  for (int32_t i = 0; i < start_; ++i) january += "000|";
  january += "006|008|000|";
  EXPECT_NE(log.find(january), std::string::npos) << log;
  EXPECT_NE(log.find("PA!|40|#" + std::to_string(start_ + 31) + "|000|"), std::string::npos)
      << "February at its grid position";
  size_t parts = 0;
  // Each search resumes one character after the last hit, so every part in the log is counted; a
  // month sent twice would make the total differ from 12.
  for (size_t at = log.find("PA!|"); at != std::string::npos; at = log.find("PA!|", at + 1))
    ++parts;
  EXPECT_EQ(parts, 12u);
}

TEST_F(VidUZPlanningSystem, ADorleDeviceIsBuiltResourceByResourceWithItsTraces) {
  // The build must be over before the log is judged, as the check that a request is absent would
  // prove nothing halfway through.
  ASSERT_EQ(WaitValue(dorle_build_, "True", 90s), "False")
      << Describe(*station_) << ReadLog(dir_->Dir() + "/dorle.log");
  const std::string log = ReadLog(dir_->Dir() + "/dorle.log");
  // Only the numbers with a caption are read, in order, then the traces.
  const size_t r0 = log.find("R?|000");
  const size_t r2 = log.find("R?|002");
  ASSERT_NE(r0, std::string::npos) << log;
  // Must stop the test here: npos is the largest size_t, so with "R?|002" missing the order check
  // below would still pass.
  ASSERT_NE(r2, std::string::npos) << log;
  EXPECT_LT(r0, r2);
  EXPECT_EQ(log.find("R?|001"), std::string::npos) << "resource 1 has no caption";
  EXPECT_NE(log.find("TP?|001"), std::string::npos) << log;
  EXPECT_NE(log.find("TP?|002"), std::string::npos) << log;
  EXPECT_FALSE(NewResourceTitled(dorle_path_, "Temperature").empty());
  EXPECT_FALSE(NewResourceTitled(dorle_path_, "Pump").empty());
  // The block made for trace 1 is collected once the build is over.
  EXPECT_TRUE(WaitForText(dir_->Dir() + "/dorle.log", "T?|001|", 30s))
      << ReadLog(dir_->Dir() + "/dorle.log");
  EXPECT_EQ(ReadLog(dir_->Dir() + "/dorle.log").find("T?|002"), std::string::npos);
}

TEST_F(VidUZPlanningSystem, AConcentratorsEventsGoToASiteMadeForTheStationTheyName) {
  ASSERT_TRUE(WaitForText(dir_->Dir() + "/conc.log", "JRNL?|+", 90s))
      << Describe(*station_) << ReadLog(dir_->Dir() + "/conc.log");
  std::string site;
  const auto end = std::chrono::steady_clock::now() + 30s;
  // One search may open a console for up to 80 names, so the last pass can run past the 30 s. The
  // site is looked for directly under the resource folder, not under the concentrator.
  while (site.empty() && std::chrono::steady_clock::now() < end) {
    site = NewResourceTitled(folder_path_, "STATION-C");
    if (site.empty()) std::this_thread::sleep_for(1s);
  }
  ASSERT_FALSE(site.empty()) << ReadLog(dir_->Dir() + "/conc.log");
  EXPECT_FALSE(NewResourceTitled(site, "Pompe").empty()) << "resource 5 of STATION-C";
  EXPECT_FALSE(NewResourceTitled(site, "Vanne").empty()) << "resource 7 of STATION-C";
}

// A stops (saving its tree) after it built the DORLE device's points: the
// saved tree gives them back as register points with their record, and A
// starts again on it.
TEST_F(VidUZPlanningSystem, TheDorlesRegisterPointsComeBackFromTheSavedTree) {
  // Waits for the build again, so the test also holds when run alone; stopping earlier could save
  // a tree without the points.
  ASSERT_EQ(WaitValue(dorle_build_, "True", 90s), "False") << Describe(*station_);
  // The tree can be opened here only because the process has ended and saved it; the exit code 0
  // is the check for that.
  ASSERT_EQ(station_->Stop(), 0) << Describe(*station_);
  std::map<std::string, int32_t> registers;
  int plain = 0;
  ASSERT_TRUE(EditSavedTree(*dir_, [&](TNodRoot& root) {
    auto* site = NodCast<TNodRessIESiteVN>(root.FindByPath(dorle_path_));
    if (site == nullptr) return false;
    for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling()) {
      // A point that casts to TNodRessVNR is recorded and never counted as plain, whatever else it
      // casts to. Only direct children of the site are looked at, and two with the same caption
      // would share one entry.
      if (auto* point = NodCast<TNodRessVNR>(c)) {
        registers[point->GetCaption()] = point->Register1();
      } else if (NodCast<TNodRessIEVNet>(c) != nullptr) {
        ++plain;
      }
    }
    return true;
  }));
  EXPECT_EQ(plain, 0) << "a register point came back as a plain site-network point";
  // Checked before the lookup below, because operator[] on a missing caption would add an entry of
  // 0 and hide that the point is not there.
  ASSERT_EQ(registers.count("Temperature"), 1u);
  ASSERT_EQ(registers.count("Pump"), 1u);
  EXPECT_NE(registers["Temperature"], 0) << "its record: the first integer is the type";
  // The stopped process object goes before a new one is made on the same directory; station_ then
  // holds the new one, which the suite's tear-down kills and deletes.
  delete station_;
  station_ = new TStationProcess(*dir_);
  EXPECT_TRUE(station_->WaitReady()) << Describe(*station_);
}

}  // namespace
}  // namespace station_system
