// The station reads M-Bus meters: the fake meters of tests/peers/mbus_meter.py
// on the far end of socat pty pairs, the station's side a COM network with a
// protocol-31 connection (2400 baud, even parity), and meter sites (class
// 654) whose points the first read makes.
//
// Line COM5 carries three meters (addresses 5, 6 and 7, identifiers
// 12345678, 12345679 and 12345680, answers in two telegrams):
// - METER5 reads address 5 by primary address;
// - BYID has no primary address (255) and reads 12345679 by selection;
// - RENUM at address 7 is given the new address 20.
// - RADIO reads the receiver 12345680 by selection, lists the radio meters
//   it hears, makes one of them its own and reads that meter's encrypted
//   telegrams through the receiver.
// Line COM6 carries one meter at address 5 read by LOST; the test stops
// that meter's process to silence it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

#ifndef MBUS_PEERS_DIR
#error "MBUS_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

using namespace std::chrono_literals;

TNodConnexion* AddLine(TNodRoot& root, const char* com) {
  TNod* nets = root.FindByPath(":Net");
  if (nets == nullptr) return nullptr;
  auto* net = NodCast<TNodNetCom>(nets->AddChild(TNodNetCom::StaticClass(), com, nets->State() == kNodRunning));
  if (net == nullptr) return nullptr;
  net->SetChildText(kComPropFormat, std::string(com) + "|2400|Even|8|1");
  net->SetBoolean(true);
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  if (cnx == nullptr) return nullptr;
  cnx->Setup(true, 1, ":", "", "", kProtocolMBus, kCnxModeCustomer);
  cnx->SetBoolean(true);
  return cnx;
}

void SetProp(TNod* node, int32_t index, int32_t value) {
  TVODRecord rec;
  MakeValueLong(rec, value);
  node->SetProperty(index, rec);
}

TNodRessIESiteMBus* AddSite(TNodConnexion* cnx, const char* name, int address) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || cnx == nullptr) return nullptr;
  auto* site = NodCast<TNodRessIESiteMBus>(folder->GetOrCreateChild(TNodRessIESiteMBus::StaticClass(), folder, name));
  if (site == nullptr) return nullptr;
  site->SetPrimAddress(address);
  SetProp(site, kMBusPropTempo, 1);
  SetProp(site, kMBusPropFrequence, 3);
  site->SetConnexion(cnx);
  return site;
}

// The short frames sent to one address, in order, as hex.
std::vector<std::string> ShortFramesTo(const std::string& log, int address) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "%02x", address);
  std::vector<std::string> out;
  for (size_t at = log.find("request 10"); at != std::string::npos; at = log.find("request 10", at + 1)) {
    const std::string frame = log.substr(at + 8, 10);
    if (frame.size() == 10 && frame.substr(4, 2) == tail) out.push_back(frame.substr(2, 2));
  }
  return out;
}

class MBusSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("socat") ||
        Shell("/usr/bin/python3 -c 'import serial' 2>/dev/null && echo yes").find("yes") != 0) {
      return;
    }
    peers_ok_ = true;
    dir_ = new TStationDir();
    for (auto& pair : pairs_) {
      pair = new TPtyPair();
      if (!pair->Start()) return;
    }
    ASSERT_TRUE(dir_->WriteConfig("MBus_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexion* bus = AddLine(root, "COM5");
      TNodConnexion* lone = AddLine(root, "COM6");
      TNodRessIESiteMBus* by_id = AddSite(bus, "BYID", 255);
      TNodRessIESiteMBus* renum = AddSite(bus, "RENUM", 7);
      if (AddSite(bus, "METER5", 5) == nullptr || by_id == nullptr || renum == nullptr ||
          AddSite(lone, "LOST", 5) == nullptr) {
        return false;
      }
      by_id->SetSecAddress(0x12345679);
      // The meter at 12345680 is also a radio receiver.
      TNodRessIESiteMBus* radio = AddSite(bus, "RADIO", 255);
      if (radio == nullptr) return false;
      radio->SetSecAddress(0x12345680);
      TVODRecord on;
      MakeValueBoolean(on, true);
      radio->SetProperty(kMBusPropIsRadio, on);
      renum->SetNewPrimAddress(20);
      return true;
    });
    if (!prepared_) return;
    {
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM5=" << pairs_[0]->A() << "\nCOM6=" << pairs_[1]->A() << "\n";
    }
    const std::string meter = "/usr/bin/python3 " + std::string(MBUS_PEERS_DIR) + "/mbus_meter.py ";
    bus_log_ = dir_->Dir() + "/bus.log";
    lone_log_ = dir_->Dir() + "/lone.log";
    bus_ = new TBackground(meter + pairs_[0]->B() + " --count 3 --multi --receiver", bus_log_);
    lone_ = new TBackground(meter + pairs_[1]->B(), lone_log_);
    WaitForText(bus_log_, "ready", 30s);
    WaitForText(lone_log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    if (lone_ != nullptr) lone_->Signal(SIGCONT);
    delete station_;
    delete bus_;
    delete lone_;
    for (auto& pair : pairs_) {
      delete pair;
      pair = nullptr;
    }
    delete dir_;
    station_ = nullptr;
    bus_ = lone_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "socat or python3-serial is missing";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  static std::string Node(const std::string& path) { return ConsoleNode(*dir_, path); }
  static bool Write(const std::string& path, const std::string& value) {
    return ConsoleNode(*dir_, path, value) == "ok";
  }
  // Pages through curl, as Admin with the session's cookies.
  static std::string Curl(const std::string& args) {
    const std::string jar = dir_->Dir() + "/cookies";
    return Shell("curl -s --max-time 20 -b '" + jar + "' -c '" + jar + "' " + args);
  }
  static std::string Url(const std::string& path) {
    return "'http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + path + "'";
  }
  static std::string Match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
  }
  static std::string LogIn() {
    return Match(Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1")),
                 "(/VSID[0-9]{10})");
  }
  static std::string Token(const std::string& page) { return Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\""); }
  static bool NodeBecomes(const std::string& path, const std::string& value, std::chrono::seconds limit = 60s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline std::array<TPtyPair*, 2> pairs_{};
  static inline TBackground* bus_ = nullptr;
  static inline TBackground* lone_ = nullptr;
  static inline std::string bus_log_;
  static inline std::string lone_log_;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(MBusSystem, APrimaryAddressReadMakesOnePointPerRecordWithValuesAndUnits) {
  // 04 13 10 27 00 00: 10000 litres, 10 m3. Values in the station's language.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER5.FLOAT001.Import", "10")) << ReadLog(bus_log_);
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT001.Unit"), "m\xB3");
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT002.Import"), "12345678");
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT003.Import"), "21,2");
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT004.Import"), "12,5");
  // The second telegram's records continue the numbering.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER5.FLOAT008.Import", "1000")) << ReadLog(bus_log_);
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT008.Address.VarNum"), "8");
  EXPECT_EQ(Node(":brix.RESS.METER5.FLOAT008.Address.Tarif"), "1");
  EXPECT_EQ(Node(":brix.RESS.METER5.Connected"), "True");
  EXPECT_EQ(Node(":brix.RESS.METER5.SecAddress"), "12345678");
  EXPECT_EQ(Node(":brix.RESS.METER5.Manufacturer"), "11309");  // KAM
}

TEST_F(MBusSystem, AContinuedAnswerBringsASecondRequestWithTheFrameCountBitTurned) {
  ASSERT_TRUE(NodeBecomes(":brix.RESS.METER5.FLOAT008.Import", "1000"));
  // Each dialogue: SND_NKE, REQ_UD2 7B, then 5B for the continuation; the
  // next read starts again with 7B.
  const auto end = std::chrono::steady_clock::now() + 60s;
  std::vector<std::string> frames;
  while (std::chrono::steady_clock::now() < end) {
    frames = ShortFramesTo(ReadLog(bus_log_), 5);
    if (frames.size() >= 6) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_GE(frames.size(), 6u) << ReadLog(bus_log_);
  const std::vector<std::string> expected{"40", "7b", "5b", "40", "7b", "5b"};
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 6), expected);
}

TEST_F(MBusSystem, ASiteWithoutPrimaryAddressSelectsItsMeterByIdentifier) {
  EXPECT_TRUE(NodeBecomes(":brix.RESS.BYID.FLOAT001.Import", "10")) << ReadLog(bus_log_);
  EXPECT_EQ(Node(":brix.RESS.BYID.Connected"), "True");
  EXPECT_EQ(Node(":brix.RESS.BYID.SecAddress"), "12345679");
  EXPECT_NE(ReadLog(bus_log_).find("selected"), std::string::npos);
  // The selection (C 53, A FD, CI 52, identifier 79 56 34 12, wildcards),
  // then the data asked of the selected meter (REQ_UD2 to 253).
  const std::string log = ReadLog(bus_log_);
  const size_t selection = log.find("53fd5279563412ffffffff");
  ASSERT_NE(selection, std::string::npos) << log;
  EXPECT_NE(log.find("request 107bfd7816", selection), std::string::npos) << log;
  // The answer came from the meter at address 6: only its own identifier
  // (79 56 34 12) in the header.
  EXPECT_NE(log.find("answer 6835356808067279563412", selection), std::string::npos) << log;
}

TEST_F(MBusSystem, ANewPrimaryAddressIsSentAndTakenOnceAcknowledged) {
  EXPECT_TRUE(WaitForText(bus_log_, "address 20", 60s)) << ReadLog(bus_log_);
  // SND_UD to 7: C 73, A 07, CI 51, data 01 7A 14.
  EXPECT_NE(ReadLog(bus_log_).find("68060668730751017a14"), std::string::npos) << ReadLog(bus_log_);
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RENUM.PrimAddress", "20"));
  EXPECT_EQ(Node(":brix.RESS.RENUM.NewPrimAddress"), "251");
  // Read at its new address afterwards: SND_NKE and REQ_UD2 to 20 (0x14).
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RENUM.FLOAT001.Import", "10")) << ReadLog(bus_log_);
  EXPECT_TRUE(WaitForText(bus_log_, "request 107b148f16", 60s));
}

TEST_F(MBusSystem, ThreeSilentRequestsMakeTheSiteUnconnectedAndItComesBack) {
  ASSERT_TRUE(NodeBecomes(":brix.RESS.LOST.Connected", "True")) << ReadLog(lone_log_);
  lone_->Signal(SIGSTOP);
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LOST.Connected", "False", 90s));
  lone_->Signal(SIGCONT);
  EXPECT_TRUE(NodeBecomes(":brix.RESS.LOST.Connected", "True", 90s)) << ReadLog(lone_log_);
}

TEST_F(MBusSystem, AnExportWriteSendsOneByteAndRefusesAValueThatDoesNotFit) {
  const std::string point = ":brix.RESS.METER5.FLOAT001";
  ASSERT_TRUE(NodeBecomes(point + ".Import", "10"));
  // Written by hand: 300 does not fit the byte the write carries.
  ASSERT_TRUE(Write(point + ".Kind", "0"));
  ASSERT_TRUE(Write(point + ".InMVal", "300"));
  ASSERT_TRUE(Write(point + ".InManual", "1"));
  // Refused as an error of the export, on the point's statistics.
  const std::string prefix = LogIn();
  auto statistic = [&prefix](const std::string& label) {
    const std::string page = Curl(Url(prefix + "/brix/RESS/METER5/FLOAT001-11"));
    return Match(page, "Statistiques&nbsp;d&#39;export[\\s\\S]*?" + label + "[\\s\\S]*?<nobr>([0-9]+)</nobr>");
  };
  auto export_errors = [&statistic] { return statistic("Nombre&nbsp;d&#39;erreurs"); };
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (export_errors() != "1" && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(300ms);
  EXPECT_EQ(export_errors(), "1") << Curl(Url(prefix + "/brix/RESS/METER5/FLOAT001-11"));
  EXPECT_EQ(ReadLog(bus_log_).find("write 0f7f01"), std::string::npos) << "nothing cut was sent";
  // 12 fits: SND_UD 0F 7F, the record number 1, the value 0C.
  ASSERT_TRUE(Write(point + ".InMVal", "12"));
  EXPECT_TRUE(WaitForText(bus_log_, "write 0f7f010c", 60s)) << ReadLog(bus_log_);
  EXPECT_EQ(export_errors(), "1");
  const auto acked = std::chrono::steady_clock::now() + 30s;
  while (statistic("Nombre&nbsp;d&#39;exports") != "1" && std::chrono::steady_clock::now() < acked)
    std::this_thread::sleep_for(300ms);
  EXPECT_EQ(statistic("Nombre&nbsp;d&#39;exports"), "1") << "the meter's E5 acknowledged the write";
  ASSERT_TRUE(Write(point + ".InManual", "0"));
  ASSERT_TRUE(Write(point + ".Kind", "1"));
}

TEST_F(MBusSystem, AReceiversRadioMetersAreListedAndOneIsChosenByATokenedPost) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string url = Url(prefix + "/brix/RESS/RADIO-1043");
  std::string list = Curl(url);
  EXPECT_NE(list.find("Liste&nbsp;des&nbsp;compteurs&nbsp;radio"), std::string::npos) << list;
  Curl("-d 'BP_6=x' -d 'VTOK=" + Token(list) + "' " + url);
  // After the selection of the receiver: SND_UD CI 50, data B1 00, to 253.
  ASSERT_TRUE(WaitForText(bus_log_, "list", 60s)) << ReadLog(bus_log_);
  EXPECT_NE(ReadLog(bus_log_).find("53fd50b100"), std::string::npos);
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    list = Curl(url);
    if (list.find("87654321") != std::string::npos) break;
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_NE(list.find("87654321"), std::string::npos) << list;
  EXPECT_NE(list.find("11223344"), std::string::npos);
  EXPECT_EQ(list.find("FFFFFFFF"), std::string::npos) << "an unused entry is left out";
  EXPECT_NE(list.find("S\xE9lectionner"), std::string::npos);
  // Without the token the choice changes nothing.
  Curl("-d 'BP_30=1' " + url);
  EXPECT_EQ(Node(":brix.RESS.RADIO.ReceiverAddr"), "0");
  Curl("-d 'BP_30=0' -d 'VTOK=" + Token(list) + "' " + url);
  EXPECT_EQ(Node(":brix.RESS.RADIO.ReceiverAddr"), "87654321");
  EXPECT_EQ(Node(":brix.RESS.RADIO.Manufacturer"), "11309");
  EXPECT_EQ(Node(":brix.RESS.RADIO.Medium"), "7");
  // The chosen meter's row is marked and has no button.
  list = Curl(url);
  EXPECT_NE(list.find("#C4D6F1"), std::string::npos) << list;
  EXPECT_EQ(std::string(Node(":brix.RESS.RADIO.KeyEncode")), "") << "the key never reads back";
}

TEST_F(MBusSystem, AChosenRadioMetersTelegramIsDecryptedWithTheKeyThatWorks) {
  // Chosen by the test before; else typed as an installer would.
  if (Node(":brix.RESS.RADIO.ReceiverAddr") != "87654321") {
    ASSERT_TRUE(Write(":brix.RESS.RADIO.ReceiverAddr", "87654321"));
  }
  // The receiver is selected for its meter: the meter's identifier, maker,
  // version and medium, then 0C 78 and the receiver's own identifier.
  ASSERT_TRUE(WaitForText(bus_log_, "selected radio 87654321", 60s)) << ReadLog(bus_log_);
  EXPECT_NE(ReadLog(bus_log_).find("53fd52214365872d2c01070c7880563412"), std::string::npos) << ReadLog(bus_log_);
  // The meter's body is encrypted under the second default key: the site
  // tries its own (the first), then that one, and decodes the records.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.RADIO.FLOAT003.Import", "21,5")) << ReadLog(bus_log_);
  EXPECT_EQ(Node(":brix.RESS.RADIO.FLOAT001.Import"), "12345680") << "the receiver's fabrication number";
  EXPECT_EQ(Node(":brix.RESS.RADIO.FLOAT002.Unit"), "m\xB3");
  const std::string first = Node(":brix.RESS.RADIO.FLOAT002.Import");
  EXPECT_EQ(first.rfind("123,", 0), 0u) << first;
  EXPECT_EQ(Node(":brix.RESS.RADIO.SecAddress"), "12345680");
  EXPECT_EQ(Node(":brix.RESS.RADIO.Manufacturer"), "11309");
  // Each telegram adds a litre: later telegrams decode too, with the key
  // the trial kept (which never reads back).
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (Node(":brix.RESS.RADIO.FLOAT002.Import") == first && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_NE(Node(":brix.RESS.RADIO.FLOAT002.Import"), first) << ReadLog(bus_log_);
  EXPECT_EQ(Node(":brix.RESS.RADIO.KeyEncode"), "");
  EXPECT_EQ(Node(":brix.RESS.RADIO.Connected"), "True");
}

TEST_F(MBusSystem, ThePagesScanTheLineAndOfferOnlyFreeAddresses) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  ASSERT_TRUE(NodeBecomes(":brix.RESS.RENUM.PrimAddress", "20"));
  // The new address: 5 chosen, 20 taken by RENUM on the same line.
  const std::string change = Curl(Url(prefix + "/brix/RESS/METER5-1041"));
  EXPECT_NE(change.find("Nouvelle&nbsp;adresse&nbsp;primaire"), std::string::npos) << change;
  EXPECT_NE(change.find("value=\"5\" selected"), std::string::npos) << change;
  EXPECT_NE(change.find("value=\"7\""), std::string::npos);
  EXPECT_EQ(change.find("value=\"20\""), std::string::npos) << "an address another site uses";

  std::string list = Curl(Url(prefix + "/brix/RESS/METER5-1042"));
  EXPECT_NE(list.find("Liste&nbsp;des&nbsp;\xE9quipements&nbsp;M-Bus&nbsp;connect\xE9s"), std::string::npos) << list;
  const std::string token = Token(list);
  ASSERT_FALSE(token.empty()) << list;
  // Without the token the button does nothing.
  Curl("-d 'BP_6=x' " + Url(prefix + "/brix/RESS/METER5-1042"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ReadLog(bus_log_).find("request 105b005b16"), std::string::npos) << "no scan without the token";
  Curl("-d 'BP_6=x' -d 'VTOK=" + token + "' " + Url(prefix + "/brix/RESS/METER5-1042"));
  // Addresses 0..4 are silent (2 s each), then 5, 6 found; 7 moved to 20.
  ASSERT_TRUE(WaitForText(bus_log_, "request 105b066116", 60s)) << ReadLog(bus_log_);
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    list = Curl(Url(prefix + "/brix/RESS/METER5-1042"));
    if (list.find("12345679") != std::string::npos) break;
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_NE(list.find("Scan&nbsp;en&nbsp;cours"), std::string::npos) << list;
  EXPECT_NE(list.find("12345678"), std::string::npos) << list;
  EXPECT_NE(list.find("12345679"), std::string::npos) << list;
  EXPECT_NE(list.find(">Vrai<"), std::string::npos) << list;
  EXPECT_NE(list.find(">Faux<"), std::string::npos) << list;
  // Cancelled by its button; the sites are read again.
  Curl("-d 'BP_11=x' -d 'VTOK=" + Token(list) + "' " + Url(prefix + "/brix/RESS/METER5-1042"));
  list = Curl(Url(prefix + "/brix/RESS/METER5-1042"));
  EXPECT_EQ(list.find("Scan&nbsp;en&nbsp;cours"), std::string::npos) << list;
  const size_t cancelled = ReadLog(bus_log_).size();
  EXPECT_TRUE(NodeBecomes(":brix.RESS.METER5.Connected", "True"));
  const auto again = std::chrono::steady_clock::now() + 30s;
  while (ReadLog(bus_log_).find("request 1040054516", cancelled) == std::string::npos &&
         std::chrono::steady_clock::now() < again) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(ReadLog(bus_log_).find("request 1040054516", cancelled), std::string::npos);
}

}  // namespace
}  // namespace station_system
