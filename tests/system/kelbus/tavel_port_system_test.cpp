// An M-Bus meter read through a TAVEL M-Bus interface module: the module
// simulator (tests/peers/kelbus_modules.py) holds a 524 behind its
// interface module and relays the 524's line to a second socat pty pair,
// where tests/peers/mbus_meter.py answers. The station's M-Bus driver runs
// on the module's port network as on a local line.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  }
  void StartMeter() {
    const std::string log = work_ + "/meter.log";
    const std::string command = "exec /usr/bin/python3 " + std::string(PEERS_DIR) +
                                "/mbus_meter.py " + line_.B() + " --address 5 > " + log;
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
    FAIL() << "the meter did not start";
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

  // A meter site on the module's connection reads through the module.
  auto* site = NodCast<TNodRessIESiteMBus>(
      folder->GetOrCreateChild(TNodRessIESiteMBus::StaticClass(), folder, "METER5"));
  ASSERT_NE(site, nullptr);
  site->SetPrimAddress(5);
  TVODRecord rec;
  MakeValueLong(rec, 10);  // the module's round trips run on the test's clock
  site->SetProperty(kMBusPropTempo, rec);
  site->SetConnexion(cnx);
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
  // SND_NKE to 5 went through the module.
  EXPECT_TRUE(LogHas("TDATA place=1 data=1040054516")) << Log();
}

}  // namespace
