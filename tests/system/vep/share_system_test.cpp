// Three stations of one share domain on loopback, each with its own ports,
// directory and hardware serial. A, the reference, broadcasts its
// structures: its key reaches B and C, its station list and its groups,
// classes, equipment and zones reach B (C refuses structures, keys aside).
// A peer that is down is tried Tenta times and reported once. B asks for a
// synchronisation and takes C's key. Calls that the domain must refuse
// change nothing: a wrong domain code, a call from an address outside the
// peer table, a replayed call, and a "[CLEAR]" key list from a peer.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "links/http/http_client.h"
#include "resources/ress_folder.h"
#include "services/share/share_nodes.h"
#include "terminals/keys/key_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kAccount = 4321;
constexpr const char* kDomainPath = ":brix.RESS.Dom";
constexpr const char* kServicePath = "/brix/RESS/bShare/Service";

struct Station {
  TStationDir* Dir = nullptr;
  TStationProcess* Process = nullptr;
};

class ShareSystem : public ::testing::Test {
 protected:

  static void SetUpTestSuite() {
    down_port_ = FreePort();
    for (size_t i = 0; i < stations_.size(); ++i) {
      stations_[i].Dir = new TStationDir();
      stations_[i].Dir->AddConfigLine("COM.HardSerial=" + std::to_string(7101 + i));
      if (!stations_[i].Dir->WriteConfig("SHARE-" + std::string(1, char('A' + i)))) return;
    }
    for (size_t i = 0; i < stations_.size(); ++i) {
      if (!Prepare(i)) {
        ADD_FAILURE() << "station " << i << " could not be prepared";
        return;
      }
    }
    prepared_ = true;
    for (Station& s : stations_) s.Process = new TStationProcess(*s.Dir);
    ready_ = true;
    for (Station& s : stations_) ready_ = s.Process->WaitReady() && ready_;
  }
  static void TearDownTestSuite() {
    for (Station& s : stations_) {
      if (s.Process != nullptr) s.Process->Kill();
      delete s.Process;
      delete s.Dir;
      s = Station{};
    }
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_);
    ASSERT_TRUE(ready_) << Describe(*stations_[0].Process) << Describe(*stations_[1].Process)
                        << Describe(*stations_[2].Process);
  }

  static std::string PeerAddress(size_t i) {
    return "127.0.0.1:" + std::to_string(stations_[i].Dir->HttpPort());
  }

  // Station i: the share's connection, one domain "Site" whose peers are the
  // two others (A also names a station that never answers), and a key of
  // its own on A and C.
  static bool Prepare(size_t i) {
    return EditSavedTree(*stations_[i].Dir, [i](TNodRoot& root) {
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      TNodConnexionTCP* cnx = AddLanConnexion(root, "BShareCnx", kProtocolHTTPCustomer,
                                              kCnxModeCustomer, 0, 80);
      if (ress == nullptr || cnx == nullptr) return false;
      cnx->SetAutoStart(false);  // each broadcast opens it
      auto* share = NodCast<TNodRessBShare>(ress->ChildByName("bShare"));
      auto* domain = NodCast<TNodRessBShareDomain>(
          ress->GetOrCreateChild(TNodRessBShareDomain::StaticClass(), nullptr, "Dom"));
      if (share == nullptr || domain == nullptr) return false;
      share->SetConnexion(cnx);
      share->SetBoolean(true);
      TVODRecord rec;
      MakeValueString(rec, "Site");
      domain->SetProperty(kBSDomPropDomain, rec);
      MakeValueLong(rec, kAccount);
      domain->SetProperty(kBSDomPropAccount, rec);
      MakeValueLong(rec, 10);
      domain->SetProperty(kBSDomPropMinSleep, rec);
      MakeValueSmall(rec, 2);
      domain->SetProperty(kBSDomPropTenta, rec);
      MakeValueBoolean(rec, i == 0);
      domain->SetProperty(kBSDomPropRefUTL, rec);
      int entry = 1;
      for (size_t j = 0; j < stations_.size(); ++j) {
        if (j != i && !domain->Domain().SetPeerAddress(entry++, PeerAddress(j))) return false;
      }
      if (i == 0 && !domain->Domain().SetPeerAddress(entry, "127.0.0.1:" + std::to_string(down_port_))) {
        return false;
      }
      domain->SetBoolean(true);
      if (i == 0 || i == 2) {
        TNodEKeyFolder* keys = CurrentKeyFolder();
        if (keys == nullptr) return false;
        TEKeyRecord* key = keys->Box().AddKey(i == 0 ? "A1B2C3D4" : "C0C1C2C3", kKeyKindWiegand, false);
        if (key == nullptr) return false;
        key->Label = i == 0 ? "Door A" : "Gate C";
        key->KeyStatus = kKeyEnabled;
        key->KeyPIN = "4711";
      }
      // A, the reference, names groups, equipment, a class and two zones;
      // C refuses structures from its peers.
      if (i == 0 && !Define()) return false;
      if (i == 2) {
        MakeValueBoolean(rec, true);
        domain->SetProperty(kBSDomPropSchemaLocked, rec);
      }
      root.AssignMissingIDs();
      return true;
    });
  }
  static bool Define() {
    TBuffer groups, equipment, classes, zones;
    groups.SetStr("1\tFalse\tPumps A\t\r");
    equipment.SetStr("0\tTrue\tBoiler room\t\r1\tTrue\tTank A\t\r");
    classes.SetStr("2\tTrue\tIntrusion\t#102030\t#405060\t#708090\t\r");
    zones.SetStr("True\tNorth wing\tNorth\t\rFalse\tHall A\tNorth.Hall\t\r");
    return AttribGroupsFromText(&groups) && AttribEquipmentFromText(&equipment) &&
           AttribClassesFromText(&classes) && ZonesFromText(TNodFolderAttribZone::Instance(), nullptr, &zones);
  }

  static std::string Keys(size_t i) { return ConsoleNode(*stations_[i].Dir, ":brix.EKey.KeyExport"); }
  static bool KeysHold(size_t i, const std::string& code, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Keys(i).find(code) != std::string::npos) return true;
      std::this_thread::sleep_for(500ms);
    }
    return false;
  }
  static std::string Journal(size_t i) { return ConsoleNode(*stations_[i].Dir, ":brix.JRNL.Export"); }
  static bool JournalHolds(size_t i, const std::string& text, std::chrono::seconds limit = 90s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Journal(i).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(1s);
    }
    return false;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // What a failure shows of station i: its share's and domain's states.
  static std::string Diagnose(size_t i) {
    const TStationDir& d = *stations_[i].Dir;
    return "\nbShare: " + ConsoleNode(d, ":brix.RESS.bShare") + " / " +
           ConsoleNode(d, ":brix.RESS.bShare.Cnx") + "\nDom: " + ConsoleNode(d, kDomainPath) +
           " list: " + ConsoleNode(d, std::string(kDomainPath) + ".BSUTLList") +
           "\nservice: " + Curl(i, "-i -X POST " + Url(i, kServicePath)).substr(0, 300) +
           "\npeers: " + std::regex_replace(Page(i, "/brix/RESS/Dom-38"), std::regex("<[^>]*>|&nbsp;"), " ");
  }
  static std::string Curl(size_t i, const std::string& args) {
    const std::string jar = stations_[i].Dir->Dir() + "/cookies";
    return Shell("curl -s --max-time 20 -b '" + jar + "' -c '" + jar + "' " + args);
  }
  static std::string Url(size_t i, const std::string& path) {
    return "'http://127.0.0.1:" + std::to_string(stations_[i].Dir->HttpPort()) + path + "'";
  }
  // A page of station i as an Admin sees it; empty when the log-in fails.
  static std::string Page(size_t i, const std::string& path, const std::string& post = {}) {
    const std::string login = Curl(i, "-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " +
                                          Url(i, "/System/Session-1"));
    std::smatch m;
    if (!std::regex_search(login, m, std::regex("(/VSID[0-9]{10})"))) return {};
    return Curl(i, post + " " + Url(i, m.str(1) + path));
  }
  // An Admin's click on a domain button of station i.
  static bool PressButton(size_t i, int button) {
    const std::string login = Curl(i, "-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " +
                                          Url(i, "/System/Session-1"));
    std::smatch m;
    if (!std::regex_search(login, m, std::regex("(/VSID[0-9]{10})"))) return false;
    const std::string page_url = Url(i, m.str(1) + "/brix/RESS/Dom-10");
    const std::string page = Curl(i, page_url);
    if (!std::regex_search(page, m, std::regex("name=\"VTOK\" value=\"([0-9A-Fa-f]+)\""))) return false;
    Curl(i, "-d 'VTOK=" + m.str(1) + "&BP_" + std::to_string(button) + "=1' " + page_url);
    return true;
  }

  // The host clock's time now. This process runs no kernel tick: without
  // one a call would be born at time 0 and refused as older than any call
  // the peer entry has seen.
  static uint32_t HostNow() {
    KernelClock().Tick();
    return uint32_t(UTCNow());
  }

  // A call as a peer would post it: domain "Site", the code given, a birth
  // of a made-up station at time born (now when 0) with counter, and one
  // key list.
  static std::string PostCall(size_t to, int32_t account, uint16_t counter, const std::string& keys,
                              const std::string& interface = "127.0.0.1", uint32_t born = 0) {
    if (born == 0) born = HostNow();
    TBSRequest request;
    request.Now = HostNow();
    request.Domain = "Site";
    std::array<uint8_t, kBirthHeaderSize> header{};
    header.fill(0x42);
    BirthFill(header, born, counter, uint32_t(account), 0, request.Birth);
    request.Software = BSSoftwareHeader("Station A", true, 0);
    std::string sections;
    BSAppendSection(sections, kBSCmdSchema, 1, kBSSectionKeys, keys);
    const std::string file = stations_[to].Dir->Dir() + "/call.txt";
    std::ofstream(file, std::ios::binary) << BSWriteRequest(request, sections);
    return Curl(to, "--interface " + interface + " --data-binary @'" + file + "' " + Url(to, kServicePath));
  }

  static inline std::array<Station, 3> stations_{};
  static inline uint16_t down_port_ = 0;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(ShareSystem, TheReferenceBroadcastsItsKeysAndReportsTheStationThatIsDown) {
  ASSERT_TRUE(PressButton(0, 25));
  EXPECT_TRUE(KeysHold(1, "A1B2C3D4")) << Keys(1) << Journal(0) << Diagnose(0);
  EXPECT_TRUE(KeysHold(2, "A1B2C3D4")) << Keys(2);
  // The key's PIN stays on A.
  EXPECT_EQ(Keys(1).find("4711"), std::string::npos);
  // B learnt the station list: A's own line now names it.
  EXPECT_TRUE(ConsoleNodeBecomes(*stations_[1].Dir, std::string(kDomainPath) + ".RefUTL", "False"));
  // The station that is down: tried twice, reported once.
  ASSERT_TRUE(JournalHolds(0, "Echec de diffusion vers une UTL")) << Journal(0);
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Count(Journal(0), "Echec de diffusion vers une UTL"), 1u) << Journal(0);
}

TEST_F(ShareSystem, TheReferencesGroupsClassesEquipmentAndZonesReachTheStationsThatTakeStructures) {
  ASSERT_TRUE(PressButton(0, 25));
  const TStationDir& b = *stations_[1].Dir;
  const TStationDir& c = *stations_[2].Dir;
  struct Item {
    const char* path;
    const char* value;
  } items[] = {
      {":System.Attribute.Group.G001.Title", "Pumps A"},
      {":System.Attribute.Equipment.E001.Title", "Tank A"},
      {":System.Attribute.Class.C002.Title", "Intrusion"},
      {":System.Attribute.Class.C002.ColorBegin", "#102030"},
      {":System.Attribute.Zone.North.Hall.Title", "Hall A"},
  };
  for (const Item& item : items) {
    EXPECT_TRUE(ConsoleNodeBecomes(b, item.path, item.value, 60s))
        << item.path << ": " << ConsoleNode(b, item.path) << Diagnose(0);
  }
  EXPECT_EQ(ConsoleNode(b, ":System.Attribute.Group.G001"),
            ConsoleNode(*stations_[0].Dir, ":System.Attribute.Group.G001"));
  // C's structures are locked: it took A's key, nothing of its definitions.
  EXPECT_TRUE(KeysHold(2, "A1B2C3D4")) << Keys(2);
  for (const Item& item : items) EXPECT_NE(ConsoleNode(c, item.path), item.value) << item.path;
}

TEST_F(ShareSystem, ASynchronisationBringsThePeersKeys) {
  ASSERT_EQ(ConsoleNode(*stations_[1].Dir, std::string(kDomainPath) + ".SyncUTL", "0"), "ok");
  ASSERT_EQ(ConsoleNode(*stations_[1].Dir, std::string(kDomainPath) + ".SyncUTL", "1"), "ok");
  EXPECT_TRUE(KeysHold(1, "C0C1C2C3")) << Keys(1) << Journal(1);
}

TEST_F(ShareSystem, CallsOutsideTheDomainChangeNothing) {
  // The store of B holds A's key after the broadcast (first test) or not:
  // either way these calls must leave it as it is.
  const std::string before = Keys(1);
  const uint16_t base = uint16_t(1000 + std::chrono::steady_clock::now().time_since_epoch().count() % 1000);
  EXPECT_EQ(PostCall(1, 1234, base, "[BADC0DE1]\tWrong code\t\r"), "");
  EXPECT_EQ(PostCall(1, kAccount, uint16_t(base + 1), "[BADC0DE2]\tOutsider\t\r", "127.0.0.2"), "");
  // A "[CLEAR]" from a member empties nothing; the answer is a VID.
  const uint32_t born = HostNow();
  const std::string answer =
      PostCall(1, kAccount, uint16_t(base + 2), "[CLEAR]\r[600DC0DE]\tFriend\t\r", "127.0.0.1", born);
  EXPECT_NE(answer.find("<VEP"), std::string::npos) << answer << Diagnose(1);
  ASSERT_TRUE(KeysHold(1, "600DC0DE", 30s)) << Keys(1);
  // The same birth again (time and counter) is a replay, however long the
  // first call took.
  EXPECT_EQ(PostCall(1, kAccount, uint16_t(base + 2), "[BADC0DE3]\tReplay\t\r", "127.0.0.1", born),
            "");
  std::this_thread::sleep_for(2s);
  const std::string after = Keys(1);
  for (const char* code : {"BADC0DE1", "BADC0DE2", "BADC0DE3"}) {
    EXPECT_EQ(after.find(code), std::string::npos) << code;
  }
  if (before.find("A1B2C3D4") != std::string::npos) EXPECT_NE(after.find("A1B2C3D4"), std::string::npos);
}

}  // namespace
}  // namespace station_system
