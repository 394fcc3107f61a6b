// The station as an IEC 60870-5-104 outstation, against a master on
// loopback.
//
// One station is prepared with a saved tree: on the LAN two protocol-41
// connections listening on ports of their own, the first obeying commands
// from 127.0.0.1 (WDDelay 0, k 12, w 8), the second from nobody (k 2, w 2,
// t1 3 s, t3 2 s). Each carries a site of common address 1: bit inputs at
// IOA 100 wired to the bit outputs at 200, float inputs at 150 wired to the
// float set point at 300, so a command comes back as a spontaneous change.
// The master (tests/peers/iec104_master.py, scapy) runs one scenario per
// test; tshark decodes the exchange it captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "drivers/iec/iec_ids.h"
#include "links/core/net_ip.h"
#include "resources/ress_folder.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/station_process.h"
#include "tree/values/pins.h"

#ifndef IEC_PEERS_DIR
#error "IEC_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

const std::string kPython = "/usr/bin/python3";

bool HaveScapy() {
  return Shell(kPython + " -c 'import scapy.contrib.scada.iec104' && echo yes").find("yes") !=
         std::string::npos;
}

bool HaveTshark() { return Shell("command -v tshark >/dev/null && echo yes").find("yes") == 0; }

TNodConnexionTCP* AddIec104(TNodRoot& root, const char* name, uint16_t port,
                            std::initializer_list<std::pair<int32_t, int32_t>> params,
                            const char* allowed) {
  TNod* lan = root.FindByPath(":Net.LAN");
  if (lan == nullptr) return nullptr;
  auto* cnx = NodCast<TNodConnexionTCP>(
      lan->AddChild(TNodConnexionTCP::StaticClass(), name, lan->State() == kNodRunning));
  if (cnx == nullptr) return nullptr;
  cnx->Setup(true, 1, ":", lan->FullPath(), "", kProtocolIec104, kCnxModeMultiServer);
  cnx->SetHotePort(port);
  for (const auto& [index, value] : params) {
    TNod* p = cnx->PropertyNode(index);
    if (p == nullptr) return nullptr;
    p->SetLong(value);
  }
  TNod* list = cnx->PropertyNode(kIec104PropAllowedMasters);
  if (list == nullptr) return nullptr;
  list->SetText(allowed);
  cnx->SetBoolean(true);
  return cnx;
}

TNodRessIEC104AddRange* AddRange(TNod* site, const char* name, int kind, int32_t ioa,
                                 int32_t count, int time_mode) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  auto* range = NodCast<TNodRessIEC104AddRange>(
      folder->GetOrCreateChild(TNodRessIEC104AddRange::StaticClass(), site, name));
  if (range == nullptr) return nullptr;
  range->SetKind(kind);
  range->SetTimeMode(time_mode);
  range->SetFirstIoa(ioa);
  range->SetCount(count);
  return range;
}

bool Wire(TNodRessIEC104AddRange* in, int pin, const std::string& source) {
  auto* input = NodCast<TNodPropIOIn>(in->PropertyNode(kIec104RangePropInFirst + pin - 1));
  if (input == nullptr || input->Link() == nullptr) return false;
  input->Link()->SetTargetPath(source);
  return true;
}

// A site of CA 1 with its ranges, the inputs wired to the outputs.
bool AddSite(TNodRoot&, const char* name, TNodConnexionTCP* cnx, int32_t bits, int time_mode) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || cnx == nullptr) return false;
  auto* site = NodCast<TNodRessIESiteIEC104>(
      folder->GetOrCreateChild(TNodRessIESiteIEC104::StaticClass(), folder, name));
  if (site == nullptr) return false;
  site->SetCommonAddress(1);
  site->SetConnexion(cnx);
  auto* bit_in = AddRange(site, "BITS", 1, 100, bits, time_mode);
  auto* float_in = AddRange(site, "FLOATS", 4, 150, 2, 0);
  auto* bit_out = AddRange(site, "CMDS", 7, 200, 2, 0);
  auto* float_out = AddRange(site, "SETS", 9, 300, 1, 0);
  if (bit_in == nullptr || float_in == nullptr || bit_out == nullptr || float_out == nullptr) {
    return false;
  }
  if (time_mode != 0 && AddRange(site, "MORE", 4, 400, 32, time_mode) == nullptr) return false;
  return Wire(bit_in, 1, bit_out->FullPath() + ".Output01") &&
         Wire(float_in, 1, float_out->FullPath() + ".Output01");
}

class Iec104System : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    port_ = FreePort();
    window_port_ = FreePort();
    ASSERT_TRUE(dir_->WriteConfig("Iec104_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexionTCP* main = AddIec104(root, "IEC104", port_, {{kIec104PropWDDelay, 0}},
                                         "127.0.0.1");
      TNodConnexionTCP* window = AddIec104(
          root, "IEC104B", window_port_,
          {{kIec104PropWDDelay, 0}, {kIec104PropParamK, 2}, {kIec104PropParamW, 2},
           {kIec104PropTimeoutT1, 3}, {kIec104PropTimeoutT3, 2}},
          "");
      return AddSite(root, "SITE1", main, 8, 0) && AddSite(root, "SITE2", window, 32, 2);
    });
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    // Up: its own ports and the outstation's two ports listen.
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert(port_);
    wanted.insert(window_port_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!ready_ && station_->Running() && std::chrono::steady_clock::now() < end) {
      const std::set<uint16_t> ports = ListeningPorts(station_->Pid());
      ready_ = std::includes(ports.begin(), ports.end(), wanted.begin(), wanted.end());
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
    if (!HaveScapy()) GTEST_SKIP() << "python3-scapy is not installed";
  }

  // Runs a scenario of the master; its exit status in *status.
  static std::string Master(uint16_t port, const std::string& scenario, int* status,
                            const std::string& pcap = "") {
    std::string command = "timeout 120 " + kPython + " " + IEC_PEERS_DIR + "/iec104_master.py " +
                          std::to_string(port) + " " + scenario;
    if (!pcap.empty()) command += " --pcap " + pcap;
    return Shell(command, status);
  }

  // A node's value as the station's console reads it; "?" when it does not.
  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline uint16_t port_ = 0;
  static inline uint16_t window_port_ = 0;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(Iec104System, MasterInterrogatesCommandsAndSynchronises) {
  const std::string pcap = dir_->Dir() + "/iec104.pcap";
  int status = -1;
  const std::string out = Master(port_, "session", &status, pcap);
  EXPECT_EQ(status, 0) << out;
  // The commands reached the station's outputs.
  EXPECT_EQ(Node(":brix.RESS.SITE1.CMDS.Output01"), "True");
  EXPECT_EQ(Node(":brix.RESS.SITE1.CMDS.Output02"), "False") << "a select changes nothing";
  EXPECT_EQ(Node(":brix.RESS.SITE1.SETS.Output01"), "12,5");
  // The master has gone: the site is disconnected, and counted the exchanges.
  EXPECT_EQ(Node(":brix.RESS.SITE1.Connected"), "False");
  EXPECT_NE(Node(":brix.RESS.SITE1.CountExchange"), "0");
  if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
  // tshark reads the exchange as IEC 60870-5-104 throughout, without a
  // malformed frame.
  const std::string decoded =
      Shell("tshark -r " + pcap + " -d tcp.port==" + std::to_string(port_) +
                ",iec60870_104 -V -o tcp.desegment_tcp_streams:TRUE",
            &status);
  EXPECT_EQ(status, 0) << decoded;
  EXPECT_EQ(decoded.find("Malformed"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("C_IC_NA_1"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("M_SP_TB_1"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("M_EI_NA_1"), std::string::npos) << decoded;
}

// The installer's pages of the site and a range (section 13, Parameters).
TEST_F(Iec104System, SiteAndRangePagesShowTheirParameters) {
  auto page = [](const std::string& path) {
    return Shell("curl -s --max-time 20 -u 'Admin:.' 'http://127.0.0.1:" +
                 std::to_string(dir_->HttpPort()) + path + "'");
  };
  const std::string range = page("/brix/RESS/SITE2/BITS-13");
  EXPECT_NE(range.find("Type&nbsp;de&nbsp;variables"), std::string::npos) << range;
  EXPECT_NE(range.find("T30"), std::string::npos) << "bit inputs with the long time tag";
  EXPECT_NE(range.find("Adresse&nbsp;(IOA)"), std::string::npos);
  EXPECT_EQ(range.find("Chevauchement"), std::string::npos) << "no overlap";
  const std::string site = page("/brix/RESS/SITE1-13");
  EXPECT_NE(site.find("Connexion&nbsp;IEC&nbsp;60870-5-104"), std::string::npos) << site;
  const std::string status = page("/brix/RESS/SITE1/FLOATS-10");
  EXPECT_NE(status.find("changements"), std::string::npos) << status;
}

TEST_F(Iec104System, CommandsFromMastersNotAllowedAreRefused) {
  int status = -1;
  const std::string out = Master(window_port_, "refused", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Node(":brix.RESS.SITE2.CMDS.Output01"), "False");
}

TEST_F(Iec104System, WindowsAndTimersHold) {
  int status = -1;
  const std::string out = Master(window_port_, "window", &status);
  EXPECT_EQ(status, 0) << out;
}

TEST_F(Iec104System, AFloodedReceiveQueueClosesTheLink) {
  int status = -1;
  const std::string out = Master(port_, "flood", &status);
  EXPECT_EQ(status, 0) << out;
  // The station still serves the next master.
  const std::string again = Master(port_, "refused", &status);
  EXPECT_NE(again.find("ok STARTDT act is confirmed"), std::string::npos) << again;
}

TEST_F(Iec104System, MalformedApduClosesTheLink) {
  int status = -1;
  const std::string out = Master(port_, "malformed", &status);
  EXPECT_EQ(status, 0) << out;
  // The station still serves the next master.
  const std::string again = Master(port_, "refused", &status);
  EXPECT_NE(again.find("ok STARTDT act is confirmed"), std::string::npos) << again;
}

}  // namespace
}  // namespace station_system
