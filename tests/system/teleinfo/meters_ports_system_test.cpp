// Meters read through a field-bus serial port: a "2COM" module of the
// simulator (tests/peers/kelbus_modules.py) relays its port 1 to a second
// socat pty pair, at whose far end runs the meter (tests/peers/
// euridis_meter.py) or the port's tele-information answers
// (tests/peers/teleinfo_meter.py --groups). The station's Euridis bus link
// (protocol 34) or tele-information client (protocol 33) runs on the port's
// connection and puts the meter into the site's points.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/pelmo/fieldbus_pelmo_subsystem.h"
#include "fieldbus/pelmo/pelmo_meter.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_reading_module.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/meters_teleinfo_subsystem.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/tic_client_site.h"
#include "remote/core/ie_point.h"
#include "remote/core/ie_site.h"
#include "tree/core/class_registry.h"
#include "remote/core/remote_core_subsystem.h"
#include "resources/points/points_registry.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "tests/system/teleinfo/peer_process.h"

namespace {

constexpr uint32_t kModuleVID = 0x00120034;
#define VID_TEXT "1179700"

class MetersOnModulePortTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    // The sessions find their site by the site base's class id, which the
    // resource fixture would give a stand-in: the real class takes it first.
    RegisterNodClass(TNodRessIESite::StaticClass());
    KelBusSimulatorFixture::SetUp();
    if (!teleinfo_peers::PeersAvailable()) GTEST_SKIP() << "python3-serial is not installed";
    ASSERT_TRUE(device_pair_.Start()) << device_pair_.Failure();
  }
  void TearDown() override {
    peer_.reset();
    KelBusSimulatorFixture::TearDown();
    device_pair_.Stop();
  }
  void RegisterMoreClasses() override {
    RegisterLinksSerialClasses();
    RegisterResourcesPointsClasses();
    RegisterFieldbusTavelClasses();
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusPelmoClasses();
    kRemoteCoreSubsystem.Register();
    kMetersTeleinfoSubsystem.Register();
  }

  // The module with its port 1 relayed, the peer on the far end, and the
  // port's connection running the protocol.
  TNodConnexion* StartPort(const std::string& script, std::vector<std::string> options, uint8_t protocol) {
    options.insert(options.begin(), {"--serial", device_pair_.B()});
    peer_ = std::make_unique<teleinfo_peers::TPeerProcess>(script, options);
    EXPECT_TRUE(peer_->WaitFor("ready")) << peer_->Log();
    StartSimulator("--module", {"0x00120034:0,0,0,0,2:0"}, {"--port", "0x00120034:1=" + device_pair_.A()});
    AddMaster();
    EXPECT_TRUE(RunUntil(
        [&] {
          return net_->Folder() != nullptr && net_->Folder()->SiteOfVID(kModuleVID) != nullptr &&
                 net_->Folder()->SiteOfVID(kModuleVID)->Connected();
        },
        3000))
        << Log();
    port_ = net_->Folder()->SiteOfVID(kModuleVID)->Port(1);
    auto* cnx = NodCast<TNodConnexion>(port_->PortNet()->PropertyNode(kComPropCnx));
    cnx->Setup(true, 1, ":", "", "", protocol, kCnxModeCustomer);
    return cnx;
  }

  template <class Site>
  Site* AddSite(const char* name, TNodConnexion* cnx) {
    auto* site = NodCast<Site>(folder->GetOrCreateChild(Site::StaticClass(), folder, name));
    site->SetConnexion(cnx);
    return site;
  }
  static void SetSmall(TNod* n, int32_t index, int value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    ASSERT_TRUE(n->SetProperty(index, rec));
  }
  static void SetText(TNod* n, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    ASSERT_TRUE(n->SetProperty(index, rec));
  }
  // What the point imported: its "Import" pin.
  static double Imported(TNod* point) {
    TVODRecord value;
    if (TNod* pin = point->ChildByName("Import")) pin->GetValue(value);
    return ValueAsDouble(value);
  }
  static std::string ImportedText(TNod* point) {
    TVODRecord value;
    if (TNod* pin = point->ChildByName("Import")) pin->GetValue(value);
    return ValueAsText(value);
  }
  // The last configuration the module got ends with these option bytes.
  bool ConfigEndsWith(std::string_view tail) const {
    const std::string log = Log();
    const size_t at = log.rfind("CONFIG vid=" VID_TEXT " port=1 data=");
    if (at == std::string::npos) return false;
    const size_t end = log.find('\n', at);
    return end != std::string::npos && end >= tail.size() && log.compare(end - tail.size(), tail.size(), tail) == 0;
  }
  // A TAVEL interface module with a meter-reading module at place 1, whose
  // line is relayed to the peer.
  TNodRessTAVEL515* StartMeterModule(const std::string& script, std::vector<std::string> options) {
    options.insert(options.begin(), {"--serial", device_pair_.B()});
    peer_ = std::make_unique<teleinfo_peers::TPeerProcess>(script, options);
    EXPECT_TRUE(peer_->WaitFor("ready")) << peer_->Log();
    StartSimulator("--tavel", {"0x2000:1=13"}, {"--tport", "0x2000:1=" + device_pair_.A()});
    AddMaster();
    TNodRessTAVEL507* stack = nullptr;
    EXPECT_TRUE(RunUntil(
        [&] {
          if (net_->Folder() == nullptr) return false;
          stack = NodCast<TNodRessTAVEL507>(net_->Folder()->SiteOfVID(0x2000));
          return stack != nullptr && stack->Connected();
        },
        3000))
        << Log();
    if (stack == nullptr) return nullptr;
    stack->ToggleSearch();
    EXPECT_TRUE(RunUntil([&] { return stack->Place(1) && stack->Place(1)->Connected(); }, 3000)) << Log();
    return NodCast<TNodRessTAVEL515>(stack->Place(1));
  }
  void Go(TNodConnexion* cnx) {
    cnx->SetBoolean(true);
    port_->SetBoolean(true);
  }

  TPtyPair device_pair_;
  std::unique_ptr<teleinfo_peers::TPeerProcess> peer_;
  TNodKelBUS_COM* port_ = nullptr;
};

TEST_F(MetersOnModulePortTest, TheEuridisBusReadsAMeterBehindTheModuleAndCountsASilentOne) {
  TNodConnexion* cnx = StartPort("euridis_meter.py", {"--address", "012345678901", "--crc-start", "0xFFFF"},
                                 kProtocolEuridisBus);
  ASSERT_NE(cnx, nullptr);
  auto* meter = AddSite<TNodRessIESiteEuridisBUS>("CBE", cnx);
  SetSmall(meter, kEurBusPropEKind, 0);
  SetText(meter, kEurBusPropAddress, "012345678901");
  meter->SetVariableSelected(12, false);  // "Index 1": Offset 14, Octet 3
  meter->SetVariableSelected(4, false);   // "Nb Vraissemblance": Offset 4, Octet 1
  // A second site on the bus whose meter never answers.
  auto* absent = AddSite<TNodRessIESiteEuridisBUS>("ABSENT", cnx);
  SetText(absent, kEurBusPropAddress, "999999999999");
  absent->SetVariableSelected(0, false);
  Go(cnx);

  // The port is switched to the Euridis line mode (option byte 3).
  ASSERT_TRUE(RunUntil([&] { return ConfigEndsWith("0300"); }, 3000)) << Log();
  TNod* index1 = meter->VariablePoint(12);
  TNod* plausible = meter->VariablePoint(4);
  ASSERT_NE(index1, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Imported(index1) == 10000 && Imported(plausible) == 4; }, 6000))
      << peer_->Log();
  EXPECT_NE(peer_->Log().find("request 018967452301 11"), std::string::npos) << peer_->Log();

  // The silent meter: three requests 8 s apart, then one error.
  ASSERT_TRUE(RunUntil([&] { return absent->ErrorCount() >= 1; }, 6000)) << peer_->Log();
  size_t asked = 0;
  for (size_t at = 0; (at = peer_->Log().find("other 999999999999", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 3u) << peer_->Log();
  EXPECT_EQ(absent->ErrorCount(), 1);
}

// The same link on a local serial line: no module to set up, the meter at
// the far end of the pty pair.
TEST_F(MetersOnModulePortTest, TheEuridisBusReadsAMeterOnALocalSerialLine) {
  peer_ = std::make_unique<teleinfo_peers::TPeerProcess>(
      "euridis_meter.py", std::vector<std::string>{"--serial", device_pair_.B(), "--address", "012345678901",
                                                   "--crc-start", "0xFFFF"});
  ASSERT_TRUE(peer_->WaitFor("ready")) << peer_->Log();
  // The host's INI file names the pty as the COM port.
  const std::string dir = work_ + "/host";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  THardPtr<THard_Win> hard = THard::Create<THard_Win>(dir);
  hard->IniWriteString("COM", "COM21", device_pair_.A());
  auto* line = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "EURLINE", true));
  ASSERT_NE(line, nullptr);
  line->SetChildText(kComPropFormat, "COM21|1200|E|7|1");
  auto* cnx = NodCast<TNodConnexion>(line->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  cnx->Setup(true, 1, ":", "", "", kProtocolEuridisBus, kCnxModeCustomer);
  auto* meter = AddSite<TNodRessIESiteEuridisBUS>("CBE", cnx);
  SetText(meter, kEurBusPropAddress, "012345678901");
  meter->SetVariableSelected(12, false);
  line->SetBoolean(true);
  cnx->SetBoolean(true);
  TNod* index1 = meter->VariablePoint(12);
  ASSERT_NE(index1, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Imported(index1) == 10000; }, 6000))
      << peer_->Log() << " cnx " << int(cnx->Status()) << " error " << int(cnx->Error());
  EXPECT_GE(meter->CountExchange(), 1);
  EXPECT_EQ(meter->ErrorCount(), 0);
  line->SetBoolean(false);
  root.reset();
  hard.reset();
  HostDeleteDirTree(dir);
}

TEST_F(MetersOnModulePortTest, TheClientAsksGroupByGroupAndFollowsTheModulesAnswers) {
  TNodConnexion* cnx =
      StartPort("teleinfo_meter.py", {"--groups", "1=BASE;2=refused;3=012345678;5=silent;17=busy:012"},
                kProtocolTicClient);
  ASSERT_NE(cnx, nullptr);
  auto* meter = AddSite<TNodRessIESiteEuridisTeleInfo>("LINKY", cnx);
  SetSmall(meter, kTicClientPropEKind, 4);  // Linky single-phase, historic: table 2
  for (int index : {1, 2, 3, 5, 17}) meter->SetGroupSelected(index, false);
  Go(cnx);

  // Line mode 4 and the meter code 1 of type 4 (option bytes 3 and 4).
  ASSERT_TRUE(RunUntil([&] { return ConfigEndsWith("0401"); }, 3000))
      << Log() << " session " << (cnx->Session() != nullptr) << " status " << int(cnx->Status()) << " error "
      << int(cnx->Error());
  TNod* base = meter->VariablePoint(3);
  TNod* option = meter->VariablePoint(1);
  TNod* current = meter->VariablePoint(17);
  auto* refused = NodCast<TNodRessImportExport_>(meter->VariablePoint(2));
  ASSERT_TRUE(base != nullptr && option != nullptr && current != nullptr && refused != nullptr);
  ASSERT_TRUE(RunUntil([&] { return Imported(base) == 12345678 && Imported(current) == 12; }, 8000))
      << peer_->Log();
  EXPECT_EQ(ImportedText(option), "BASE");
  // Not ready: the same group again about a second later.
  size_t asked17 = 0;
  for (size_t at = 0; (at = peer_->Log().find("group 17", at)) != std::string::npos; ++at) ++asked17;
  EXPECT_GE(asked17, 2u);
  // Refused: the import fails with status 3.
  ASSERT_TRUE(RunUntil([&] { return refused->ImportErrors() >= 1; }, 3000));
  EXPECT_EQ(refused->ImportStatus(), TSocketEuridisTeleInfo::kStatusRefused);
  // Silent: asked three times, 5 s apart, then the import fails with status 6.
  auto* silent = NodCast<TNodRessImportExport_>(meter->VariablePoint(5));
  ASSERT_NE(silent, nullptr);
  ASSERT_TRUE(RunUntil([&] { return silent->ImportErrors() >= 1; }, 6000)) << peer_->Log();
  EXPECT_EQ(silent->ImportStatus(), TSocketEuridisTeleInfo::kStatusNoAnswer);
  size_t asked5 = 0;
  for (size_t at = 0; (at = peer_->Log().find("group 5\n", at)) != std::string::npos; ++at) ++asked5;
  EXPECT_EQ(asked5, 3u) << peer_->Log();
}

TEST_F(MetersOnModulePortTest, TheMeterReadingModulePassesTeleinformationToItsMeter) {
  TNodRessTAVEL515* module = StartMeterModule(
      "teleinfo_meter.py", {"--loop", "historic ADCO=012345678901 OPTARIF=BASE BASE=001234567", "--every", "0.2"});
  ASSERT_NE(module, nullptr) << Log();
  EXPECT_EQ(module->ClassID(), kClassIdTavel515);
  EXPECT_EQ(module->Mode(), TNodRessTAVEL515::kModeTic);
  TNodRessIECptEuridisTIC* meter = module->TicMeter();
  ASSERT_NE(meter, nullptr);
  SetSmall(meter, kEuridisPropEKind, 1);
  meter->SetVariableSelected(3, false);  // BASE
  TNod* base = meter->VariablePoint(3);
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Imported(base) == 1234567; }, 6000)) << Log();
  EXPECT_TRUE(LogHas("TICREQ place=1 mode=1")) << Log();
  EXPECT_NE(module->Monitor().find("BASE 001234567"), std::string::npos);
  // The module's overrun counter: 3 then 5 adds 2 more, a wrap from 250 to 3 nothing.
  Tell("TOVR 0x2000 1 3");
  ASSERT_TRUE(RunUntil([&] { return module->OverRun() == 3; }, 2000));
  Tell("TOVR 0x2000 1 5");
  ASSERT_TRUE(RunUntil([&] { return module->OverRun() == 5; }, 2000));
  Tell("TOVR 0x2000 1 250");
  ASSERT_TRUE(RunUntil([&] { return module->OverRun() == 250; }, 2000));
  Tell("TOVR 0x2000 1 3");
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(module->OverRun(), 250);
}

TEST_F(MetersOnModulePortTest, TheMeterReadingModulePollsItsEuridisMeters) {
  TNodRessTAVEL515* module =
      StartMeterModule("euridis_meter.py", {"--address", "012345678901", "--crc-start", "0x0000"});
  ASSERT_NE(module, nullptr) << Log();
  SetSmall(module, kTavel515PropType, TNodRessTAVEL515::kModeEuridis);
  EXPECT_EQ(module->TicMeter(), nullptr);
  auto* meter = NodCast<TNodRessIECptEuridisBUS>(
      folder->GetOrCreateChild(TNodRessIECptEuridisBUS::StaticClass(), module, "CBE"));
  ASSERT_NE(meter, nullptr);
  SetText(meter, kEuridisPropAddress, "012345678901");
  SetSmall(meter, kEuridisPropFrequence, 2);
  meter->SetVariableSelected(12, false);  // "Index 1": Offset 14, Octet 3
  TNod* index1 = meter->VariablePoint(12);
  ASSERT_NE(index1, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Imported(index1) == 10000; }, 6000)) << peer_->Log() << Log();
  EXPECT_TRUE(LogHas("EURIDIS place=1 data=0c018967452301000111")) << Log();
  EXPECT_NE(peer_->Log().find("request 018967452301 11"), std::string::npos);
  // A meter that never answers: every third time-out counts one error.
  SetText(meter, kEuridisPropAddress, "999999999999");
  ASSERT_TRUE(RunUntil([&] { return meter->ErrorCount() >= 1; }, 8000)) << peer_->Log();
  EXPECT_EQ(meter->ErrorCount(), 1);
  // Back to tele-information: the Euridis meters go, the TIC meter comes back.
  SetSmall(module, kTavel515PropType, TNodRessTAVEL515::kModeTic);
  EXPECT_EQ(module->EuridisMeterCount(), 0);
  EXPECT_NE(module->TicMeter(), nullptr);
}

// After a lost answer the next one is not trusted (it may be the late
// answer to the lost request): it is rejected and the group asked again.
TEST_F(MetersOnModulePortTest, TheClientRejectsTheAnswerAfterALostOne) {
  TNodConnexion* cnx = StartPort("teleinfo_meter.py", {"--groups", "4=late:111:222"}, kProtocolTicClient);
  ASSERT_NE(cnx, nullptr);
  auto* meter = AddSite<TNodRessIESiteEuridisTeleInfo>("LINKY", cnx);
  SetSmall(meter, kTicClientPropEKind, 1);
  meter->SetGroupSelected(4, false);  // HCHC
  TNod* hchc = meter->VariablePoint(4);
  ASSERT_NE(hchc, nullptr);
  Go(cnx);
  ASSERT_TRUE(RunUntil([&] { return Imported(hchc) != 0; }, 8000)) << peer_->Log();
  // Never the late 111: the first value taken is the third request's
  // answer (the port polls on, so a fourth request may already be out).
  EXPECT_EQ(Imported(hchc), 222);
  size_t asked = 0;
  for (size_t at = 0; (at = peer_->Log().find("group 4\n", at)) != std::string::npos; ++at) ++asked;
  EXPECT_GE(asked, 3u) << peer_->Log();
}

// The Pelmo meter's own serial port: a PME-PMI meter behind it is read
// through the module's polls, which say so in bit 5 of their request byte.
TEST_F(MetersOnModulePortTest, APmePmiMeterIsReadThroughThePelmoMetersPort) {
  peer_ = std::make_unique<teleinfo_peers::TPeerProcess>(
      "teleinfo_meter.py",
      std::vector<std::string>{"--serial", device_pair_.B(), "--loop", "pmepmi HPH 1000 200 250", "--every", "0.3"});
  ASSERT_TRUE(peer_->WaitFor("ready")) << peer_->Log();
  StartSimulator("--pelmo", {"0x3000"}, {"--port", "0x3000:1=" + device_pair_.A()});
  AddMaster();
  TNodRessKelBusPelmo* pelmo = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net_->Folder() == nullptr) return false;
        pelmo = NodCast<TNodRessKelBusPelmo>(net_->Folder()->SiteOfVID(0x3000));
        return pelmo != nullptr && pelmo->Connected();
      },
      3000))
      << Log();
  TNodKelBUS_COM* port = port_ = pelmo->Port(1);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetName().Str(), "COM1");
  auto* line = NodCast<TNodNetCom>(port->PortNet());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FormatText(), SerialSpecToText(TextToSerialSpec("-|1200|E|7|1")));
  auto* cnx = NodCast<TNodConnexion>(port->Connection());
  ASSERT_NE(cnx, nullptr);
  EXPECT_EQ(cnx->Record().ProtocolNumber, 39);
  // No RS485 choice on this module's port; its connection waits to be switched on.
  EXPECT_EQ(port->PropertyNode(kKelBusComPropRS485), nullptr);
  EXPECT_FALSE(cnx->Value());
  EXPECT_TRUE(RunUntil([&] { return LogHas("POLL byte=0c"); }, 3000)) << Log();

  auto* meter = AddSite<TNodRessIECptPmePmi>("PME", cnx);
  ASSERT_NE(meter, nullptr);
  Go(cnx);
  // 1200 baud (0x66), 7 data bits and even parity (0x02).
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG vid=12288 port=1 data=20660200"); }, 3000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return meter->CountExchange() >= 2; }, 8000))
      << peer_->Log() << Log();
  // The polls say the port reads a PME-PMI meter.
  bool flagged = false;
  std::istringstream in(Log());
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("POLL byte=", 0) == 0) flagged = flagged || (std::stoi(l.substr(10), nullptr, 16) & 0x20) != 0;
  }
  EXPECT_TRUE(flagged) << Log();
}

}  // namespace
