// Serial ports through a field-bus module: a "2COM" module of the simulator
// (tests/peers/kelbus_modules.py) relays its port 1 to a second socat pty
// pair. The test holds the far end of that pair as the device behind the
// port, or runs a pymodbus RTU slave there that the station's Modbus master
// polls through the module.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/modbus/drivers_modbus_subsystem.h"
#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_gsm.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/host/serial_port.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "resources/points/points_registry.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

// Every byte of this VID is escaped on the bus: the port's data are
// budgeted on a header that takes twice its size.
constexpr uint32_t kModuleVID = 0x10021003;
#define VID_TEXT "268570627"

class KelBusPortTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    KelBusSimulatorFixture::SetUp();
    ASSERT_TRUE(device_pair_.Start()) << device_pair_.Failure();
  }
  void TearDown() override {
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      waitpid(server_pid_, nullptr, 0);
    }
    device_.Close();
    KelBusSimulatorFixture::TearDown();
    device_pair_.Stop();
  }
  void RegisterMoreClasses() override {
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    RegisterResourcesPointsClasses();
    kDriversModbusSubsystem.Register();
  }

  // A "2COM" module (two ports, no I/O channel) whose port 1 is relayed.
  void StartModule() {
    StartSimulator("--module", {"0x10021003:0,0,0,0,2:0"},
                   {"--port", "0x10021003:1=" + device_pair_.A()});
    AddMaster();
    ASSERT_TRUE(RunUntil(
        [&] {
          return net_->Folder() != nullptr && net_->Folder()->SiteOfVID(kModuleVID) != nullptr &&
                 net_->Folder()->SiteOfVID(kModuleVID)->Connected();
        },
        3000))
        << Log();
    site_ = net_->Folder()->SiteOfVID(kModuleVID);
    port_ = site_->Port(1);
    ASSERT_NE(port_, nullptr);
  }
  void OpenDevice() {
    ASSERT_TRUE(device_.Open(device_pair_.B(), THostSerialLine{})) << device_pair_.B();
  }
  // Whatever the device side got until it holds n bytes (or a while passed).
  std::string DeviceReads(size_t n, int passes = 3000) {
    std::string got;
    RunUntil(
        [&] {
          char buf[512];
          int32_t r = 0;
          while ((r = device_.Read(buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(r));
          return got.size() >= n;
        },
        passes);
    return got;
  }
  std::vector<std::string> LogLines(std::string_view prefix) const {
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  TNodNetCom* PortNet() const { return NodCast<TNodNetCom>(port_->PortNet()); }
  void Write(std::string_view bytes) {
    ASSERT_NE(port_->Endpoint(), nullptr);
    ASSERT_EQ(port_->Endpoint()->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size())),
              kComOk);
  }

  TPtyPair device_pair_;
  THostSerialPort device_;
  pid_t server_pid_ = -1;
  TNodRessKelBusSite* site_ = nullptr;
  TNodKelBUS_COM* port_ = nullptr;
};

TEST_F(KelBusPortTest, PortsOfAModuleCarryAComNetworkThatOpensTheModuleEndpoint) {
  StartModule();
  TNodKelBUS_COM* second = site_->Port(2);
  ASSERT_NE(second, nullptr);
  for (TNodKelBUS_COM* p : {port_, second}) {
    EXPECT_EQ(p->ModuleKind(), 30);
    EXPECT_NE(NodCast<TNodNetCom>(p->PortNet()), nullptr);
    EXPECT_EQ(p->PortNet()->GetName().View(), "Net");
    EXPECT_EQ(p->PropertyName(kKelBusComPropRS485).View(), "RS485");
    EXPECT_EQ(p->Endpoint(), nullptr);  // off
  }
  EXPECT_EQ(port_->PortNumber(), 1);
  EXPECT_EQ(second->PortNumber(), 2);
  // The port switched on switches its network on, which opens the module's
  // endpoint, whatever host device its settings would name.
  port_->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return port_->Endpoint() != nullptr; }, 200));
  EXPECT_TRUE(PortNet()->Value());
  EXPECT_EQ(PortNet()->Port(), port_->Endpoint());
  EXPECT_EQ(PortNet()->LocalPort(), nullptr);
  // Switched off from the network's side, the port follows and the
  // endpoint goes with the network's line.
  PortNet()->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return port_->Endpoint() == nullptr; }, 200));
  EXPECT_FALSE(port_->Value());
}

TEST_F(KelBusPortTest, BytesWrittenReachTheDeviceInOrderAndWaitForTheModulesToggle) {
  StartModule();
  OpenDevice();
  port_->SetBoolean(true);
  // The module wants its settings first: 9600 baud, 8N1, no options.
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=" VID_TEXT " port=1"); }, 2000)) << Log();
  EXPECT_TRUE(LogHas("CONFIG vid=" VID_TEXT " port=1 data=20bb040000000000")) << Log();

  // 200 bytes: 120 with bit 5 clear (more wait), then the other 80.
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(0x20 + i % 90));
  Write(bytes);
  EXPECT_EQ(DeviceReads(200), bytes);
  std::vector<std::string> sent;
  for (const std::string& line : LogLines("PORT vid=" VID_TEXT " port=1")) {
    if (line.find(" n=0") == std::string::npos) sent.push_back(line);
  }
  ASSERT_GE(sent.size(), 2u) << Log();
  EXPECT_NE(sent[0].find("ctl=01 n=120"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("ctl=61 n=80"), std::string::npos) << sent[1];

  // Data made only of escaped bytes: budgeted on the escaped frame, they
  // all go, over as many requests as it takes, and no frame is dropped.
  const size_t lines_before = LogLines("PORTDATA").size();
  const std::string escaped(300, '\x10');
  Write(escaped);
  EXPECT_EQ(DeviceReads(300), escaped);
  EXPECT_EQ(net_->Endpoint()->TooLongDropped(), 0u);
  // With this VID, 119 escaped bytes fill a frame (120 would make it 255).
  const std::vector<std::string> taken = LogLines("PORTDATA");
  ASSERT_GT(taken.size(), lines_before);
  const std::string first = taken[lines_before];
  EXPECT_EQ(first.size() - first.find("data=") - 5, 2u * 119) << first;

  // A module that does not toggle gets the same bytes again and again; they
  // reach the device once when it takes them.
  Tell("NOACK 0x10021003 1");
  const size_t before = LogLines("PORT vid=" VID_TEXT " port=1").size();
  Write("abc");
  ASSERT_TRUE(RunUntil(
      [&] {
        size_t repeats = 0;
        const std::vector<std::string> lines = LogLines("PORT vid=" VID_TEXT " port=1");
        for (size_t i = before; i < lines.size(); ++i) {
          if (lines[i].find(" n=3") != std::string::npos) ++repeats;
        }
        return repeats >= 3;
      },
      3000))
      << Log();
  EXPECT_EQ(DeviceReads(1, 50), "");
  Tell("ACK 0x10021003 1");
  EXPECT_EQ(DeviceReads(3), "abc");
  EXPECT_EQ(DeviceReads(4, 100), "");
}

TEST_F(KelBusPortTest, SettingsReachTheModuleWhenItAsksAndWhenRS485Changes) {
  StartModule();
  port_->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=" VID_TEXT " port=1"); }, 2000)) << Log();
  // New line settings go when the module asks again (as after a restart).
  PortNet()->SetChildText(kComPropFormat, "-|19200|E|8|1");
  Tell("RECONF 0x10021003 1");
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=" VID_TEXT " port=1 data=20cc000000000000"); }, 2000))
      << Log();
  // RS485 on the port sends them at once, option bit 3 set.
  TVODRecord on;
  MakeValueBoolean(on, true);
  ASSERT_TRUE(port_->SetProperty(kKelBusComPropRS485, on));
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=" VID_TEXT " port=1 data=20cc000800000000"); }, 2000))
      << Log();
}

TEST_F(KelBusPortTest, ModbusMasterPollsAnRtuSlaveBehindTheModule) {
  if (system("/usr/bin/python3 -c 'import pymodbus.server, serial' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-pymodbus or python3-serial is missing";
  }
  StartModule();
  // The slave on the far end of the relayed line: 1.5 as a float at 0.
  const std::string log = work_ + "/modbus.log";
  const std::string command = "exec /usr/bin/python3 " + std::string(MODBUS_PEERS_DIR) +
                              "/serial_server.py " + device_pair_.B() + " rtu > " + log;
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::vector<char*> argv = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&server_pid_, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
  for (int i = 0; i < 3000; ++i) {
    std::ifstream in(log);
    std::string text;
    std::getline(in, text);
    if (text == "ready") break;
    usleep(10000);
  }

  auto* cnx = NodCast<TNodConnexion>(PortNet()->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  cnx->Setup(true, 1, ":", "", "", kProtocolModbusMaster, kCnxModeCustomer);
  cnx->LinkParamSetText("RTU");
  TVODRecord rec;
  MakeValueLong(rec, 10);  // the module's round trips run on the test's clock
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  cnx->SetBoolean(true);
  auto* modbus = NodCast<TNodRessIESiteModBus>(
      folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, "RTU"));
  ASSERT_NE(modbus, nullptr);
  modbus->SetUnit(1);
  modbus->SetConnexion(cnx);
  auto* range = NodCast<TNodRessIEModBusAddRange>(
      folder->GetOrCreateChild(TNodRessIEModBusAddRange::StaticClass(), modbus, "FLOATS"));
  ASSERT_NE(range, nullptr);
  range->SetKind(4);
  range->SetStart(0);
  range->SetCount(1);
  port_->SetBoolean(true);

  // Modbus RTU on a "2COM" port: options 0x30 and option byte 2 = 3.
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=" VID_TEXT " port=1"); }, 3000)) << Log();
  EXPECT_TRUE(LogHas("CONFIG vid=" VID_TEXT " port=1 data=20bb043000030000")) << Log();
  TNod* imported = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        TNod* point = range->Point(1);
        imported = point != nullptr ? point->ChildByName("Import") : nullptr;
        TVODRecord value;
        return imported != nullptr && imported->GetValue(value) && ValueAsDouble(value) == 1.5;
      },
      6000))
      << Log();
  EXPECT_FALSE(LogLines("PORTDATA vid=" VID_TEXT " port=1 data=01030000000").empty()) << Log();
}

// A GSM modem behind port 2 of a "2COM GSM" module: the modem network on
// that port runs its dialogue through the module, and the radio level it
// reads shows on the module's site.
TEST_F(KelBusPortTest, AGsmModulesSiteShowsTheRadioLevelOfTheModemBehindItsPort) {
  root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
  const std::string modem_log = work_ + "/modem.log";
  const std::string command = "exec /usr/bin/python3 " + std::string(PEERS_DIR) +
                              "/hayes_modem.py " + device_pair_.B() + " " + modem_log +
                              " --csq 10";
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::vector<char*> argv = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&server_pid_, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
  StartSimulator("--module", {"0x10021003:0,0,0,0,2:130"},
                 {"--port", "0x10021003:2=" + device_pair_.A()});
  AddMaster();
  TNodRessKelBusGSM* gsm = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net_->Folder() == nullptr) return false;
        gsm = NodCast<TNodRessKelBusGSM>(net_->Folder()->SiteOfVID(kModuleVID));
        return gsm != nullptr && gsm->Connected();
      },
      3000))
      << Log();
  EXPECT_EQ(gsm->ClassID(), kClassIdKelBusGSM);
  EXPECT_EQ(gsm->RadioLevel(), 0.0);
  EXPECT_EQ(gsm->HoteIP(), "");
  TNodKelBUS_COM* modem_port = gsm->Port(2);
  ASSERT_NE(modem_port, nullptr);
  auto* modem = NodCast<TNodNetModemGSM>(modem_port->PortNet());
  ASSERT_NE(modem, nullptr);
  modem_port->SetBoolean(true);
  // CSQ 10 is 32 %.
  ASSERT_TRUE(RunUntil([&] { return gsm->RadioLevel() != 0; }, 6000)) << Log();
  EXPECT_EQ(gsm->RadioLevel(), 32.0);
  EXPECT_EQ(modem->RadioLevel(), 32);
  EXPECT_TRUE(LogHas("CONFIG vid=" VID_TEXT " port=2")) << Log();
}

}  // namespace
