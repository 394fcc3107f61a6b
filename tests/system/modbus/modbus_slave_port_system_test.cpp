// A Modbus TCP slave's port as an installer sets it, against mbpoll on
// loopback: choosing the protocol "MODBUS-TCP Slave" gives the connection
// Modbus's port 502; a port changed while the connection is valid is
// listened on at once (the old one left) without switching the connection
// off and on; and what a master writes reads back only from points that
// import only.
//
// The station starts with a LAN connection "MBPORT" (multi-server, switched
// off, a terminal protocol) and a site of unit 1 linked to it with two
// holding registers at 0x10: WORD000 imports and exports (it exports 1234),
// WORD001 imports only. The installer's steps go through the console (NOD).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "remote/core/ie_point.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/values/pins.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCnx = ":Net.LAN.MBPORT";

class ModbusSlavePortSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("mbpoll")) return;
    peers_ok_ = true;
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("ModbusPort_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexionTCP* cnx =
          AddLanConnexion(root, "MBPORT", kProtocolTerminal, kCnxModeMultiServer, 0, 0);
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (cnx == nullptr || folder == nullptr) return false;
      cnx->SetBoolean(false);
      auto* site = NodCast<TNodRessIESiteModBus>(
          folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "PORTSITE"));
      if (site == nullptr) return false;
      site->SetUnit(1);
      site->SetConnexion(cnx);
      auto* regs = NodCast<TNodRessIEModBusAddRange>(
          folder->GetOrCreateChild(TNodRessIEModBusAddRange::StaticClass(), site, "REGS"));
      if (regs == nullptr) return false;
      regs->SetKind(2);
      regs->SetStart(0x10);
      regs->SetCount(2);
      auto* both = NodCast<TNodRessIEModBusMOT>(regs->Point(1));
      auto* import = NodCast<TNodRessIEModBusMOT>(regs->Point(2));
      if (both == nullptr || import == nullptr || both->InLink() == nullptr) return false;
      import->SetKind(kIEKindImport);
      TVODRecord rec;
      MakeValueDouble(rec, 1234);
      both->InLink()->SetValue(rec);
      return true;
    });
    if (!prepared_) return;
    first_port_ = FreePort();
    second_port_ = FreePort();
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "mbpoll is not installed";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  static std::string Node(const std::string& path, const std::string& value = "") {
    return ConsoleNode(*dir_, path, value);
  }
  // Bounded wait until the station listens on the port (or no longer).
  static bool Listens(uint16_t port, bool wanted = true) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      if (ListeningPorts(station_->Pid()).count(port) == (wanted ? 1u : 0u)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  static std::string Mbpoll(uint16_t port, const std::string& args, int* status = nullptr,
                            const std::string& values = "") {
    return Shell("timeout 20 mbpoll -m tcp -a 1 -0 -1 -o 2 -p " + std::to_string(port) + " " +
                     args + " 127.0.0.1 " + values + " 2>&1",
                 status);
  }

  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline uint16_t first_port_ = 0;
  static inline uint16_t second_port_ = 0;
};

TEST_F(ModbusSlavePortSystem, ChoosingTheTcpSlaveGivesPort502) {
  EXPECT_EQ(Node(std::string(kCnx) + ".HotePort"), "0");
  ASSERT_EQ(Node(std::string(kCnx) + ".Protocol", "18"), "ok");
  EXPECT_EQ(Node(std::string(kCnx) + ".Protocol"), "18");
  EXPECT_EQ(Node(std::string(kCnx) + ".HotePort"), "502");
}

// The test machine's port 502 may be another's: the slave is switched on
// on a port of the test's own, then moved while on.
TEST_F(ModbusSlavePortSystem, APortChangedWhileValidIsListenedOnAtOnce) {
  ASSERT_EQ(Node(std::string(kCnx) + ".HotePort", std::to_string(first_port_)), "ok");
  ASSERT_EQ(Node(kCnx, "1"), "ok");
  ASSERT_TRUE(Listens(first_port_)) << Describe(*station_);
  int status = -1;
  std::string out = Mbpoll(first_port_, "-t 4 -r 16 -c 1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[16]: \t1234"), std::string::npos) << out;

  ASSERT_EQ(Node(std::string(kCnx) + ".HotePort", std::to_string(second_port_)), "ok");
  ASSERT_TRUE(Listens(second_port_)) << Describe(*station_);
  EXPECT_TRUE(Listens(first_port_, false));
  out = Mbpoll(second_port_, "-t 4 -r 16 -c 1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[16]: \t1234"), std::string::npos) << out;
  out = Mbpoll(first_port_, "-t 4 -r 16 -c 1", &status);
  EXPECT_NE(status, 0) << out;
  // Still valid: nobody switched it off and on.
  EXPECT_EQ(Node(kCnx), "True");
}

// A write lands in the point's import; a read answers the import only for
// a point that imports only, the export for the others.
TEST_F(ModbusSlavePortSystem, AWrittenRegisterReadsBackOnlyFromAnImportPoint) {
  ASSERT_TRUE(Listens(second_port_));
  int status = -1;
  std::string out = Mbpoll(second_port_, "-t 4 -r 16", &status, "777 888");
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":brix.RESS.PORTSITE.REGS.WORD000.Import", "777"));
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":brix.RESS.PORTSITE.REGS.WORD001.Import", "888"));
  out = Mbpoll(second_port_, "-t 4 -r 16 -c 2", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[16]: \t1234"), std::string::npos) << out;
  EXPECT_NE(out.find("[17]: \t888"), std::string::npos) << out;
}

}  // namespace
}  // namespace station_system
