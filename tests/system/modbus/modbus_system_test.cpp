// The station's Modbus over TCP against real peers on loopback.
//
// One station is prepared with a saved tree, as an installer leaves it: on
// the LAN a "MODBUS-TCP Master" connection to a pymodbus server and a
// "MODBUS-TCP Slave" connection listening on a port of its own; in the
// resources a site polled through the master (a float range at 0 and a word
// range at 2) and a site served through the slave (coils at 0, holding
// registers at 0x10). The station then runs as a program; its values are
// read on its console (NOD), its slave is spoken to with mbpoll.
//
// A second slave connection admits only listed masters (none of them on
// loopback). A "MODBUS Master" connection carries RTU frames over TCP to a
// pymodbus server that speaks them, and a bridge ("CnxToCnx") listening on
// a port of its own is linked to it: an outside pymodbus master reaches that
// server through the station's own master.
//
// A third master polls a libmodbus server (tests/peers/modbus_tcp_server.c)
// and writes a register of it that mbpoll then reads from that server.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drivers/modbus/modbus_bridge.h"
#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "links/core/net_ip.h"
#include "resources/ress_folder.h"
#include "tests/system/modbus/slave_mbpoll_checks.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/values/pins.h"

#ifndef MODBUS_PEERS_DIR
#error "MODBUS_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

#ifdef LIBMODBUS_SERVER
constexpr const char* kLibmodbusServer = LIBMODBUS_SERVER;
#else
constexpr const char* kLibmodbusServer = nullptr;
#endif

bool HavePymodbus() {
  return Shell("/usr/bin/python3 -c 'import pymodbus.server' && echo yes").find("yes") !=
         std::string::npos;
}

TNodConnexionTCP* AddConnexion(TNodRoot& root, const char* name, uint8_t protocol, uint8_t mode,
                               uint16_t local, uint16_t remote) {
  TNodConnexionTCP* cnx = AddLanConnexion(root, name, protocol, mode, local, remote);
  if (cnx == nullptr) return nullptr;
  TVODRecord rec;
  MakeValueLong(rec, 1);  // a reply within 1 s
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  return cnx;
}

TNodRessIEModBusAddRange* AddRange(TNodFolderRessource* folder, TNod* site, const char* name,
                                   uint8_t kind, uint16_t start, int32_t count) {
  auto* range = NodCast<TNodRessIEModBusAddRange>(
      folder->GetOrCreateChild(TNodRessIEModBusAddRange::StaticClass(), site, name));
  if (range == nullptr) return nullptr;
  range->SetKind(kind);
  range->SetStart(start);
  range->SetCount(count);
  TVODRecord rec;
  MakeValueLong(rec, 1);  // read every second
  range->SetProperty(kModbusRangePropImportDelay, rec);
  return range;
}

class ModbusSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HavePymodbus() || !HaveProgram("mbpoll")) return;
    peers_ok_ = true;
    dir_ = new TStationDir();
    server_port_ = FreePort();
    silent_port_ = FreePort();
    slave_port_ = FreePort();
    guard_port_ = FreePort();
    rtu_server_port_ = FreePort();
    bridge_port_ = FreePort();
    libmodbus_port_ = FreePort();
    leaving_port_ = FreePort();
    ASSERT_TRUE(dir_->WriteConfig("Modbus_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexionTCP* master = AddConnexion(root, "MBMASTER", kProtocolModbusTcpMaster,
                                              kCnxModeCustomer, 0, server_port_);
      TNodConnexionTCP* silent = AddConnexion(root, "MBSILENT", kProtocolModbusTcpMaster,
                                              kCnxModeCustomer, 0, silent_port_);
      TNodConnexionTCP* slave = AddConnexion(root, "MBSLAVE", kProtocolModbusTcpSlave,
                                             kCnxModeMultiServer, slave_port_, 0);
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      TNodConnexionTCP* guard = AddConnexion(root, "MBGUARD", kProtocolModbusTcpSlave,
                                             kCnxModeMultiServer, guard_port_, 0);
      TNodConnexionTCP* rtu = AddConnexion(root, "MBRTU", kProtocolModbusMaster,
                                           kCnxModeCustomer, 0, rtu_server_port_);
      // The bridge never closes for idleness (WaitDelay 0).
      TNodConnexionTCP* bridge = AddLanConnexion(root, "BRIDGE", kProtocolCnxToCnx,
                                                 kCnxModeMultiServer, bridge_port_, 0);
      if (master == nullptr || silent == nullptr || slave == nullptr || folder == nullptr ||
          guard == nullptr || rtu == nullptr || bridge == nullptr) {
        return false;
      }
      TNod* allowed = guard->PropertyNode(kModbusCnxPropAllowedMasters);
      if (allowed == nullptr || bridge->DomainAlias() == nullptr) return false;
      allowed->SetText("10.9.9.9, 10.9.9.10");
      rtu->LinkParamSetText("RTU");
      bridge->DomainAlias()->SetTargetPath(rtu->FullPath());
      if (LinkedConnection(bridge) != rtu) return false;
      auto* guarded = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "GUARDED"));
      auto* rtu_polled = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "RTUPOLLED"));
      if (guarded == nullptr || rtu_polled == nullptr) return false;
      guarded->SetUnit(1);
      guarded->SetConnexion(guard);
      if (AddRange(folder, guarded, "REGS", 2, 0x10, 2) == nullptr) return false;
      rtu_polled->SetUnit(1);
      rtu_polled->SetConnexion(rtu);
      if (AddRange(folder, rtu_polled, "WORDS", 2, 2, 1) == nullptr) return false;
      auto* polled = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "POLLED"));
      auto* served = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "SERVED"));
      auto* mute = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "MUTE"));
      if (polled == nullptr || served == nullptr || mute == nullptr) return false;
      mute->SetUnit(7);
      mute->SetConnexion(silent);
      if (AddRange(folder, mute, "WORDS", 2, 0, 1) == nullptr) return false;
      polled->SetUnit(1);
      polled->SetConnexion(master);
      served->SetUnit(1);
      served->SetConnexion(slave);
      // Polled: 3FC0 0000 at 0 as an IEEE single (Format 0), 0x1234 at 2.
      if (AddRange(folder, polled, "FLOATS", 4, 0, 1) == nullptr) return false;
      if (AddRange(folder, polled, "WORDS", 2, 2, 1) == nullptr) return false;
      // A site of its own server, which one test stops.
      TNodConnexionTCP* leaving_cnx = AddConnexion(root, "MBLEAVING", kProtocolModbusTcpMaster,
                                                   kCnxModeCustomer, 0, leaving_port_);
      auto* leaving = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "LEAVING"));
      if (leaving_cnx == nullptr || leaving == nullptr) return false;
      leaving->SetUnit(1);
      leaving->SetConnexion(leaving_cnx);
      if (AddRange(folder, leaving, "WORDS", 2, 2, 1) == nullptr) return false;
      // Served: coils 0..7 that a master writes (import only), and
      // holding registers 0x10.. that export 1234 and 5678.
      if (kLibmodbusServer != nullptr && !AddLibmodbusSite(root, folder)) return false;
      TNodRessIEModBusAddRange* coils = AddRange(folder, served, "COILS", 0, 0, 8);
      TNodRessIEModBusAddRange* regs = AddRange(folder, served, "REGS", 2, 0x10, 2);
      if (coils == nullptr || regs == nullptr) return false;
      for (int i = 1; i <= 8; ++i) coils->Point(i)->SetKind(kIEKindImport);
      const double values[] = {1234, 5678};
      for (int i = 1; i <= 2; ++i) {
        auto* word = NodCast<TNodRessIEModBusMOT>(regs->Point(i));
        if (word == nullptr || word->InLink() == nullptr) return false;
        TVODRecord rec;
        MakeValueDouble(rec, values[i - 1]);
        word->InLink()->SetValue(rec);
      }
      return true;
    });
    if (!prepared_) return;
    server_log_ = dir_->Dir() + "/server.log";
    server_ = new TBackground(std::string(MODBUS_PEERS_DIR) + "/modbus_server.py " +
                                  std::to_string(server_port_),
                              server_log_);
    silent_log_ = dir_->Dir() + "/silent.log";
    silent_ = new TBackground(std::string(MODBUS_PEERS_DIR) + "/silent_server.py " +
                                  std::to_string(silent_port_),
                              silent_log_);
    rtu_server_log_ = dir_->Dir() + "/rtu_server.log";
    rtu_server_ = new TBackground(std::string(MODBUS_PEERS_DIR) + "/modbus_server.py " +
                                      std::to_string(rtu_server_port_) + " rtu",
                                  rtu_server_log_);
    leaving_log_ = dir_->Dir() + "/leaving.log";
    leaving_ = new TBackground(std::string(MODBUS_PEERS_DIR) + "/modbus_server.py " +
                                   std::to_string(leaving_port_),
                               leaving_log_);
    if (kLibmodbusServer != nullptr) {
      libmodbus_log_ = dir_->Dir() + "/libmodbus.log";
      libmodbus_ = new TBackground(
          std::string(kLibmodbusServer) + " " + std::to_string(libmodbus_port_), libmodbus_log_);
      WaitForText(libmodbus_log_, "ready", 30s);
    }
    WaitForText(server_log_, "ready", 30s);
    WaitForText(rtu_server_log_, "ready", 30s);
    WaitForText(silent_log_, "ready", 30s);
    WaitForText(leaving_log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    // Up: its own ports and the slave's port listen.
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert(slave_port_);
    wanted.insert(guard_port_);
    wanted.insert(bridge_port_);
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
    delete server_;
    delete silent_;
    delete rtu_server_;
    delete libmodbus_;
    delete leaving_;
    leaving_ = nullptr;
    delete dir_;
    libmodbus_ = nullptr;
    rtu_server_ = nullptr;
    station_ = nullptr;
    server_ = nullptr;
    silent_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "python3-pymodbus or mbpoll is not installed";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
    // The served points export their inputs from their first cycle on.
    ASSERT_TRUE(NodeBecomes(":brix.RESS.SERVED.REGS.WORD001.Export", "5678"));
  }

  // The libmodbus server's site: a float at 0, a word of bits among the
  // input registers at 3 (kind 9), and a register at 0x20 it is written 777.
  static bool AddLibmodbusSite(TNodRoot& root, TNodFolderRessource* folder) {
    TNodConnexionTCP* cnx = AddConnexion(root, "MBLIBMOD", kProtocolModbusTcpMaster,
                                         kCnxModeCustomer, 0, libmodbus_port_);
    if (cnx == nullptr) return false;
    auto* site = NodCast<TNodRessIESiteModBus>(
        folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "LIBMODBUS"));
    if (site == nullptr) return false;
    site->SetUnit(1);
    site->SetConnexion(cnx);
    // A second unit on the same link, polled in turn with the first.
    auto* second = NodCast<TNodRessIESiteModBus>(
        folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "LIBMODBUS2"));
    if (second == nullptr) return false;
    second->SetUnit(2);
    second->SetConnexion(cnx);
    if (AddRange(folder, second, "WORDS", 2, 2, 1) == nullptr) return false;
    TNodRessIEModBusAddRange* out = AddRange(folder, site, "OUT", 2, 0x20, 1);
    if (AddRange(folder, site, "FLOATS", 4, 0, 1) == nullptr ||
        AddRange(folder, site, "BITS", 9, 3, 1) == nullptr || out == nullptr) {
      return false;
    }
    auto* word = NodCast<TNodRessIEModBusMOT>(out->Point(1));
    if (word == nullptr || word->InLink() == nullptr) return false;
    word->SetKind(kIEKindExport);
    TVODRecord rec;
    MakeValueDouble(rec, 777);
    word->InLink()->SetValue(rec);
    return true;
  }

  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 30s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }
  // mbpoll as a master of the station's slave, once; values to write last.
  static std::string Mbpoll(const std::string& args, int* status = nullptr,
                            const std::string& values = "", uint16_t port = 0) {
    return Shell("timeout 20 mbpoll -m tcp -a 1 -0 -1 -o 2 -p " +
                     std::to_string(port != 0 ? port : slave_port_) + " " + args + " 127.0.0.1 " +
                     values + " 2>&1",
                 status);
  }
  // The pymodbus master that speaks RTU over TCP, through the bridge.
  static std::string BridgedRead(int address, int count) {
    return Shell("timeout 30 " + std::string(MODBUS_PEERS_DIR) + "/rtu_client.py " +
                 std::to_string(bridge_port_) + " " + std::to_string(address) + " " +
                 std::to_string(count) + " 2>&1");
  }
  // The requests the silent server logged.
  static std::vector<std::string> SilentRequests() {
    std::string got;
    HostReadFileText(silent_log_, got, 1 << 20);
    std::vector<std::string> lines;
    for (size_t at = got.find("request "); at != std::string::npos;
         at = got.find("request ", at + 1)) {
      lines.push_back(got.substr(at, got.find('\n', at) - at));
    }
    return lines;
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* server_ = nullptr;
  static inline TBackground* silent_ = nullptr;
  static inline TBackground* rtu_server_ = nullptr;
  static inline TBackground* libmodbus_ = nullptr;
  static inline std::string libmodbus_log_;
  static inline uint16_t libmodbus_port_ = 0;
  static inline std::string rtu_server_log_;
  static inline uint16_t guard_port_ = 0;
  static inline uint16_t rtu_server_port_ = 0;
  static inline uint16_t bridge_port_ = 0;
  static inline uint16_t leaving_port_ = 0;
  static inline std::string leaving_log_;
  static inline TBackground* leaving_ = nullptr;
  static inline std::string server_log_;
  static inline std::string silent_log_;
  static inline uint16_t server_port_ = 0;
  static inline uint16_t silent_port_ = 0;
  static inline uint16_t slave_port_ = 0;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(ModbusSystem, MasterReadsTheServersRegistersIntoItsPoints) {
  // Values show in the station's language (French decimal comma).
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.FLOATS.FLOAT000.Import", "1,5"))
      << Node(":brix.RESS.POLLED.FLOATS.FLOAT000.Import");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.WORDS.WORD000.Import", "4660"));
  EXPECT_EQ(Node(":brix.RESS.POLLED.FLOATS.Status"), "1");
  EXPECT_EQ(Node(":brix.RESS.POLLED.Connected"), "True");
}

// The site's link state and statistics follow the exchanges: its points
// follow the server's registers, CountExchange grows with every poll, and
// once the server is gone the site falls unconnected after its
// DisconnectDelay (60 s) without an exchange.
TEST_F(ModbusSystem, SiteCountsItsExchangesAndFallsUnconnectedOnceTheServerStops) {
  const std::string site = ":brix.RESS.LEAVING";
  ASSERT_TRUE(NodeBecomes(site + ".WORDS.WORD000.Import", "4660"));
  EXPECT_EQ(Node(site + ".Connected"), "True");
  EXPECT_NE(Node(site + ".DateExchange"), "");
  const long before = std::stol(Node(site + ".CountExchange"));
  int status = -1;
  const std::string out = Mbpoll("-t 4 -r 2", &status, "4661", leaving_port_);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(NodeBecomes(site + ".WORDS.WORD000.Import", "4661"))
      << Node(site + ".WORDS.WORD000.Import");
  EXPECT_GT(std::stol(Node(site + ".CountExchange")), before);
  leaving_->Stop();
  EXPECT_EQ(Node(site + ".Connected"), "True") << "not before its delay";
  EXPECT_TRUE(NodeBecomes(site + ".Connected", "False", 120s));
  EXPECT_NE(Node(site + ".DateExchange"), "") << "the last exchange stays shown";
}

TEST_F(ModbusSystem, MasterPollsAndWritesALibmodbusServer) {
  if (kLibmodbusServer == nullptr) GTEST_SKIP() << "libmodbus-dev is not installed";
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LIBMODBUS.FLOATS.FLOAT000.Import", "1,5"))
      << Node(":brix.RESS.LIBMODBUS.FLOATS.Status");
  // 0x8001 read by function 4 as a word of bits: the word and its bits.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LIBMODBUS.BITS.WORD000.Import", "32769"))
      << Node(":brix.RESS.LIBMODBUS.BITS.Status");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LIBMODBUS.BITS.WORD000.WBIT15.Import", "True"));
  EXPECT_EQ(Node(":brix.RESS.LIBMODBUS.BITS.WORD000.WBIT01.Import"), "False");
  // The station's write reached the server: another master reads it there.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::string out;
  while (std::chrono::steady_clock::now() < end) {
    out = Mbpoll("-t 4 -r 32 -c 1", nullptr, "", libmodbus_port_);
    if (out.find("[32]: \t777") != std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(out.find("[32]: \t777"), std::string::npos) << out;
  EXPECT_EQ(Node(":brix.RESS.LIBMODBUS.OUT.Status"), "1");
  // The other unit on the link is polled too.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LIBMODBUS2.WORDS.WORD000.Import", "4660"));
  EXPECT_EQ(Node(":brix.RESS.LIBMODBUS.FLOATS.Status"), "1");
}

TEST_F(ModbusSystem, SlaveServesRegistersAndTakesCoilWrites) {
  modbus_system::ExpectRegistersReadAndCoilWritten(
      [](const std::string& args, int* status, const std::string& values) {
        return Mbpoll(args, status, values);
      },
      [](const std::string& path, const std::string& value) { return NodeBecomes(path, value); },
      ":brix.RESS.SERVED", 3);
  // pymodbus as a master reads the same registers.
  const std::string out = Shell("timeout 30 " + std::string(MODBUS_PEERS_DIR) +
                                "/rtu_client.py " + std::to_string(slave_port_) + " 16 2 tcp 2>&1");
  EXPECT_NE(out.find("registers 1234 5678"), std::string::npos) << out;
}

// TCP carries a byte stream: a request split over two segments, and two
// requests in one segment, are each answered once, in order.
TEST_F(ModbusSystem, SlaveReadsRequestsWhateverTheSegments) {
  using namespace std::string_literals;
  TPortClient client(slave_port_);
  const std::string first = "\x01\x01\x00\x00\x00\x06\x01\x03\x00\x10\x00\x02"s;
  const std::string second = "\x01\x02\x00\x00\x00\x06\x01\x03\x00\x10\x00\x02"s;
  client.Send(first.substr(0, 5));
  std::this_thread::sleep_for(300ms);
  client.Send(first.substr(5) + second);
  const std::string values = "\x00\x00\x00\x07\x01\x03\x04\x04\xD2\x16\x2E"s;
  ASSERT_TRUE(client.ReadUntil("\x01\x02"s + values, 10s)) << client.Got().size();
  EXPECT_EQ(client.Got(), "\x01\x01"s + values + "\x01\x02"s + values);
}

TEST_F(ModbusSystem, SlaveAnswersExceptionsForWhatItDoesNotServe) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"-t 4 -r 100 -c 1", "Illegal data address"},
      {"-t 3 -r 16 -c 2", ""},  // input registers read a holding range too
      {"-t 0 -r 40 -c 1", "Illegal data address"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = Mbpoll(c.args, &status);
    if (*c.error == 0) {
      EXPECT_EQ(status, 0) << c.args << "\n" << out;
    } else {
      EXPECT_NE(out.find(c.error), std::string::npos) << c.args << "\n" << out;
    }
  }
}

TEST_F(ModbusSystem, SilentServerIsAskedThreeTimesThenTheSiteSuspended) {
  // Each request times out after 1 s and is sent again twice, the same
  // transaction each time; the third time-out suspends the site for 30 s,
  // after which the next request (a new transaction) goes out.
  const auto end = std::chrono::steady_clock::now() + 90s;
  while (SilentRequests().size() < 4 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(200ms);
  }
  const std::vector<std::string> requests = SilentRequests();
  ASSERT_GE(requests.size(), 4u);
  // "request SECONDS TRANSACTION UNIT FUNCTION": groups of three alike.
  auto what = [](const std::string& line) { return line.substr(line.find(' ', 8)); };
  auto when = [](const std::string& line) { return std::stod(line.substr(8)); };
  for (size_t i = 0; i + 1 < requests.size(); ++i) {
    if (i % 3 != 2) {
      EXPECT_EQ(what(requests[i]), what(requests[i + 1])) << i;
    } else {
      EXPECT_NE(what(requests[i]), what(requests[i + 1])) << i;
      EXPECT_GE(when(requests[i + 1]) - when(requests[i]), 25.0) << "suspended for 30 s";
    }
  }
  EXPECT_NE(requests[0].find(" 7 3"), std::string::npos) << requests[0];
  EXPECT_TRUE(NodeBecomes(":brix.RESS.MUTE.WORDS.Status", "6"));
}

TEST_F(ModbusSystem, SlaveServesOnlyTheMastersItsConnectionAdmits) {
  // The guarded slave admits two other addresses, not loopback: no answer.
  int status = -1;
  const std::string out = Mbpoll("-t 4 -r 16 -c 2", &status, "", guard_port_);
  EXPECT_NE(status, 0) << out;
  EXPECT_EQ(out.find("[16]:"), std::string::npos) << out;
  // Listed, loopback is answered at once (the list is read with each request).
  ASSERT_EQ(ConsoleNode(*dir_, ":Net.LAN.MBGUARD.AllowedMasters", "10.9.9.9 127.0.0.1"), "ok");
  const std::string listed = Mbpoll("-t 4 -r 16 -c 2", &status, "", guard_port_);
  EXPECT_EQ(status, 0) << listed;
  EXPECT_NE(listed.find("[16]:"), std::string::npos) << listed;
  // The slave without a list answers everyone (as before the list existed).
  const std::string open = Mbpoll("-t 4 -r 16 -c 2", &status);
  EXPECT_NE(open.find("[16]: \t1234"), std::string::npos) << open;
}

TEST_F(ModbusSystem, OutsideMasterReachesTheServerThroughTheBridge) {
  // The station's own poll of the server goes on.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.WORDS.WORD000.Import", "4660"))
      << Node(":brix.RESS.RTUPOLLED.WORDS.Status");
  // The outside master's RTU requests go out between the polls; the replies
  // come back whole, CRC included (the client checks it).
  for (int i = 0; i < 3; ++i) {
    const std::string out = BridgedRead(0, 3);
    EXPECT_NE(out.find("registers 16320 0 4660"), std::string::npos) << i << ": " << out;
  }
  // An exception from the server comes back as such.
  const std::string out = BridgedRead(100, 1);
  EXPECT_NE(out.find("IllegalAddress"), std::string::npos) << out;
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.WORDS.Status"), "1");
}

}  // namespace
}  // namespace station_system
