// The station's VDC server against the remote unit of tests/peers: the unit
// identifies itself with its birth text, publishes a point and its value,
// reuses the session key of the reply, and the refusals (records before any
// identification, a PF nobody asked for, a GF for a file not offered, a body
// whose DATA length runs past its end) get what the exchange promises.
//
// The station starts with "VDCServer" switched on.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "services/vep/vep_unit_nodes.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/root.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class VepSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("VEP-STATION"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNod* server = root.FindByPath(":brix.VDCServer");
      if (server == nullptr) {
        ADD_FAILURE() << "no VDCServer node";
        return false;
      }
      server->SetBoolean(true);
      return true;
    });
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!ready_ && station_->Running() && std::chrono::steady_clock::now() < end) {
      ready_ = ListeningPorts(station_->Pid()).count(dir_->HttpPort()) == 1;
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // One request of the unit; one line per reply record.
  static std::vector<std::string> Unit(uint32_t vid, const std::vector<std::string>& records,
                                       const std::string& options = "") {
    std::string command = "timeout 60 python3 " PEERS_DIR "/vep_unit.py --port " +
                          std::to_string(dir_->HttpPort()) + " --vid " + std::to_string(vid) +
                          " " + options;
    for (const std::string& r : records) command += " '" + r + "'";
    return Lines(Shell(command + " 2>&1"));
  }

  std::string KeyFile() const { return dir_->Dir() + "/vep_key_" + std::to_string(key_files_++); }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline int key_files_ = 0;
};

TEST_F(VepSystem, AUnitPublishesAPointAndItsValue) {
  const std::string key = KeyFile();
  const auto lines = Unit(101, {"PTPAR||Temp~2~S1|Outside\\r\\r\\r\\r0\\r0\\t\\t\\t-30~50~1~C\\t\\r",
                                "PTVAL||Temp~S1~|0\\t12,34\\t\\r",
                                "PTVAL||Temp~S0~|0\\t99\\t", "PTVAL||Nope~S1~|0\\t1\\t"},
                          "--key-file " + key);
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].substr(0, 6), "VID 1 ");
  EXPECT_EQ(lines[1].substr(0, 8), "PTPAR 1 ");
  EXPECT_EQ(lines[2].substr(0, 8), "PTVAL 1 ");
  EXPECT_EQ(lines[3].substr(0, 9), "PTVAL 10 ");  // a stale description stamp
  EXPECT_EQ(lines[4].substr(0, 9), "PTVAL 10 ");  // an unknown point
  // Within 120 s the reply's key stands for the birth text.
  const auto again = Unit(101, {"PTVAL||Temp~S1~|0\\t13\\t"}, "--key-file " + key);
  ASSERT_EQ(again.size(), 2u) << ::testing::PrintToString(again);
  EXPECT_EQ(again[0].substr(0, 6), "VID 1 ");
  EXPECT_EQ(again[1].substr(0, 8), "PTVAL 1 ");
}

TEST_F(VepSystem, RequestsWithoutIdentificationGetNoReply) {
  EXPECT_EQ(Unit(102, {"PTVAL||Temp~S1~|0\\t1\\t"}, "--no-vid"),
            std::vector<std::string>{"<no reply>"});
  // A key the server never made, without a birth text.
  const std::string key = KeyFile();
  Shell("echo BOGUSKEY1234 > " + key);
  EXPECT_EQ(Unit(102, {}, "--key-file " + key), std::vector<std::string>{"<no reply>"});
}

TEST_F(VepSystem, TransfersNobodyAskedForAreRefused) {
  const auto lines = Unit(103, {"PF|1|PARAM~1000~0|" + std::string(400, 'x'),
                                "GF|3|Config.ini~0~4000|"});
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1].substr(0, 5), "PF 15");
  EXPECT_EQ(lines[2], "GF 4  ");  // no ARG, no data: nothing of the file
}

TEST_F(VepSystem, ABodyWhoseDataLengthLiesEndsTheReading) {
  const auto lines = Unit(104, {"EVENT|||", "PTVAL||Temp~S1~|0\\t1\\t"}, "--lie");
  // The VID and the EVENT before the lying record are answered.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].substr(0, 6), "VID 1 ");
  EXPECT_EQ(lines[1].substr(0, 8), "EVENT 2 ");
}

// A station whose server was never switched on answers nobody, not even a
// unit with valid birth parameters.
TEST(VepSystemOff, NothingIsAnsweredWhileTheServerIsOff) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("VEP-OFF"));
  TStationProcess station(dir);
  const auto end = std::chrono::steady_clock::now() + 120s;
  bool ready = false;
  while (!ready && station.Running() && std::chrono::steady_clock::now() < end) {
    ready = ListeningPorts(station.Pid()).count(dir.HttpPort()) == 1;
    if (!ready) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(ready) << Describe(station);
  const std::string command = "timeout 60 python3 " PEERS_DIR "/vep_unit.py --port " +
                              std::to_string(dir.HttpPort()) + " --vid 105 'PTVAL||T~S~|0\\t1\\t'";
  EXPECT_EQ(Lines(Shell(command + " 2>&1")), std::vector<std::string>{"<no reply>"});
  station.Kill();
}

// An operator offers a station file on a unit's page; at its next call the
// unit is told to fetch it and fetches it in chunks. The unit resource and
// its folder come from the structure file.
class VepOperatorSystem : public TSharedStationHttpTest<VepOperatorSystem> {
 public:
  static constexpr std::string_view kIdentity = "VEP-OPERATOR";
  static constexpr uint32_t kVid = 201;
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* server = root.FindByPath(":brix.VDCServer");
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (server == nullptr || ress == nullptr || Hard() == nullptr) return false;
      server->SetBoolean(true);
      auto* folder = NodCast<TNodRessVEPFolder>(
          ress->GetOrCreateChild(TNodRessVEPFolder::StaticClass(), nullptr, "VEP"));
      if (folder == nullptr) return false;
      auto* unit = NodCast<TNodRessVEPUTL>(
          folder->AddChild(TNodRessVEPUTL::StaticClass(), "Boiler", true));
      if (unit == nullptr || !unit->SetVID(kVid)) return false;
      TBuffer file;
      file.AppendStr(Offered());
      return Hard()->FileWrite("Offer.txt", &file);
    });
  }
  static std::string Offered() {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(1000 + i) + ".";
    return text;  // 1,000 bytes
  }

 protected:
  static std::vector<std::string> Call(const std::vector<std::string>& records) {
    std::string command = "timeout 60 python3 " PEERS_DIR "/vep_unit.py --port " +
                          std::to_string(dir_->HttpPort()) + " --vid " + std::to_string(kVid);
    for (const std::string& r : records) command += " '" + r + "'";
    return Lines(Shell(command + " 2>&1"));
  }
};

TEST_F(VepOperatorSystem, AFileOfferedByTheOperatorIsFetchedByTheUnit) {
  // The unit calls; nothing is offered yet.
  auto lines = Call({});
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].substr(0, 8), "VID 1 | ") << lines[0];

  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string path = prefix + "/brix/RESS/VEP/Boiler-13";
  const std::string page = Curl(Url(path));
  const std::string field = Match(page, "name=\"([^\"]*\\.GFileName)\"");
  ASSERT_FALSE(field.empty()) << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());
  // Without the token nothing is offered.
  Curl("-d '" + field + "=Offer.txt&BP_37=' " + Url(path));
  lines = Call({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "VID 1 | ") << lines[0];
  // The installer's tokened post offers it.
  Curl("-d 'VTOK=" + token + "&" + field + "=Offer.txt&BP_37=' " + Url(path));
  lines = Call({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "VID 1 |GF|Offer.txt| ") << lines[0];

  // The unit fetches it in chunks of 400; past the end it gets 4.
  lines = Call({"GF|3|Offer.txt~0~400|", "GF|3|Offer.txt~400~400|", "GF|3|Offer.txt~800~400|",
                "GF|1|Offer.txt~1000~400|"});
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  std::string fetched;
  for (size_t i = 1; i <= 3; ++i) {
    const std::string head = "GF 1 Offer.txt|1000|" + std::to_string((i - 1) * 400) + "| ";
    ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
    fetched += lines[i].substr(head.size());
  }
  EXPECT_EQ(fetched, Offered());
  EXPECT_EQ(lines[4].substr(0, 5), "GF 4 ");
  // The page says the file was sent.
  EXPECT_NE(Curl(Url(path)).find("Offer.txt"), std::string::npos);
}

}  // namespace
}  // namespace station_system
