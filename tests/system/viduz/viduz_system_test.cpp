// The station's VidUZ server against the small client of tests/peers, over
// TCP on loopback and over a socat pseudo-terminal pair with even parity.
//
// The station starts with:
// - LAN connections "VZ" (protocol 2, answering, no bare-password user),
//   "VZB" (protocol 2, its Login naming "oper") and "VZP" (protocol 29);
// - users "oper" (level 2, groups 1 to view and command) and "inst"
//   (level 3), each with its own password;
// - "COM5", a serial line on the station's side of a socat pty pair,
//   answering (protocol 2, slave mode) with even parity;
// - resources: "Pump" (R005, group 1), "Hidden" (R006, no group) and
//   "Valve" (R007, group 1), the last two digital, and the yearly planning
//   "Heating year" (R008, group 1); three journal events of each resource
//   with groups.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/flash/flash_store.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/buffer.h"
#include "links/core/net_ip.h"
#include "links/serial/net_com.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_test_support.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "schedules/planning/planning_ress.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOperPassword = "Oper-Pw7x";
constexpr const char* kInstPassword = "Inst-Pw9q";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class VidUZSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("VIDUZ-STATION"));
    if (HaveProgram("socat")) {
      pty_ = new TPtyPair();
      if (!pty_->Start()) {
        delete pty_;
        pty_ = nullptr;
      }
    }
    port_ = FreePort();
    port_bare_ = FreePort();
    port_plus_ = FreePort();
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      constexpr uint8_t kVidUZ = 2;
      constexpr uint8_t kVidUZPlus = 29;
      auto* vz = AddLanConnexion(root, "VZ", kVidUZ, kCnxModeMultiServer, port_, 0);
      auto* vzb = AddLanConnexion(root, "VZB", kVidUZ, kCnxModeMultiServer, port_bare_, 0);
      auto* vzp = AddLanConnexion(root, "VZP", kVidUZPlus, kCnxModeMultiServer, port_plus_, 0);
      if (vz == nullptr || vzb == nullptr || vzp == nullptr) {
        ADD_FAILURE() << "no LAN connexions";
        return false;
      }
      vzb->SetChildText(kCnxPropLogin, "oper");
      if (pty_ != nullptr && !AddSerialLine(root)) {
        ADD_FAILURE() << "no serial line";
        return false;
      }
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (users == nullptr) {
        ADD_FAILURE() << "no users folder";
        return false;
      }
      TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
      TNodUser* inst = users->GetOrCreateUser("inst", kUserLevelInstaller, false);
      if (oper == nullptr || inst == nullptr) {
        ADD_FAILURE() << "no users";
        return false;
      }
      oper->SetPassword(kOperPassword);
      inst->SetPassword(kInstPassword);
      if (TNod* psw = oper->PropertyNode(kUserPropPSW)) secrets_.push_back(psw->FullPath());
      if (TNod* psw = vz->PropertyNode(kCnxPropPSW)) secrets_.push_back(psw->FullPath());
      for (TNodUser* u : {oper, inst}) {
        u->SetChildText(kUserPropGroupView, "1;");
        u->SetChildText(kUserPropGroupCmd, "1;");
        u->SetChildText(kUserPropGroupDiff, "1;");
      }
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (folder == nullptr) {
        ADD_FAILURE() << "no resource folder";
        return false;
      }
      auto add = [&](const TNodClass& cls, const char* name, int32_t number, const char* groups) {
        auto* res = NodCast<TNodRess>(folder->AddChild(cls, name, true));
        if (res == nullptr) {
          ADD_FAILURE() << "no resource " << name;
          return false;
        }
        res->SetChildText(kRessPropTitle, name);
        res->SetChildLong(kRessPropVNVarLabel, number);
        if (groups[0] != '\0') res->SetChildText(kRessPropGroupSet, groups);
        // Three events of the resource in the journal.
        for (int i = 1; i <= 3 && groups[0] != '\0'; ++i)
          res->NewJournalEntry(2, std::string(name) + " event " + std::to_string(i), true);
        TNod* title = res->PropertyNode(kRessPropTitle);
        if (title != nullptr) titles_[name] = title->FullPath();
        return title != nullptr;
      };
      return add(TNodRessAnalog::StaticClass(), "Pump", 5, "1;") &&
             add(TNodRessDigital::StaticClass(), "Hidden", 6, "") &&
             add(TNodRessDigital::StaticClass(), "Valve", 7, "1;") &&
             add(TNodRessPlanningA::StaticClass(), "Heating year", 8, "1;");
    });
    if (!prepared_) return;
    if (pty_ != nullptr) {
      // COM5 is the station's side of the pair.
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM5=" << pty_->A() << "\n";
    }
    station_ = new TStationProcess(*dir_);
    // Ready once it listens on the station's own ports and the three
    // VidUZ connections' ports.
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert({port_, port_bare_, port_plus_});
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!ready_ && station_->Running() && std::chrono::steady_clock::now() < end) {
      ready_ = ListeningPorts(station_->Pid()) == wanted;
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static bool AddSerialLine(TNodRoot& root) {
    TNod* nets = root.FindByPath(":Net");
    if (nets == nullptr) return false;
    auto* net = NodCast<TNodNetCom>(
        nets->AddChild(TNodNetCom::StaticClass(), "COM5", nets->State() == kNodRunning));
    if (net == nullptr) return false;
    net->SetChildText(kComPropFormat, "COM5|9600|None|8|1");
    net->SetBoolean(true);
    auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    if (cnx == nullptr) return false;
    cnx->Setup(true, 1, ":", "", "", 2, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetChildBoolean(kCnxPropParityEven, true);
    cnx->SetBoolean(true);
    return true;
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete pty_;
    pty_ = nullptr;
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(Listens(port_)) << Describe(*station_);
  }

  static bool Listens(uint16_t port) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      if (ListeningPorts(station_->Pid()).count(port) == 1) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // One session of the client: each request's fields joined by "|", one
  // reply line per request ("<no reply>" when none came).
  static std::vector<std::string> Session(uint16_t port, const std::vector<std::string>& requests,
                                          const std::string& options = "") {
    std::string command = "timeout 120 python3 " PEERS_DIR "/viduz_client.py " + options +
                          " --tcp 127.0.0.1:" + std::to_string(port);
    for (const std::string& r : requests) command += " '" + r + "'";
    return Lines(Shell(command + " 2>&1"));
  }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline uint16_t port_ = 0;
  static inline uint16_t port_bare_ = 0;
  static inline uint16_t port_plus_ = 0;
  static inline TPtyPair* pty_ = nullptr;
  // Each resource's title path.
  static inline std::map<std::string, std::string> titles_;
  // Paths of secrets: a user's password, a connection's password.
  static inline std::vector<std::string> secrets_;
};

TEST_F(VidUZSystem, IdentityClockAndHelpWithoutLogIn) {
  const auto replies = Session(port_, {"IDENT?", "help?", "D?", "HELP", "ACCES?"});
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0], "IDENT=|VIDUZ-STATION  |10.2.3|2C");
  EXPECT_EQ(replies[1].rfind("HELP=|1|ACCES|IDENT?|MEMOIRE!", 0), 0u) << replies[1];
  EXPECT_NE(replies[1].find("|GROUPE!|KEYLOCK!"), std::string::npos) << replies[1];
  EXPECT_EQ(replies[2].rfind("D=|", 0), 0u) << replies[2];
  EXPECT_EQ(replies[3], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[4], "STATUT|133|Err.Parameter");
}

TEST_F(VidUZSystem, ResourcesNeedAUserAndViewRights) {
  const auto replies = Session(
      port_, {"RESS?|5|3", "ACCES|oper:" + std::string(kOperPassword), "RESS?|5|3", "ETAT?|5|3",
              "ACTIF?|6", "RESS?|998|5", "RESS?|1000|1", "ETAT?|7|0", "ACCES|", "RESS?|5|1"});
  ASSERT_EQ(replies.size(), 10u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  const std::string ress = replies[2];
  EXPECT_EQ(ress.rfind("RESS=|005|", 0), 0u) << ress;
  EXPECT_NE(ress.find("|A|0|Pump|Ressource Non Utilisee...||||"), std::string::npos) << ress;
  EXPECT_NE(ress.find("|A|0|Valve"), std::string::npos) << ress;
  EXPECT_EQ(replies[3].rfind("ETAT=|005|", 0), 0u) << replies[3];
  EXPECT_EQ(Lines(replies[3]).size(), 1u);
  EXPECT_EQ(replies[4], "ACTIF=|006");  // no groups: nothing shown
  EXPECT_EQ(replies[5], "RESS=|998|Ressource Non Utilisee...||||Ressource Non Utilisee...|||");
  EXPECT_EQ(replies[6], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[7].rfind("ETAT=|007|", 0), 0u) << replies[7];
  EXPECT_EQ(replies[8], "STATUT|000|Ok");
  EXPECT_EQ(replies[9], "STATUT|132|Err.Acces");
}

TEST_F(VidUZSystem, WritesNeedWriterAndCommandRights) {
  const auto replies = Session(
      port_, {"ACCES|oper:" + std::string(kOperPassword), "ETAT!|7|1", "ACTIF?|7", "ETAT!|6|1",
              "ETAT!|9|1", "VAR?|" + titles_["Valve"], "VAR!|" + titles_["Valve"] + "|V2",
              "VAR?|" + titles_["Hidden"], "VAR?|" + secrets_.at(0),
              "VAR!|" + secrets_.at(1) + "|x", "VAR!|" + titles_["Valve"] + "|Valve"});
  ASSERT_EQ(secrets_.size(), 2u);
  ASSERT_EQ(replies.size(), 11u);
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[3], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[4], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[5], "VAR=|" + titles_["Valve"] + "|Valve");
  EXPECT_EQ(replies[6], "VAR=|" + titles_["Valve"] + "|V2");
  EXPECT_EQ(replies[7], "STATUT|132|Err.Acces");
  // Secrets are never read or written, whatever the path.
  EXPECT_EQ(replies[8], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[9], "STATUT|132|Err.Acces");
}

TEST_F(VidUZSystem, ResourcePropertiesByName) {
  // The title property's name, as the tree names it.
  const std::string path = titles_["Valve"];
  const std::string title = path.substr(path.rfind('.') + 1);
  const auto replies =
      Session(port_, {"ACCES|oper:" + std::string(kOperPassword), "eRESS?|5|" + title + "|Nope",
                      "eRESS?|6|" + title, "eRESS!?|7|" + title + "=Gate", "eRESS!|7|Nope=1",
                      "eRESSL?|5|3", "eRESS!|7|" + title + "=Valve"});
  ASSERT_EQ(replies.size(), 7u);
  EXPECT_EQ(replies[1], "eRESS=|5|" + title + "=Pump|Nope?");
  EXPECT_EQ(replies[2], "STATUT|133|Err.Parameter");  // no groups: not served
  EXPECT_EQ(replies[3], "eRESS=|7|" + title + "=Gate");
  EXPECT_EQ(replies[4], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[5].rfind("eRESSL=|5|", 0), 0u) << replies[5];
  EXPECT_EQ(replies[5].find("|6|"), std::string::npos) << replies[5];
  EXPECT_EQ(replies[6], "STATUT|000|Ok");
}

TEST_F(VidUZSystem, BarePasswordOnlyForTheConnectionsNamedUser) {
  // No user named on VZ: a bare password is refused, even the SYSTEM one.
  auto replies = Session(port_, {"ACCES|" + std::string(kOperPassword), "ACCES|."});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[1], "STATUT|132|Err.Acces");
  // VZB names "oper".
  replies = Session(port_bare_, {"ACCES|" + std::string(kOperPassword), "RESS?|5|1"});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], "STATUT|000|Ok");
  EXPECT_EQ(replies[1].rfind("RESS=|005|", 0), 0u) << replies[1];
}

TEST_F(VidUZSystem, FailedLogInsEndTheSocket) {
  const auto replies =
      Session(port_, {"ACCES|oper:wrong1", "ACCES|oper:wrong2", "ACCES|oper:wrong3", "IDENT?"});
  ASSERT_EQ(replies.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(replies[i], "STATUT|132|Err.Acces");
  EXPECT_NE(replies[3].find("peer closed"), std::string::npos) << replies[3];
}

TEST_F(VidUZSystem, AdministratorCommandsRefuseAWriter) {
  const auto replies = Session(
      port_, {"ACCES|oper:" + std::string(kOperPassword), "GROUPE!|1=Boilers", "KEYLOCK!|TRUE",
              "MODEM!|A|0612", "FSAVE!|START|x.txt", "BDG?|#0|1", "GROUPE?|#ALL#"});
  ASSERT_EQ(replies.size(), 7u);
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(replies[i], "STATUT|132|Err.Acces") << i;
  EXPECT_EQ(replies[6].rfind("GROUPE=|#ALL#|", 0), 0u) << replies[6];
}

TEST_F(VidUZSystem, JournalReadAndWalked) {
  const auto replies = Session(
      port_, {"J?|#0||2", "ACCES|oper:" + std::string(kOperPassword), "J?|#0||2", "J?|#0||0",
              "JRNL?|<", "JRNL?|+", "JRNL?|-", "JRNL?|>", "JRNL?|+", "JRNL?|=", "J?|#999999||1"});
  ASSERT_EQ(replies.size(), 11u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  // Two events, each "#" id, compact time, "0000", site, number, caption,
  // type, text, class and state, and an empty field.
  const std::string two = replies[2];
  EXPECT_EQ(two.rfind("J=|#", 0), 0u) << two;
  EXPECT_NE(two.find("|0000|"), std::string::npos) << two;
  EXPECT_NE(two.find("Pump event 1|"), std::string::npos) << two;
  EXPECT_NE(two.find("Pump event 2|"), std::string::npos) << two;
  EXPECT_NE(two.find("|005|Pump|"), std::string::npos) << two;
  EXPECT_NE(two.find("|ZA|E"), std::string::npos) << two;
  EXPECT_EQ(replies[3].find("event 2"), std::string::npos) << "count 0 sends one: " << replies[3];
  EXPECT_EQ(replies[4].rfind("JRNL=|<|", 0), 0u) << replies[4];
  EXPECT_NE(replies[4].find("|x|Evenement|"), std::string::npos) << replies[4];
  EXPECT_EQ(replies[5].rfind("JRNL=|+|", 0), 0u) << replies[5];
  EXPECT_NE(replies[5], replies[4]);
  EXPECT_EQ(replies[6].rfind("JRNL=|-|", 0), 0u) << replies[6];
  EXPECT_EQ(replies[7].rfind("JRNL=|>|", 0), 0u) << replies[7];
  // Past the newest event: "+" finds nothing, and "=" keeps answering End.
  EXPECT_EQ(replies[8], "STATUT|001|End");
  EXPECT_EQ(replies[9], "STATUT|001|End");
  EXPECT_EQ(replies[10], "STATUT|146|Token Incorrect");
}

// EVEN? gives the next event to send to the user, EVEN! acknowledges it:
// the acknowledgement outlives the session, and the walk ends with the
// events of the resources the user may not see never sent.
TEST_F(VidUZSystem, EventsAreSentOneByOneAndAcknowledged) {
  const std::string inst = "ACCES|inst:" + std::string(kInstPassword);
  auto replies = Session(port_, {"EVEN?", inst, "EVEN?", "EVEN?", "EVEN!", "EVEN?"});
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  // Id (four digits), date and time, object number, state letter, caption.
  const auto fields = viduz_test::BarFields;
  const auto first = fields(replies[2]);
  ASSERT_EQ(first.size(), 6u) << replies[2];
  EXPECT_EQ(first[0], "EVEN=");
  EXPECT_EQ(first[1].size(), 4u) << replies[2];
  EXPECT_EQ(first[2].size(), 17u) << replies[2];  // dd/mm/yy hh:mm:ss
  EXPECT_EQ(replies[3], replies[2]) << "not acknowledged: the same again";
  EXPECT_EQ(replies[4], "STATUT|000|Ok");
  EXPECT_NE(replies[5], replies[2]);
  const std::string next = replies[5];

  // A new session starts after the acknowledged event; the rest are walked
  // to the end.
  std::vector<std::string> requests = {inst, "EVEN?"};
  for (int i = 0; i < 40; ++i) {
    requests.push_back("EVEN!");
    requests.push_back("EVEN?");
  }
  replies = Session(port_, requests);
  ASSERT_EQ(replies.size(), requests.size());
  EXPECT_EQ(replies[1], next);
  std::set<std::string> captions = {first[5]};
  for (const std::string& r : replies) {
    if (r.rfind("EVEN=|", 0) == 0) captions.insert(fields(r)[5]);
  }
  EXPECT_EQ(replies.back(), "STATUT|001|End") << "more events than expected";
  for (const char* seen : {"Pump", "Valve", "Heating year"})
    EXPECT_EQ(captions.count(seen), 1u) << seen;
  EXPECT_EQ(captions.count("Hidden"), 0u);
}

// A yearly planning's months by eRESS: a day type per day, one hexadecimal
// digit each; a value with "F" is refused whole; what was written stays.
TEST_F(VidUZSystem, PlanningMonthsReadAndWritten) {
  const std::string oper = "ACCES|oper:" + std::string(kOperPassword);
  auto replies = Session(port_, {"eRESS?|8|0224", oper, "eRESS!|8|0224=0123", "eRESS?|8|0224|1324",
                                 "eRESS!|8|0224=012F", "eRESS!?|8|0324=e1", "eRESS?|7|0224"});
  ASSERT_EQ(replies.size(), 7u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces") << "no user";
  EXPECT_EQ(replies[2], "STATUT|000|Ok");
  // February 2024 has 29 days, March 31 (the days not written keep the
  // planning's own types).
  const std::string february = replies[3].substr(0, replies[3].find('|', 10));
  EXPECT_EQ(february.rfind("eRESS=|8|0224=0123", 0), 0u) << replies[3];
  EXPECT_EQ(february.size(), std::string("eRESS=|8|0224=").size() + 29) << replies[3];
  EXPECT_EQ(replies[3], february + "|1324?");
  EXPECT_EQ(replies[4], "STATUT|133|Err.Parameter");
  const std::string march = replies[5];
  EXPECT_EQ(march.rfind("eRESS=|8|0324=E1", 0), 0u) << march;
  EXPECT_EQ(march.size(), std::string("eRESS=|8|0324=").size() + 31) << march;
  EXPECT_EQ(replies[6], "eRESS=|7|0224?") << "no planning: no months";
  // Another session reads what the first wrote; the refused value left it.
  replies = Session(port_, {oper, "eRESS?|8|0224|0324"});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], february + march.substr(std::string("eRESS=|8").size()));
}

// A file both ways: FSAVE! in chunks with its CRC-32 at the end, then
// FLOAD? reads it back.
TEST_F(VidUZSystem, FileTransferBothWays) {
  const std::string content = "Hello VidUZ file\r\nsecond line";
  TBuffer b;
  b.SetStr(content);
  b.AppendCrc32();
  b.HexEncode();
  const std::string hex(b.View());
  const std::string inst = "ACCES|inst:" + std::string(kInstPassword);
  auto replies =
      Session(port_, {inst, "FSAVE!|START|viduz_test.txt", "FSAVE!|RUN|0|" + hex.substr(0, 20),
                      "FSAVE!|RUN|10|" + hex.substr(20), "FSAVE!|END"});
  ASSERT_EQ(replies.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(replies[i], "STATUT|000|Ok") << i;
  // The store may still be writing: it answers 002 Busy until it is done.
  for (int attempt = 0; attempt < 50; ++attempt) {
    replies = Session(port_, {inst, "FLOAD?|START|viduz_test.txt", "FLOAD?|RUN|0|200",
                              "FLOAD?|RUN|" + std::to_string(content.size() + 4) + "|200"});
    ASSERT_EQ(replies.size(), 4u);
    if (replies[1] != "STATUT|002|Busy") break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(replies[1], "FLOAD=|START|viduz_test.txt|" + std::to_string(content.size()));
  EXPECT_EQ(replies[2], "FLOAD=|RUN|0|" + hex);
  EXPECT_EQ(replies[3], "STATUT|001|End");
}

TEST_F(VidUZSystem, FileTransferRefusals) {
  const std::string inst = "ACCES|inst:" + std::string(kInstPassword);
  auto replies = Session(
      port_, {inst, "FSAVE!|START|../escape.txt", "FSAVE!|START|a/b.txt",
              "FLOAD?|START|../param/Config.ini", "FSAVE!|START|ok.txt", "FSAVE!|RUN|5|00",
              "FSAVE!|RUN|0|00", "FSAVE!|START|big.bin", "FSAVE!|RUN|0|0011", "FSAVE!|END"});
  ASSERT_EQ(replies.size(), 10u);
  EXPECT_EQ(replies[1], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[2], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[3], "STATUT|001|End");
  EXPECT_EQ(replies[4], "STATUT|000|Ok");
  // A wrong offset abandons the transfer: the next RUN has nothing to add to.
  EXPECT_EQ(replies[5], "STATUT|130|Err.Checksum");
  EXPECT_EQ(replies[6], "STATUT|128|Err.Protocol");
  // A file whose CRC-32 does not check is not written.
  EXPECT_EQ(replies[9], "STATUT|130|Err.Checksum");
}

// FSAVE! takes a file of at most 52,428,800 bytes (and its CRC-32): the
// chunk that would pass that is refused with 130 and the transfer abandoned.
TEST_F(VidUZSystem, FileTransferStopsAtTheCap) {
  const std::string script =
      std::string("import sys; sys.path.insert(0, '" PEERS_DIR
                  "'); import viduz_client as v;"
                  "l = v.Link(tcp='127.0.0.1:") +
      std::to_string(port_) +
      "'); c = v.Client(l);"
      "print('|'.join(c.request('ACCES', 'inst:" +
      std::string(kInstPassword) +
      "')));"
      "print('|'.join(c.request('FSAVE!', 'START', 'big.bin')));"
      "cap = 52428800; chunk = 30000; hexed = ('5A' * chunk).encode(); at = 0; bad = []\n"
      "while at + chunk <= cap:\n"
      "    r = c.request(b'FSAVE!', b'RUN', str(at).encode(), hexed, timeout=30)\n"
      "    if r != ['STATUT', '000', 'Ok']: bad.append((at, r)); break\n"
      "    at += chunk\n"
      "rest = cap - at\n"
      "if rest: print('|'.join(c.request(b'FSAVE!', b'RUN', str(at).encode(), b'5A' * rest)))\n"
      "else: print('STATUT|000|Ok')\n"
      "print(bad)\n"
      "print('|'.join(c.request(b'FSAVE!', b'RUN', str(cap).encode(), b'00000000')))\n"
      "print('|'.join(c.request(b'FSAVE!', b'RUN', str(cap + 4).encode(), b'00')))\n"
      "print('|'.join(c.request(b'FSAVE!', b'RUN', str(cap + 4).encode(), b'00')))\n";
  std::ofstream(dir_->Dir() + "/cap_client.py") << script;
  const auto replies = Lines(Shell("timeout 300 python3 " + dir_->Dir() + "/cap_client.py 2>&1"));
  ASSERT_EQ(replies.size(), 7u);
  EXPECT_EQ(replies[0], "STATUT|000|Ok");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[2], "STATUT|000|Ok");  // exactly the cap
  EXPECT_EQ(replies[3], "[]");
  EXPECT_EQ(replies[4], "STATUT|000|Ok");            // and its CRC-32
  EXPECT_EQ(replies[5], "STATUT|130|Err.Checksum");  // one byte more
  EXPECT_EQ(replies[6], "STATUT|128|Err.Protocol");  // abandoned
}

TEST_F(VidUZSystem, PlusNumbersEveryReply) {
  const auto replies = Session(port_plus_, {"IDENT?", "IDENT?"}, "--numbered");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].rfind("IDENT=|", 0), 0u) << replies[0];
  EXPECT_EQ(replies[1].rfind("IDENT=|", 0), 0u) << replies[1];
}

TEST_F(VidUZSystem, TwoLinesInOneSegmentAreBothAnswered) {
  const std::string script =
      std::string("import sys; sys.path.insert(0, '" PEERS_DIR
                  "'); import viduz_client as v;"
                  "l = v.Link(tcp='127.0.0.1:") +
      std::to_string(port_) +
      "'); c = v.Client(l);"
      "c.send_raw(v.frame(b'IDENT?') + v.frame(b'DATE?'));"
      "print('|'.join(c.read_line() or ['<none>'])); print('|'.join(c.read_line() or ['<none>']))";
  const auto replies = Lines(Shell("timeout 60 python3 -c \"" + script + "\" 2>&1"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].rfind("IDENT=|", 0), 0u) << replies[0];
  EXPECT_EQ(replies[1].rfind("DATE=|", 0), 0u) << replies[1];
}

TEST_F(VidUZSystem, AWrongCheckCharacterIsDroppedSilently) {
  const std::string script =
      std::string("import sys; sys.path.insert(0, '" PEERS_DIR
                  "'); import viduz_client as v;"
                  "l = v.Link(tcp='127.0.0.1:") +
      std::to_string(port_) +
      "'); c = v.Client(l); bad = bytearray(v.frame(b'IDENT?')); bad[-2] ^= 1;"
      "c.send_raw(bytes(bad)); print(c.read_line(timeout=3));"
      "c.send_raw(b'\\r\\n\\r'); print('|'.join(c.request('DATE?') or ['<none>']))";
  const auto replies = Lines(Shell("timeout 60 python3 -c \"" + script + "\" 2>&1"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], "None");
  EXPECT_EQ(replies[1].rfind("DATE=|", 0), 0u) << replies[1];
}

// The same server on a serial line with even parity: every byte the
// station sends has an even number of one bits, and the client's parity
// bits are cleared before anything is read.
TEST_F(VidUZSystem, SerialLineWithEvenParity) {
  if (pty_ == nullptr) GTEST_SKIP() << "socat is not installed";
  const std::string script =
      std::string("import sys; sys.path.insert(0, '" PEERS_DIR
                  "'); import viduz_client as v;"
                  "l = v.Link(tty='") +
      pty_->B() +
      "'); c = v.Client(l, parity=True);"
      "r = None\n"
      "for i in range(40):\n"
      "    r = c.request('IDENT?', timeout=1)\n"
      "    if r: break\n"
      "print('|'.join(r or ['<none>']));"
      "print('|'.join(c.request('ACCES', 'oper:" +
      std::string(kOperPassword) +
      "') or ['<none>']));"
      "print('|'.join(c.request('RESS?', '5', '1') or ['<none>']));"
      "raw = b''.join(c.received);"
      "print('even' if all(bin(b).count('1') % 2 == 0 for b in raw) else 'odd')";
  std::ofstream(dir_->Dir() + "/serial_client.py") << script;
  const auto replies =
      Lines(Shell("timeout 120 python3 " + dir_->Dir() + "/serial_client.py 2>&1"));
  ASSERT_EQ(replies.size(), 4u) << Shell("cat " + dir_->Dir() + "/serial_client.py");
  EXPECT_EQ(replies[0], "IDENT=|VIDUZ-STATION  |10.2.3|2C");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[2].rfind("RESS=|005|", 0), 0u) << replies[2];
  EXPECT_EQ(replies[3], "even");
}

}  // namespace
}  // namespace station_system
