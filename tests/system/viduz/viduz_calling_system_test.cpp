// Two station processes on loopback, each with its own directory and ports:
// station A calls station B with VidUZ over TCP.
//
// B answers on "VZB" (protocol 2), whose Login names "oper"; it holds
// "Pump" (R005, analog) and "Valve" (R007, digital), both in group 1.
// A has the calling connection "ToB" to B's port and a site-network site
// "B" (its password: oper's; Build off) with two points for R005 and R007.
// The test reads and writes the points' values through each station's
// console. B's Pump keeps the trace block 1 (150 samples, one a minute,
// read from its image); A's site keeps the import trace block "001". When socat is there, the same
// call also runs over a pseudo-terminal pair: B answers on its COM5, A calls from its COM5 with a
// second site "BS".
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "kernel/flash/flash_store.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/buffer.h"
#include "links/core/net_ip.h"
#include "links/serial/net_com.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/point_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tests/system/station/trace_image.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "trends/traces/trace_blocks.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOperPassword = "Oper-Pw7x";
constexpr uint32_t kTraceSamples = 150;
constexpr uint32_t kTraceCapacity = 1000;

class VidUZCallingSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_a_ = new TStationDir();
    dir_b_ = new TStationDir();
    port_b_ = FreePort();
    if (HaveProgram("socat")) {
      pty_ = new TPtyPair();
      if (!pty_->Start()) {
        delete pty_;
        pty_ = nullptr;
      }
    }
    prepared_ = dir_a_->WriteConfig("STATION-A") && dir_b_->WriteConfig("STATION-B") &&
                EditSavedTree(*dir_b_, PrepareB) && EditSavedTree(*dir_a_, PrepareA) &&
                WriteTraceImage();
    if (!prepared_) return;
    if (pty_ != nullptr) {
      // Each station's COM5 is its own side of the pair.
      std::ofstream(dir_b_->ParamDir() + "brixy-Data-PC.INI")
          << "[COM]\nCOM5=" << pty_->A() << "\n";
      std::ofstream(dir_a_->ParamDir() + "brixy-Data-PC.INI")
          << "[COM]\nCOM5=" << pty_->B() << "\n";
    }
    station_b_ = new TStationProcess(*dir_b_);
    std::set<uint16_t> wanted_b = dir_b_->Ports();
    wanted_b.insert(port_b_);
    ready_ = station_b_->WaitListening(wanted_b);
    if (!ready_) return;
    station_a_ = new TStationProcess(*dir_a_);
    ready_ = station_a_->WaitListening(dir_a_->Ports());
  }
  static void TearDownTestSuite() {
    for (TStationProcess* s : {station_a_, station_b_}) {
      if (s != nullptr) s->Kill();
      delete s;
    }
    delete pty_;
    pty_ = nullptr;
    delete dir_a_;
    delete dir_b_;
    station_a_ = station_b_ = nullptr;
    dir_a_ = dir_b_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the stations' trees could not be prepared";
    ASSERT_TRUE(ready_) << (station_b_ != nullptr ? Describe(*station_b_) : "") << "\n"
                        << (station_a_ != nullptr ? Describe(*station_a_) : "");
  }

  static bool PrepareB(TNodRoot& root) {
    auto* vzb = AddLanConnexion(root, "VZB", kProtocolVidUZNumber, kCnxModeMultiServer, port_b_, 0);
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (vzb == nullptr || users == nullptr || folder == nullptr) return false;
    vzb->SetChildText(kCnxPropLogin, "oper");
    if (pty_ != nullptr) {
      TNodConnexion* line = AddSerialLine(root, false);
      if (line == nullptr) return false;
      line->SetChildText(kCnxPropLogin, "oper");
    }
    TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
    if (oper == nullptr) return false;
    oper->SetPassword(kOperPassword);
    oper->SetChildText(kUserPropGroupView, "1;");
    oper->SetChildText(kUserPropGroupCmd, "1;");
    auto add = [&](const TNodClass& cls, const char* name, int32_t number) -> TNodRess* {
      auto* res = NodCast<TNodRess>(folder->AddChild(cls, name, true));
      if (res == nullptr) return nullptr;
      res->SetChildText(kRessPropTitle, name);
      res->SetChildLong(kRessPropVNVarLabel, number);
      res->SetChildText(kRessPropGroupSet, "1;");
      return res;
    };
    TNodRess* valve = add(TNodRessDigital::StaticClass(), "Valve", 7);
    TNodRess* pump = add(TNodRessAnalog::StaticClass(), "Pump", 5);
    if (pump == nullptr || valve == nullptr || pump->FnctFolder() == nullptr) return false;
    auto* trace = NodCast<TNodFnctTrace>(
        pump->FnctFolder()->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
    if (trace == nullptr) return false;
    trace->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kTraceCapacity));
    trace->SetChildText(TNodFnctTrace::kPropTitle, "Pump flow");
    trace->SetChildLong(TNodFnctTrace::kPropId, 1);
    trace_image_ = trace->ImageFileName();
    TNod* in_link = valve->PropertyNode(kDigPropInLink);
    if (in_link == nullptr) return false;
    valve_in_link_ = in_link->FullPath();
    return true;
  }

  static bool PrepareA(TNodRoot& root) {
    auto* cnx = AddLanConnexion(root, "ToB", kProtocolVidUZNumber, kCnxModeCustomer, 0, port_b_);
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (cnx == nullptr || folder == nullptr) return false;
    cnx->SetChildText(kCnxPropProtocolMode, "1");
    cnx->SetChildText(kCnxPropWaitDelay, "3");
    for (int32_t p : {kVidUZCnxPropJrnlCycle, kVidUZCnxPropEtatCycle, kVidUZCnxPropTraceCycle})
      cnx->SetChildText(p, "2");
    auto* site =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "B", true));
    if (site == nullptr) return false;
    site->SetIdentity("STATION-B");
    site->SetPSW(kOperPassword);
    site->SetChildLong(kIESitePropBuild, 0);
    site->SetConnexion(cnx);
    psw_path_ = site->PropertyNode(kTeleSitePropPSW)->FullPath();
    site->SetChildLong(kTeleSitePropRecordLine, 1);
    if (site->FnctFolder() == nullptr) return false;
    auto* trace = NodCast<TNodFnctTrace>(
        site->FnctFolder()->AddChild(TNodFnctTraceIEAnalog::StaticClass(), "T1", true));
    if (trace == nullptr) return false;
    trace->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kTraceCapacity));
    trace->SetChildText(TNodFnctTrace::kPropAddress, "001");
    trace_total_ = trace->PropertyNode(TNodFnctTrace::kPropTotal)->FullPath();
    // A second site of B, which builds its points from B's resource list
    // when the test switches Build on.
    auto* build_cnx =
        AddLanConnexion(root, "ToB2", kProtocolVidUZNumber, kCnxModeCustomer, 0, port_b_);
    auto* builder =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "BB", true));
    if (build_cnx == nullptr || builder == nullptr) return false;
    build_cnx->SetChildText(kCnxPropProtocolMode, "1");
    build_cnx->SetChildText(kCnxPropWaitDelay, "3");
    builder->SetIdentity("STATION-B");
    builder->SetPSW(kOperPassword);
    builder->SetChildLong(kTeleSitePropRecordJrnl, 0);
    builder->SetChildLong(kIESitePropBuild, 0);
    builder->SetConnexion(build_cnx);
    build_path_ = builder->PropertyNode(kIESitePropBuild)->FullPath();
    builder_path_ = builder->FullPath();
    // Its point of R005 has an old title; R007's place is held by a point
    // of another class, which the build replaces.
    auto* old_pump =
        NodCast<TNodRessIEVNet>(builder->AddChild(TNodRessIEVNet::StaticClass(), "P5", true));
    auto* wrong = NodCast<TNodRessImportExport_>(
        builder->AddChild(TNodRessIEDigital::StaticClass(), "P7", true));
    if (old_pump == nullptr || wrong == nullptr) return false;
    old_pump->SetChildText(kRessPropTitle, "Old title");
    for (auto [point, number] :
         {std::pair<TNodRessImportExport_*, int32_t>{old_pump, 5}, {wrong, 7}}) {
      auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
      if (address == nullptr) return false;
      address->SetNumber(number);
    }
    title_name_ = old_pump->PropertyNode(kRessPropTitle)->GetName().Str();
    status_name_ = old_pump->PropertyNode(kVNetPropVNStatus)->GetName().Str();
    if (!AddPoints(*site, status_, in_link_)) return false;
    if (pty_ == nullptr) return true;
    TNodConnexion* line = AddSerialLine(root, true);
    auto* serial =
        NodCast<TNodRessIESiteVN>(folder->AddChild(TNodRessIESiteVN::StaticClass(), "BS", true));
    if (line == nullptr || serial == nullptr) return false;
    serial->SetIdentity("STATION-B");
    serial->SetPSW(kOperPassword);
    serial->SetChildLong(kIESitePropBuild, 0);
    serial->SetConnexion(line);
    std::map<int32_t, std::string> unused;
    return AddPoints(*serial, serial_status_, unused);
  }

  // B's samples: one a minute, the newest an hour ago.
  static bool WriteTraceImage() {
    const int32_t first =
        int32_t(std::time(nullptr) - 946684800) - 3600 - int32_t(kTraceSamples) * 60;
    bool written = false;
    dir_b_->WithStore([&](TNodFlashDisk& store) {
      TBuffer image;
      image.AppendStr(AnalogTraceImage(kTraceCapacity, kTraceSamples, first,
                                       [](uint32_t i) { return double(i); }));
      written = store.WriteFile(trace_image_, &image) && store.DrainAgents();
    });
    return written;
  }

  // The points of R005 and R007 under the site; the paths of their state
  // texts and InLink pins.
  static bool AddPoints(TNodRessIESiteVN& site, std::map<int32_t, std::string>& status,
                        std::map<int32_t, std::string>& in_link) {
    for (int32_t number : {5, 7}) {
      auto* point = NodCast<TNodRessIEVNet>(
          site.AddChild(TNodRessIEVNet::StaticClass(), "P" + std::to_string(number), true));
      if (point == nullptr) return false;
      auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
      if (address == nullptr) return false;
      address->SetNumber(number);
      status[number] = point->PropertyNode(kVNetPropVNStatus)->FullPath();
      in_link[number] = point->PropertyNode(kIEPropInLink)->FullPath();
    }
    return true;
  }

  // COM5 with a VidUZ connection: calling (A) or answering (B).
  static TNodConnexion* AddSerialLine(TNodRoot& root, bool calling) {
    TNod* nets = root.FindByPath(":Net");
    if (nets == nullptr) return nullptr;
    auto* net = NodCast<TNodNetCom>(
        nets->AddChild(TNodNetCom::StaticClass(), "COM5", nets->State() == kNodRunning));
    if (net == nullptr) return nullptr;
    net->SetChildText(kComPropFormat, "COM5|9600|None|8|1");
    net->SetBoolean(true);
    auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    if (cnx == nullptr) return nullptr;
    cnx->Setup(true, 1, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, calling ? "1" : "2");
    if (calling) {
      cnx->SetChildText(kCnxPropWaitDelay, "3");
      for (int32_t p : {kVidUZCnxPropJrnlCycle, kVidUZCnxPropEtatCycle, kVidUZCnxPropTraceCycle})
        cnx->SetChildText(p, "2");
    }
    cnx->SetBoolean(true);
    return cnx;
  }

  // The console's value of the node; "?" at once when there is no such
  // node.
  static std::string ReadIfThere(const TStationDir& dir, const std::string& path) {
    {
      TPortClient console(dir.TelnetPort());
      if (!console.LogIn(".")) return "?";
      console.Send("NOD " + path + "\r");
      if (!console.ReadUntil("Read ", 10s)) return "?";
      console.ReadUntil(">>", 2s);
      if (console.Got().find("Read ??") != std::string::npos) return "?";
    }
    return ConsoleNode(dir, path);
  }

  // The console's value of the node, after it differs from `not_this`
  // (within the limit); "?" when the console could not read it.
  static std::string WaitValue(const TStationDir& dir, const std::string& path,
                               const std::string& not_this, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string value = ConsoleNode(dir, path);
    while (value == not_this && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(500ms);
      value = ConsoleNode(dir, path);
    }
    return value;
  }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_a_ = nullptr;
  static inline TStationDir* dir_b_ = nullptr;
  static inline TStationProcess* station_a_ = nullptr;
  static inline TStationProcess* station_b_ = nullptr;
  static inline uint16_t port_b_ = 0;
  static inline std::string valve_in_link_;
  static inline std::string psw_path_;
  static inline std::string trace_image_;
  static inline std::string trace_total_;
  static inline std::string build_path_;
  static inline std::string builder_path_;
  static inline std::string title_name_;
  static inline std::string status_name_;
  static inline std::map<int32_t, std::string> status_;
  static inline std::map<int32_t, std::string> in_link_;
  static inline std::map<int32_t, std::string> serial_status_;
  static inline TPtyPair* pty_ = nullptr;
};

TEST_F(VidUZCallingSystem, AReadsBsStatesAndFollowsAToggleOfBsResource) {
  // A logs in with the site's password and scans B: its points take B's
  // state texts.
  const std::string pump = WaitValue(*dir_a_, status_[5], "", 60s);
  EXPECT_NE(pump, "") << Describe(*station_a_);
  EXPECT_NE(pump, "?");
  const std::string before = WaitValue(*dir_a_, status_[7], "", 60s);
  ASSERT_NE(before, "") << Describe(*station_a_);
  // B's Valve toggles: A's point follows within a few EtatCycles.
  // The console reads a Boolean as "True" or "False".
  const std::string now = ConsoleNode(*dir_b_, valve_in_link_);
  ASSERT_EQ(ConsoleNode(*dir_b_, valve_in_link_, now == "True" ? "0" : "1"), "ok");
  const std::string after = WaitValue(*dir_a_, status_[7], before, 60s);
  EXPECT_NE(after, before);
  EXPECT_NE(after, "?");
}

TEST_F(VidUZCallingSystem, AWriteOnAsPointReachesBsResource) {
  // A's point sends ETAT! with its InLink's text; B reads it as a Boolean
  // word into its InLink.
  const std::string now = ConsoleNode(*dir_b_, valve_in_link_);
  const bool on = now != "True";
  ASSERT_EQ(ConsoleNode(*dir_a_, in_link_[7], on ? "1" : "0"), "ok");
  EXPECT_EQ(WaitValue(*dir_b_, valve_in_link_, now, 60s), on ? "True" : "False");
}

TEST_F(VidUZCallingSystem, OverASerialLineTheStatesArriveToo) {
  if (pty_ == nullptr) GTEST_SKIP() << "socat is missing: no pseudo-terminal pair";
  for (int32_t number : {5, 7}) {
    const std::string state = WaitValue(*dir_a_, serial_status_[number], "", 60s);
    EXPECT_NE(state, "") << number << Describe(*station_a_);
    EXPECT_NE(state, "?");
  }
}

TEST_F(VidUZCallingSystem, BsTraceSamplesLandInAsTraceBlockOnce) {
  // B's samples after A's block's last one, all in one reply.
  const std::string total = std::to_string(kTraceSamples);
  const auto end = std::chrono::steady_clock::now() + 60s;
  std::string held = ConsoleNode(*dir_a_, trace_total_);
  while (held != total && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(500ms);
    held = ConsoleNode(*dir_a_, trace_total_);
  }
  ASSERT_EQ(held, total) << Describe(*station_a_);
  // Later polls (every TraceCycle, 2 s) add nothing.
  std::this_thread::sleep_for(5s);
  EXPECT_EQ(ConsoleNode(*dir_a_, trace_total_), total);
}

TEST_F(VidUZCallingSystem, ASiteThatBuildsReadsBsResourceListAndSwitchesBuildOff) {
  // Build is switched on as an installer does on the site's page.
  ASSERT_EQ(ConsoleNode(*dir_a_, build_path_, "1"), "ok");
  ASSERT_EQ(WaitValue(*dir_a_, build_path_, "True", 120s), "False") << Describe(*station_a_);
  // The point of R005 took B's caption.
  EXPECT_EQ(ConsoleNode(*dir_a_, builder_path_ + ".P5." + title_name_), "Pump");
  // The point of another class that held R007 is gone; a site-network point
  // named like any new resource holds B's "Valve" in its place, and the
  // state scan that follows the build fills it.
  EXPECT_EQ(ReadIfThere(*dir_a_, builder_path_ + ".P7." + title_name_), "?");
  std::string valve;
  for (uint32_t n = 1; n <= 60 && valve.empty(); ++n) {
    const std::string name =
        builder_path_ + ".R" + std::string(5 - std::to_string(n).size(), '0') + std::to_string(n);
    if (ReadIfThere(*dir_a_, name + "." + title_name_) == "Valve") valve = name;
  }
  ASSERT_FALSE(valve.empty()) << "no point titled Valve under " << builder_path_;
  const std::string state = WaitValue(*dir_a_, valve + "." + status_name_, "", 60s);
  EXPECT_NE(state, "");
  EXPECT_NE(state, "?");
}

TEST_F(VidUZCallingSystem, ThePasswordIsReadEmptyFromAsConsole) {
  EXPECT_EQ(ConsoleNode(*dir_a_, psw_path_), "");
}

}  // namespace
}  // namespace station_system
