// The station reads a PME-PMI meter: the fake meter of
// tests/peers/teleinfo_meter.py on the far end of a socat pty pair sends
// frames whose tariff period goes from HPH to HCH and back; the station's
// side is a COM network with a protocol-39 connection (1200 baud, 7 data
// bits, even parity) and a PME-PMI site with two ticked variables and the
// periods of contract 1.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

#ifndef TELEINFO_PEERS_DIR
#error "TELEINFO_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

using namespace std::chrono_literals;

// Checks, through the station's console, that meter frames sent over a pty pair reach the right
// nodes of a running station. The suite's set-up does the work once: it edits the saved tree with
// AddLine and a PME-PMI site, ties the COM name to one end of the pair, starts the looping meter
// on the other end and only then starts the station. Both tests read that one station, and static
// flags tell SetUp how far the preparation got. The tests poll for values because frames keep
// alternating between two periods.
TNodConnexion* AddLine(TNodRoot& root, const char* com) {
  TNod* nets = root.FindByPath(":Net");
  if (nets == nullptr) return nullptr;
  auto* net = NodCast<TNodNetCom>(nets->AddChild(TNodNetCom::StaticClass(), com, nets->State() == kNodRunning));
  if (net == nullptr) return nullptr;
  net->SetChildText(kComPropFormat, std::string(com) + "|1200|Even|7|1");
  net->SetBoolean(true);
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  if (cnx == nullptr) return nullptr;
  cnx->Setup(true, 1, ":", "", "", kProtocolPmePmi, kCnxModeCustomer);
  cnx->SetBoolean(true);
  return cnx;
}

class TeleinfoSystem : public ::testing::Test {
 protected:
  // Each early return leaves the later flags false, and SetUp turns that into a skip or a failure
  // for each test. A fatal assertion here ends only this function, so the flags carry the outcome.
  static void SetUpTestSuite() {
    // The import check passes only when the output starts with "yes"; empty output gives npos,
    // which also differs from 0.
    if (!HaveProgram("socat") ||
        Shell("/usr/bin/python3 -c 'import serial' 2>/dev/null && echo yes").find("yes") != 0) {
      return;
    }
    peers_ok_ = true;
    dir_ = new TStationDir();
    pair_ = new TPtyPair();
    if (!pair_->Start()) return;
    ASSERT_TRUE(dir_->WriteConfig("Teleinfo_A"));
    // The edit comes before the station is started, so the station finds the line and the site in
    // its saved tree.
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexion* cnx = AddLine(root, "COM5");
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (cnx == nullptr || folder == nullptr) return false;
      auto* site =
          NodCast<TNodRessIECptPmePmi>(folder->GetOrCreateChild(TNodRessIECptPmePmi::StaticClass(), folder, "PME"));
      if (site == nullptr) return false;
      site->SetConnexion(cnx);
      site->SetVariableSelected(10, false);  // PTCOUR1
      site->SetVariableSelected(33, false);  // EAP_s
      site->ChooseContract(1);                // HPH, HCH, HPE, HCE
      // Period 2 is HPH, so this makes the preparation fail here if choosing the contract did not
      // create its resource.
      return site->PeriodResource(2) != nullptr;
    });
    if (!prepared_) return;
    {
      // COM5 must be the name passed to AddLine above: it ties that network to end A of the pair,
      // while the meter gets end B.
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM5=" << pair_->A() << "\n";
    }
    log_ = dir_->Dir() + "/meter.log";
    // The loop sends HPH with energies 1000 and 200, then noise, then HCH with 1500 and "-" for
    // the reactive energy, so the current period and import keep changing.
    meter_ = new TBackground("/usr/bin/python3 " + std::string(TELEINFO_PEERS_DIR) + "/teleinfo_meter.py --serial " +
                                 pair_->B() + " --loop 'pmepmi HPH 1000 200 250;noise xx;pmepmi HCH 1500 - 250'",
                             log_);
    WaitForText(log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    // The station goes first, as it uses the pair and the directory that are deleted after it.
    // Pointers are null where the set-up stopped early, and deleting null does nothing.
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete meter_;
    delete pair_;
    delete dir_;
    station_ = nullptr;
    meter_ = nullptr;
    pair_ = nullptr;
    dir_ = nullptr;
  }
  // A missing program skips the test, whereas a failed preparation or start fails it, so the order
  // of these checks matters.
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "socat or python3-serial is missing";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }
  static bool NodeBecomes(const std::string& path, const std::string& value, std::chrono::seconds limit = 60s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TPtyPair* pair_ = nullptr;
  static inline TBackground* meter_ = nullptr;
  static inline std::string log_;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(TeleinfoSystem, EachPeriodResourceKeepsTheEnergiesOfItsOwnPeriod) {
  EXPECT_TRUE(NodeBecomes(":brix.RESS.PME.PTariff.TariffHPH.Wh_In", "1000")) << ReadLog(log_);
  EXPECT_TRUE(NodeBecomes(":brix.RESS.PME.PTariff.TariffHCH.Wh_In", "1500")) << ReadLog(log_);
  // HCH's frames carry no reactive energy: its pin stays at 0 while HPH has 200.
  EXPECT_EQ(Node(":brix.RESS.PME.PTariff.TariffHPH.varh_Pos_In"), "200");
  EXPECT_EQ(Node(":brix.RESS.PME.PTariff.TariffHCH.varh_Pos_In"), "0");
  // HCH has been seen by now, so one read is enough; 250 is the last field of its command.
  EXPECT_EQ(Node(":brix.RESS.PME.PTariff.TariffHCH.Contracted_Power"), "250");
  // Periods that never come keep nothing.
  EXPECT_EQ(Node(":brix.RESS.PME.PTariff.TariffHPE.Wh_In"), "0");
}

TEST_F(TeleinfoSystem, TheTickedVariablesFollowTheFrames) {
  EXPECT_TRUE(NodeBecomes(":brix.RESS.PME.VAR033.Import", "1500")) << ReadLog(log_);
  EXPECT_EQ(Node(":brix.RESS.PME.VAR033.Address.VarNum"), "33");
  // An import of 1500 came with an HCH frame, so this waits for the loop to come round to HPH
  // again.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.PME.VAR010.Import", "HPH")) << ReadLog(log_);
  EXPECT_EQ(Node(":brix.RESS.PME.Connected"), "True");
  EXPECT_EQ(Node(":brix.RESS.PME.Error"), "0");
}

}  // namespace
}  // namespace station_system
