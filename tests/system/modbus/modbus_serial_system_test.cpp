// The station's Modbus on serial lines, RTU and ASCII, against real peers on
// socat pty pairs.
//
// Four COM networks, each the station's side of its own pty pair (named
// through the host INI file, section COM):
// - COM5, a "MODBUS Master" in RTU polling a pymodbus serial server: a float
//   at 0, a word of bits at 3 (kind 8), the coils 0..2, and a word at 0x100
//   that the server does not hold;
// - COM6, the same master in ASCII polling a pymodbus ASCII server: a word
//   at 2;
// - COM7, a "MODBUS Slave" in RTU that mbpoll reads and writes;
// - COM8, the same slave in ASCII that a pymodbus ASCII master reads and
//   writes.
// Both slaves serve holding registers 0x10.. (1234 and 5678) and coils 0..7
// that a master writes.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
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

using namespace std::chrono_literals;

// The lines: the COM name, its Modbus protocol and framing.
struct TLine {
  const char* com;
  uint8_t protocol;
  const char* framing;
};
constexpr std::array<TLine, 4> kLines = {{
    {"COM5", kProtocolModbusMaster, "RTU"},
    {"COM6", kProtocolModbusMaster, "ASCII"},
    {"COM7", kProtocolModbusSlave, "RTU"},
    {"COM8", kProtocolModbusSlave, "ASCII"},
}};

TNodConnexion* AddSerialConnexion(TNodRoot& root, const TLine& line) {
  TNod* nets = root.FindByPath(":Net");
  if (nets == nullptr) return nullptr;
  auto* net = NodCast<TNodNetCom>(
      nets->AddChild(TNodNetCom::StaticClass(), line.com, nets->State() == kNodRunning));
  if (net == nullptr) return nullptr;
  net->SetChildText(kComPropFormat, std::string(line.com) + "|9600|None|8|1");
  net->SetBoolean(true);
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  if (cnx == nullptr) return nullptr;
  cnx->Setup(true, 1, ":", "", "", line.protocol, kCnxModeCustomer);
  cnx->LinkParamSetText(line.framing);
  TVODRecord rec;
  MakeValueLong(rec, 1);  // a reply within 1 s
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  cnx->SetBoolean(true);
  return cnx;
}

TNodRessIESiteModBus* AddSite(TNodFolderRessource* folder, const char* name, TNodConnexion* cnx) {
  auto* site = NodCast<TNodRessIESiteModBus>(
      folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, name));
  if (site == nullptr) return nullptr;
  site->SetUnit(1);
  site->SetConnexion(cnx);
  return site;
}

TNodRessIEModBusAddRange* AddSerialRange(TNodFolderRessource* folder, TNod* site, const char* name,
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

// What a slave serves: registers 0x10.. exporting 1234 and 5678, and coils
// 0..7 that masters write.
bool ServeMemoryMap(TNodFolderRessource* folder, TNod* site) {
  TNodRessIEModBusAddRange* coils = AddSerialRange(folder, site, "COILS", 0, 0, 8);
  TNodRessIEModBusAddRange* regs = AddSerialRange(folder, site, "REGS", 2, 0x10, 2);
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
}

class ModbusSerialSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Shell("/usr/bin/python3 -c 'import pymodbus.server, serial' && echo yes").find("yes") ==
            std::string::npos ||
        !HaveProgram("mbpoll") || !HaveProgram("socat")) {
      return;
    }
    peers_ok_ = true;
    dir_ = new TStationDir();
    for (auto& pair : pairs_) {
      pair = new TPtyPair();
      if (!pair->Start()) return;
    }
    ASSERT_TRUE(dir_->WriteConfig("ModbusCom_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (folder == nullptr) return false;
      std::array<TNodConnexion*, kLines.size()> cnx{};
      for (size_t i = 0; i < kLines.size(); ++i) {
        cnx[i] = AddSerialConnexion(root, kLines[i]);
        if (cnx[i] == nullptr) return false;
      }
      TNodRessIESiteModBus* rtu = AddSite(folder, "RTUPOLLED", cnx[0]);
      TNodRessIESiteModBus* ascii = AddSite(folder, "ASCIIPOLLED", cnx[1]);
      TNodRessIESiteModBus* rtu_served = AddSite(folder, "RTUSERVED", cnx[2]);
      TNodRessIESiteModBus* ascii_served = AddSite(folder, "ASCIISERVED", cnx[3]);
      if (rtu == nullptr || ascii == nullptr || rtu_served == nullptr || ascii_served == nullptr) {
        return false;
      }
      return AddSerialRange(folder, rtu, "FLOATS", 4, 0, 1) != nullptr &&
             AddSerialRange(folder, rtu, "BITS", 8, 3, 1) != nullptr &&
             AddSerialRange(folder, rtu, "COILS", 0, 0, 3) != nullptr &&
             AddSerialRange(folder, rtu, "BEYOND", 2, 0x100, 1) != nullptr &&
             AddSerialRange(folder, ascii, "WORDS", 2, 2, 1) != nullptr &&
             ServeMemoryMap(folder, rtu_served) && ServeMemoryMap(folder, ascii_served);
    });
    if (!prepared_) return;
    {
      // Each COM name is the station's side of its pair.
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\n";
      for (size_t i = 0; i < kLines.size(); ++i) ini << kLines[i].com << "=" << pairs_[i]->A() << "\n";
    }
    const std::string server = std::string(MODBUS_PEERS_DIR) + "/serial_server.py ";
    rtu_log_ = dir_->Dir() + "/rtu_server.log";
    ascii_log_ = dir_->Dir() + "/ascii_server.log";
    rtu_server_ = new TBackground(server + pairs_[0]->B() + " rtu", rtu_log_);
    ascii_server_ = new TBackground(server + pairs_[1]->B() + " ascii", ascii_log_);
    WaitForText(rtu_log_, "ready", 30s);
    WaitForText(ascii_log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete rtu_server_;
    delete ascii_server_;
    for (auto& pair : pairs_) {
      delete pair;
      pair = nullptr;
    }
    delete dir_;
    station_ = nullptr;
    rtu_server_ = ascii_server_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "python3-pymodbus, python3-serial, mbpoll or socat is missing";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
    // The served points export their inputs from their first cycle on.
    ASSERT_TRUE(NodeBecomes(":brix.RESS.RTUSERVED.REGS.WORD001.Export", "5678"));
    ASSERT_TRUE(NodeBecomes(":brix.RESS.ASCIISERVED.REGS.WORD001.Export", "5678"));
  }

  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 60s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }
  // mbpoll as an RTU master on the RTU slave's line; values to write last.
  static std::string Mbpoll(const std::string& args, int* status = nullptr,
                            const std::string& values = "") {
    return Shell("timeout 30 mbpoll -m rtu -b 9600 -P none -a 1 -0 -1 -o 3 " + args + " " +
                     pairs_[2]->B() + " " + values + " 2>&1",
                 status);
  }
  // A pymodbus master on the far end of a slave's line.
  static std::string SerialMaster(size_t line, const std::string& framing,
                                  const std::string& what, int address, int value) {
    return Shell("timeout 30 " + std::string(MODBUS_PEERS_DIR) + "/serial_client.py " +
                 pairs_[line]->B() + " " + framing + " " + what + " " + std::to_string(address) +
                 " " + std::to_string(value) + " 2>&1");
  }
  static std::string AsciiMaster(const std::string& what, int address, int value) {
    return SerialMaster(3, "ascii", what, address, value);
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline std::array<TPtyPair*, kLines.size()> pairs_{};
  static inline TBackground* rtu_server_ = nullptr;
  static inline TBackground* ascii_server_ = nullptr;
  static inline std::string rtu_log_;
  static inline std::string ascii_log_;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(ModbusSerialSystem, RtuMasterReadsTheServersRegistersBitsAndCoils) {
  // Values show in the station's language (French decimal comma).
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.FLOATS.FLOAT000.Import", "1,5"))
      << Node(":brix.RESS.RTUPOLLED.FLOATS.Status");
  // 0x8001 as a word of bits: the word and its bits 0 and 15.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.BITS.WORD000.Import", "32769"))
      << Node(":brix.RESS.RTUPOLLED.BITS.Status");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.BITS.WORD000.WBIT15.Import", "True"));
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.BITS.WORD000.WBIT00.Import"), "True");
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.BITS.WORD000.WBIT03.Import"), "False");
  // Coils 1 0 1.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.COILS.BIT002.Import", "True"));
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.COILS.BIT001.Import"), "False");
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.COILS.BIT000.Import"), "True");
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.FLOATS.Status"), "1");
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.Connected"), "True");
  // The server's exception 2 shows on the range ("Address Error"); the
  // other ranges go on being read.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUPOLLED.BEYOND.Status", "3"));
  EXPECT_EQ(Node(":brix.RESS.RTUPOLLED.FLOATS.Status"), "1");
}

TEST_F(ModbusSerialSystem, AsciiMasterReadsTheServersRegisters) {
  EXPECT_TRUE(NodeBecomes(":brix.RESS.ASCIIPOLLED.WORDS.WORD000.Import", "4660"))
      << Node(":brix.RESS.ASCIIPOLLED.WORDS.Status");
  EXPECT_EQ(Node(":brix.RESS.ASCIIPOLLED.WORDS.Status"), "1");
}

TEST_F(ModbusSerialSystem, RtuSlaveServesMbpoll) {
  modbus_system::ExpectRegistersReadAndCoilWritten(
      [](const std::string& args, int* status, const std::string& values) {
        return Mbpoll(args, status, values);
      },
      [](const std::string& path, const std::string& value) { return NodeBecomes(path, value); },
      ":brix.RESS.RTUSERVED", 5);
  // What the slave does not serve: exception 2, over RTU as over TCP.
  int status = -1;
  std::string out = Mbpoll("-t 4 -r 100 -c 1", &status);
  EXPECT_NE(out.find("Illegal data address"), std::string::npos) << out;
  // pymodbus as an RTU master on the same line.
  out = SerialMaster(2, "rtu", "read", 16, 2);
  EXPECT_NE(out.find("registers 1234 5678"), std::string::npos) << out;
  out = SerialMaster(2, "rtu", "coil", 7, 1);
  EXPECT_NE(out.find("written"), std::string::npos) << out;
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RTUSERVED.COILS.BIT007.Import", "True"));
}

TEST_F(ModbusSerialSystem, AsciiSlaveServesAPymodbusMaster) {
  std::string out = AsciiMaster("read", 16, 2);
  EXPECT_NE(out.find("registers 1234 5678"), std::string::npos) << out;
  out = AsciiMaster("coil", 6, 1);
  EXPECT_NE(out.find("written"), std::string::npos) << out;
  EXPECT_TRUE(NodeBecomes(":brix.RESS.ASCIISERVED.COILS.BIT006.Import", "True"));
  out = AsciiMaster("read", 100, 1);
  EXPECT_NE(out.find("error"), std::string::npos) << out;
  EXPECT_NE(out.find("xception"), std::string::npos) << out;
}

}  // namespace
}  // namespace station_system
