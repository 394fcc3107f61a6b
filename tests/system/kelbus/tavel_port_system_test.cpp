// Serial lines through a TAVEL stack, against the module simulator
// (tests/peers/kelbus_modules.py) relaying the line to a second socat pty
// pair:
// - an M-Bus meter (tests/peers/mbus_meter.py) read through a 524 M-Bus
//   interface module behind the interface module;
// - a Modbus RTU slave (pymodbus) polled through the interface module's
//   own port COM1.
// The station's drivers run on the port networks as on local lines.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/modbus/drivers_modbus_subsystem.h"
#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_com.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "meters/mbus/mbus_site_tavel.h"
#include "meters/mbus/meters_mbus_subsystem.h"
#include "resources/points/points_registry.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

class TavelPortTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    KelBusSimulatorFixture::SetUp();
    ASSERT_TRUE(line_.Start()) << line_.Failure();
  }
  void TearDown() override {
    if (meter_pid_ > 0) {
      kill(meter_pid_, SIGTERM);
      waitpid(meter_pid_, nullptr, 0);
    }
    KelBusSimulatorFixture::TearDown();
    line_.Stop();
  }
  void RegisterMoreClasses() override {
    RegisterLinksSerialClasses();
    RegisterResourcesPointsClasses();
    RegisterFieldbusTavelClasses();
    kMetersMBusSubsystem.Register();
    kDriversModbusSubsystem.Register();
  }
  void StartMeter() {
    StartPeer(std::string(PEERS_DIR) + "/mbus_meter.py " + line_.B() + " --address 5");
  }
  // A peer on the far end of the line, its output in a log whose first line
  // is "ready".
  void StartPeer(const std::string& peer) {
    const std::string log = work_ + "/peer.log";
    const std::string command = "exec /usr/bin/python3 " + peer + " > " + log;
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::vector<char*> argv = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&meter_pid_, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(log);
      std::string text;
      std::getline(in, text);
      if (text == "ready") return;
      usleep(10000);
    }
    FAIL() << "the peer did not start: " << peer;
  }

  TPtyPair line_;
  pid_t meter_pid_ = -1;
};

TEST_F(TavelPortTest, AMeterIsReadThroughTheMBusModulesPort) {
  StartMeter();
  StartSimulator("--tavel", {"0x2000:1=20"}, {"--tport", "0x2000:1=" + line_.A()});
  AddMaster();
  TNodRessTAVEL507* stack = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net_->Folder() == nullptr) return false;
        stack = NodCast<TNodRessTAVEL507>(net_->Folder()->SiteOfVID(0x2000));
        return stack != nullptr && stack->Connected();
      },
      3000))
      << Log();
  stack->ToggleSearch();
  ASSERT_TRUE(RunUntil([&] { return stack->Place(1) && stack->Place(1)->Connected(); }, 3000))
      << Log();
  auto* module = NodCast<TNodRessTAVELMBus>(stack->Place(1));
  ASSERT_NE(module, nullptr);
  TNodKelBUS_COM* port = module->Port();
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->Value());
  auto* line = NodCast<TNodNetCom>(port->PortNet());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FormatText(), SerialSpecToText(TextToSerialSpec("-|2400|E|8|1")));
  auto* cnx = NodCast<TNodConnexion>(port->Connection());
  ASSERT_NE(cnx, nullptr);
  EXPECT_EQ(cnx->Record().ProtocolNumber, TNodRessTAVELMBus::kProtocolMBus);
  // The line settings go to the module first: 2400 baud (code 4), even
  // parity and 8 data bits (2 x 2 + 1).
  ASSERT_TRUE(RunUntil([&] { return LogHas("TCONFIG place=1 data=0405"); }, 3000)) << Log();

  // A meter site made under the module reads through the module's line.
  auto* site = NodCast<TNodRessIESiteMBusTavel>(
      folder->GetOrCreateChild(TNodRessIESiteMBusTavel::StaticClass(), module, "METER5"));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Connexion(), cnx);
  site->SetPrimAddress(5);
  TVODRecord rec;
  MakeValueLong(rec, 10);  // the module's round trips run on the test's clock
  site->SetProperty(kMBusPropTempo, rec);
  TNod* volume = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        TNod* point = site->ChildByName("FLOAT001");
        volume = point != nullptr ? point->ChildByName("Import") : nullptr;
        TVODRecord value;
        return volume != nullptr && volume->GetValue(value) && ValueAsDouble(value) == 10;
      },
      6000))
      << "connection " << int(cnx->Status()) << " error " << int(cnx->Error()) << " net "
      << int(line->NetStatus()) << " cv " << line->CvCount() << " endpoint "
      << (port->Endpoint() != nullptr) << " site " << site->ValueText() << "\n"
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  // The module counts its meter, read.
  EXPECT_TRUE(RunUntil([&] { return module->Count() == 1 && module->CountOk() == 1; }, 300));
  // SND_NKE to 5 went through the module.
  EXPECT_TRUE(LogHas("TDATA place=1 data=1040054516")) << Log();
}

TEST_F(TavelPortTest, AModbusSlaveIsPolledThroughTheInterfaceModulesOwnPort) {
  if (system("/usr/bin/python3 -c 'import pymodbus.server, serial' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-pymodbus or python3-serial is missing";
  }
  StartPeer(std::string(MODBUS_PEERS_DIR) + "/serial_server.py " + line_.B() + " rtu");
  StartSimulator("--tavel", {"0x2000:"}, {"--port", "0x2000:1=" + line_.A()});
  AddMaster();
  TNodRessTAVEL507* stack = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net_->Folder() == nullptr) return false;
        stack = NodCast<TNodRessTAVEL507>(net_->Folder()->SiteOfVID(0x2000));
        return stack != nullptr && stack->Connected();
      },
      3000))
      << Log();
  TNodKelBUS_COM* port = stack->Port(1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetName().Str(), "COM1");
  auto* line = NodCast<TNodNetCom>(port->PortNet());
  ASSERT_NE(line, nullptr);
  auto* cnx = NodCast<TNodConnexion>(line->PropertyNode(kComPropCnx));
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
  port->SetBoolean(true);

  // The settings first (command 9), then the master's requests in the port
  // part of read requests between the stack's own frames.
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=8192 port=1 data=20bb04"); }, 3000))
      << Log();
  ASSERT_TRUE(RunUntil(
      [&] {
        TNod* point = range->Point(1);
        TNod* imported = point != nullptr ? point->ChildByName("Import") : nullptr;
        TVODRecord value;
        return imported != nullptr && imported->GetValue(value) && ValueAsDouble(value) == 1.5;
      },
      6000))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_TRUE(LogHas("PORTDATA vid=8192 port=1 data=01030000000")) << Log();
  // The stack's own exchange goes on beside the port's.
  EXPECT_TRUE(LogHas("REQ cmd=16 vid=8192")) << Log();
}

}  // namespace
