// The station reads an IEC 60870-5-102 meter: a fake meter
// (tests/peers/iec102_meter.py) over TCP, the station the client of its
// port through a protocol-43 connection, and a meter site (class 397)
// whose values land on its pins. A second meter answers a class-2 request
// with bytes that are no FT 1.2 frame: the station drops the link. A third
// meter sits on a socat pty pair behind the COM network "COM9".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "drivers/iec/iec102_site.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "drivers/iec/iec_ids.h"
#include "links/core/net_ip.h"
#include "resources/ress_folder.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/station_process.h"

#ifndef IEC_PEERS_DIR
#error "IEC_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

// Builds the serial branch of the tree: a COM network, the connection that network already owns,
// and a site bound to it. It returns false as soon as a node is missing or has another type, and
// the caller then gives up the whole preparation. Unlike AddMeter it sets no link or ASDU address,
// so the site keeps its defaults for both.
bool AddSerialMeter(TNodRoot& root) {
  TNod* net_parent = root.FindByPath(":Net");
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (net_parent == nullptr || folder == nullptr) return false;
  auto* net = NodCast<TNodNetCom>(net_parent->AddChild(TNodNetCom::StaticClass(), "COM9",
                                                       net_parent->State() == kNodRunning));
  if (net == nullptr) return false;
  // The fields are the port name, speed, parity, data bits and stop bits. The name must match the
  // COM9 key that SetUpTestSuite writes to the INI file, because that entry leads to the pty.
  net->SetChildText(kComPropFormat, "COM9|9600|None|8|1");
  net->SetBoolean(true);
  // The connection is a property node of the COM network, so it is fetched here, not added as a
  // child as on the LAN.
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  if (cnx == nullptr) return false;
  cnx->Setup(true, 1, ":", "", "", kProtocolIec102, kCnxModeCustomer);
  // Same reply limit as in AddMeter: 1 s.
  TVODRecord rec;
  MakeValueLong(rec, 1);
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  cnx->SetBoolean(true);
  auto* site = NodCast<TNodRessIESiteIEC102>(
      folder->GetOrCreateChild(TNodRessIESiteIEC102::StaticClass(), folder, "SERIAL"));
  if (site == nullptr) return false;
  site->SetAccessCode(4242);
  site->SetCycleRd(1);
  site->SetConnexion(cnx);
  return true;
}

// Adds one TCP meter: a connection under the LAN network and a site in the resource folder that
// uses it. Both TCP meters get the same addresses and access code, and differ only in names and
// port, so a difference in behaviour comes from what the peer answers.
bool AddMeter(TNodRoot& root, const char* cnx_name, const char* site_name, uint16_t port) {
  TNod* lan = root.FindByPath(":Net.LAN");
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (lan == nullptr || folder == nullptr) return false;
  auto* cnx = NodCast<TNodConnexionTCP>(
      lan->AddChild(TNodConnexionTCP::StaticClass(), cnx_name, lan->State() == kNodRunning));
  if (cnx == nullptr) return false;
  cnx->Setup(true, 1, ":", lan->FullPath(), "", kProtocolIec102, kCnxModeCustomer);
  cnx->SetDestPort(port);
  cnx->SetDestIPText("127.0.0.1");
  TVODRecord rec;
  MakeValueLong(rec, 1);  // a reply within 1 s
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  // Switched on only after the port, address and reply limit are set.
  cnx->SetBoolean(true);
  auto* site = NodCast<TNodRessIESiteIEC102>(
      folder->GetOrCreateChild(TNodRessIESiteIEC102::StaticClass(), folder, site_name));
  if (site == nullptr) return false;
  site->SetLinkAddress(1);
  site->SetAsduAddress(1);
  site->SetAccessCode(4242);
  site->SetCycleRd(1);
  // Bound last, when the addresses, the code and the read cycle are already in the site.
  site->SetConnexion(cnx);
  return true;
}

// One station and its fake meters serve all the tests of the suite, which is why the state is
// static. The tests only read nodes, pages and logs, so they don't depend on each other's order.
class Iec102System : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without Python the function returns early, prepared_ stays false and each test fails in
    // SetUp with the message given there.
    if (Shell("command -v /usr/bin/python3 >/dev/null && echo yes").find("yes") != 0) return;
    dir_ = new TStationDir();
    // The ports are picked before the tree is edited, since the same number goes both into the
    // saved connection and onto the peer's command line.
    meter_port_ = FreePort();
    garbage_port_ = FreePort();
    ASSERT_TRUE(dir_->WriteConfig("Iec102_A"));
    pty_ = new TPtyPair();
    // False when the pty pair could not be started. The tree then gets no serial site, no serial
    // peer runs and the serial test is skipped, while the TCP tests still run.
    serial_ = pty_->Start();
    // The edit works on the saved tree before any station process exists. The lambda needs no
    // capture because the members it uses are static, and the first failing step makes the whole
    // edit fail.
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      return AddMeter(root, "METERCNX", "METER", meter_port_) &&
             AddMeter(root, "NOISECNX", "NOISY", garbage_port_) &&
             (!serial_ || AddSerialMeter(root));
    });
    if (!prepared_) return;
    if (serial_) {
      // "COM9" is the pty's station side, through the host INI file.
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM9=" << pty_->A() << "\n";
    }
    meter_log_ = dir_->Dir() + "/meter.log";
    garbage_log_ = dir_->Dir() + "/garbage.log";
    const std::string script = "/usr/bin/python3 " + std::string(IEC_PEERS_DIR) + "/iec102_meter.py";
    meter_ = new TBackground(script + " tcp " + std::to_string(meter_port_), meter_log_);
    garbage_ = new TBackground(script + " tcp " + std::to_string(garbage_port_) + " --garbage",
                               garbage_log_);
    serial_log_ = dir_->Dir() + "/serial.log";
    // The peer takes end B of the pair, the station end A through the INI entry; bytes written to
    // one end come out at the other.
    if (serial_) serial_meter_ = new TBackground(script + " serial " + pty_->B(), serial_log_);
    // The station is the TCP client, so the meters should be listening before it starts. A timeout
    // is not fatal here: the tests print the peer's log when a value fails to arrive.
    WaitForText(meter_log_, "ready", 30s);
    WaitForText(garbage_log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    // Kept rather than asserted, so that SetUp can report the failure with the station's
    // description.
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    // The station goes first, while its peers still exist, and the directory last, because the
    // station's files and the peers' logs live in it. After an early return the pointers are null,
    // which delete accepts.
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete meter_;
    delete garbage_;
    delete serial_meter_;
    delete pty_;
    delete dir_;
    serial_meter_ = nullptr;
    pty_ = nullptr;
    station_ = nullptr;
    meter_ = garbage_ = nullptr;
    dir_ = nullptr;
  }
  // A fatal failure here keeps the test body from running. The last check catches a station that
  // died during an earlier test.
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  // Reads the node once, through the station's console; NodeBecomes repeats the read until the
  // value matches or the limit passes.
  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 60s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* meter_ = nullptr;
  static inline TBackground* garbage_ = nullptr;
  static inline std::string meter_log_;
  static inline std::string garbage_log_;
  static inline TBackground* serial_meter_ = nullptr;
  static inline TPtyPair* pty_ = nullptr;
  static inline bool serial_ = false;
  static inline std::string serial_log_;
  static inline uint16_t meter_port_ = 0;
  static inline uint16_t garbage_port_ = 0;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(Iec102System, ReadsTheMetersValuesThroughTheSequences) {
  // Values show in the station's language (French decimal comma).
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER.kWh_Total_c", "123456"))
      << Node(":brix.RESS.METER.kWh_Total_c") << "\n" << ReadLog(meter_log_);
  EXPECT_EQ(Node(":brix.RESS.METER.kvarh_TotalQ3"), "33");
  EXPECT_EQ(Node(":brix.RESS.METER.kvarh_TotalQ4"), "0") << "an invalid total stores nothing";
  EXPECT_EQ(Node(":brix.RESS.METER.kW_Total"), "1500");
  EXPECT_EQ(Node(":brix.RESS.METER.W_Sense"), "2");
  EXPECT_EQ(Node(":brix.RESS.METER.CosPhi"), "1");
  EXPECT_EQ(Node(":brix.RESS.METER.CosPhi_L1"), "0,95");
  EXPECT_EQ(Node(":brix.RESS.METER.CosPhi_L3"), "0") << "an invalid record stores nothing";
  EXPECT_EQ(Node(":brix.RESS.METER.V_L1"), "230,1");
  EXPECT_EQ(Node(":brix.RESS.METER.A_L2"), "10,6");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER.Tarif_C1", "3"));
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER.CriticalAlarm", "True"));
  EXPECT_EQ(Node(":brix.RESS.METER.V_L3_OK"), "False");
  EXPECT_EQ(Node(":brix.RESS.METER.BatLoad"), "88");
  EXPECT_EQ(Node(":brix.RESS.METER.Connected"), "True");
  EXPECT_GT(std::stol(Node(":brix.RESS.METER.CountExchange")), 0);
  EXPECT_NE(Node(":brix.RESS.METER.DateExchange"), "");
  // The sequences: the status request first, then the link reset, the
  // session with the access code (92 10 00 00 = 4242), the configuration,
  // and the periodic reads.
  const std::string log = ReadLog(meter_log_);
  EXPECT_NE(log.find("request fixed 49"), std::string::npos) << log;
  EXPECT_NE(log.find("request fixed 40"), std::string::npos) << log;
  // The first literal is the ASDU header: type b7, one object, cause 06, then address 1 as 01 00,
  // low byte first, and record address 00. The code follows it directly.
  EXPECT_NE(log.find("b70106010000" "92100000"), std::string::npos) << log;
  // Compares the positions of the first occurrences in the log. A configuration request that was
  // never sent gives npos, the largest size_t, so the check fails in that case too.
  EXPECT_LT(log.find("8d0005010000"), log.find("a20305010000")) << "configuration first";
  // The count byte 02 announces two objects, c3 and c4, asked for in a single request.
  EXPECT_NE(log.find("9c0205010000c3c4"), std::string::npos) << log;
  // The access code is a secret: the console reads it as empty, and the
  // site's pages show the meter's identification but never the code.
  EXPECT_EQ(Node(":brix.RESS.METER.Code"), "");
  // Fetches a page from the station's own HTTP server, giving up after 20 s. The raw HTML is
  // searched, hence the &nbsp; in the label below.
  auto page = [](const std::string& path) {
    return Shell("curl -s --max-time 20 -u 'Admin:.' 'http://127.0.0.1:" +
                 std::to_string(dir_->HttpPort()) + path + "'");
  };
  const std::string status = page("/brix/RESS/METER-10");
  EXPECT_NE(status.find("987654"), std::string::npos) << status;
  const std::string parameters = page("/brix/RESS/METER-13");
  EXPECT_NE(parameters.find("Adresse&nbsp;du&nbsp;compteur"), std::string::npos) << parameters;
  EXPECT_NE(parameters.find("type=\"password\""), std::string::npos) << parameters;
  EXPECT_EQ(parameters.find("4242"), std::string::npos) << parameters;
}

TEST_F(Iec102System, BytesThatAreNoFrameDropTheLink) {
  // The noisy meter's link is closed by the station and opened again.
  EXPECT_TRUE(WaitForText(garbage_log_, "closed", 60s)) << ReadLog(garbage_log_);
  // The limit starts after the close was seen, so reopening the link has a full 60 s of its own.
  const auto end = std::chrono::steady_clock::now() + 60s;
  auto connections = [] {
    const std::string log = ReadLog(garbage_log_);
    size_t n = 0;
    // Each search resumes one character after the last hit, so a log with two "connected" lines
    // gives 2.
    for (size_t at = log.find("connected"); at != std::string::npos; at = log.find("connected", at + 1)) ++n;
    return n;
  };
  while (connections() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
  // Two connections mean the first link plus at least one reopening after the drop.
  EXPECT_GE(connections(), 2u) << ReadLog(garbage_log_);
  // The meter that always answers well was never dropped.
  EXPECT_EQ(ReadLog(meter_log_).find("closed"), std::string::npos);
}

TEST_F(Iec102System, ReadsAMeterOnASerialLine) {
  // Needed because without the pty pair the tree holds no SERIAL site to read.
  if (!serial_) GTEST_SKIP() << "socat is not installed";
  EXPECT_TRUE(NodeBecomes(":brix.RESS.SERIAL.kWh_Total_c", "123456"))
      << ReadLog(serial_log_);
  // Polled separately from the total, with its own limit, since the two values need not arrive
  // together.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.SERIAL.V_L2", "230,2"));
  EXPECT_NE(ReadLog(serial_log_).find("request fixed 49"), std::string::npos);
}

}  // namespace
}  // namespace station_system
