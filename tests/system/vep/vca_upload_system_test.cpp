// A station's record table uploaded through its VEP customer to the fake
// data centre of tests/peers (vca_data_centre.py) over HTTP on loopback: the
// table gets its identity, then uploads its records every exchange; the
// centre cuts the connection half-way through its answer to one upload, and
// the next attempt sends again from the first record not acknowledged,
// after which the uploads go on from where they stopped. A session's
// follow-up requests share the connection the centre keeps alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "links/core/net_ip.h"
#include "links/http/http_client.h"
#include "resources/ress_folder.h"
#include "services/codes/id_code.h"
#include "services/records/flow_resource.h"
#include "services/records/record_table.h"
#include "services/records/field_table.h"
#include "services/vep/vep_customer_node.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/root.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSerial = 7011;
constexpr int32_t kIdentity = 77;
constexpr int kCutUpload = 2;

// One "upload" line of the centre's log.
struct TUpload {
  int Number = 0;
  bool Cut = false;
  int Lines = 0;
  std::string First, Last;
};

std::vector<TUpload> Uploads(const std::string& log) {
  std::vector<TUpload> out;
  std::istringstream in(log);
  std::string word;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> word) || word != "upload") continue;
    TUpload u;
    std::string state;
    fields >> u.Number >> state >> u.Lines >> u.First >> u.Last;
    u.Cut = state == "cut";
    out.push_back(u);
  }
  return out;
}

// The most requests one connection carried ("request C N" lines).
int MostRequestsOnOneConnection(const std::string& log) {
  std::istringstream in(log);
  std::string line, word;
  int most = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int connection = 0, number = 0;
    if (fields >> word && word == "request" && fields >> connection >> number)
      most = std::max(most, number);
  }
  return most;
}

class VcaUploadSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is missing";
    dir_ = std::make_unique<TStationDir>();
    dir_->AddConfigLine("COM.HardSerial=" + std::to_string(kSerial));
    ASSERT_TRUE(dir_->WriteConfig("VCA-UPLOAD"));
    port_ = FreePort();
    log_ = dir_->Dir() + "/centre.log";
    ASSERT_TRUE(EditSavedTree(*dir_, [this](TNodRoot& root) {
      TNodConnexionTCP* cnx =
          AddLanConnexion(root, "VDC", kProtocolHTTPCustomer, kCnxModeCustomer, 0, port_);
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (cnx == nullptr || ress == nullptr) return false;
      cnx->SetAutoStart(false);  // the customer opens it for each request
      auto* customer = NodCast<TNodVEPCustomerRess>(ress->ChildByName("RVEPCust"));
      if (customer == nullptr) return false;
      customer->SetConnexion(cnx);
      TVODRecord rec;
      MakeValueSmall(rec, 4);  // an exchange every 10 s
      customer->SetProperty(kVepCustPropTopPeriod, rec);
      customer->SetBoolean(true);
      auto* flow = NodCast<TNodRessVCA>(
          ress->GetOrCreateChild(TNodRessVCA::StaticClass(), nullptr, "FLOW"));
      if (flow == nullptr || flow->Table() == nullptr) return false;
      MakeValueString(rec, "Chaudiere");
      flow->SetProperty(kRessPropTitle, rec);
      TNodVCA* table = flow->Table();
      TVCAFieldTable fields;
      VCAFieldTableDefault(fields);
      fields.Count++;
      fields.Field(fields.Count).Name = "Temp";
      fields.Field(fields.Count).Kind = kVCAKindDouble;
      fields.Field(fields.Count).Caption = "Temperature";
      table->ApplyEditedTable(fields);
      MakeValueSmall(rec, 2);  // a record every 2 s
      table->SetProperty(kVCAPropTopPeriod, rec);
      MakeValueBoolean(rec, true);
      table->SetProperty(kVCAPropSend, rec);
      root.AssignMissingIDs();
      return true;
    }));
    centre_ = std::make_unique<TBackground>(
        "python3 " PEERS_DIR "/vca_data_centre.py --port " + std::to_string(port_) +
            " --identity " + IntToVciCode(kIdentity) + " --log " + log_ +
            " --cut " + std::to_string(kCutUpload),
        dir_->Dir() + "/centre.out");
    ASSERT_TRUE(WaitForText(dir_->Dir() + "/centre.out", "listening", 20s));
    station_ = std::make_unique<TStationProcess>(*dir_);
    ASSERT_TRUE(station_->WaitReady()) << Describe(*station_);
  }
  void TearDown() override {
    if (station_ != nullptr) station_->Kill();
    station_.reset();
    centre_.reset();
    dir_.reset();
  }

  // The uploads once the one after the cut one and the next are in.
  std::vector<TUpload> WaitForUploads(int count, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<TUpload> got;
    while (std::chrono::steady_clock::now() < end) {
      got = Uploads(ReadLog(log_));
      if (int(got.size()) >= count) break;
      std::this_thread::sleep_for(500ms);
    }
    return got;
  }

  std::unique_ptr<TStationDir> dir_;
  std::unique_ptr<TBackground> centre_;
  std::unique_ptr<TStationProcess> station_;
  uint16_t port_ = 0;
  std::string log_;
};

TEST_F(VcaUploadSystem, AnUploadCutHalfWayIsSentAgainFromTheFirstRecordNotAcknowledged) {
  const auto uploads = WaitForUploads(kCutUpload + 2, 180s);
  const std::string log = ReadLog(log_);
  ASSERT_GE(uploads.size(), size_t(kCutUpload + 2))
      << log << ConsoleNode(*dir_, ":brix.RESS.RVEPCust.DCError");
  // The table asked for its identity once, by its owner's caption.
  EXPECT_NE(log.find("new Chaudiere|"), std::string::npos) << log;
  const TUpload& before = uploads[kCutUpload - 2];
  const TUpload& cut = uploads[kCutUpload - 1];
  const TUpload& again = uploads[kCutUpload];
  const TUpload& next = uploads[kCutUpload + 1];
  ASSERT_TRUE(cut.Cut) << log;
  ASSERT_GT(cut.Lines, 0) << log;
  // What the centre acknowledged does not come again; what it never
  // answered does, from its first record, with what was recorded since.
  if (before.Lines > 0) EXPECT_LT(before.Last, cut.First) << log;
  EXPECT_EQ(again.First, cut.First) << log;
  EXPECT_GE(again.Lines, cut.Lines) << log;
  // Then the uploads go on after the last record acknowledged.
  if (next.Lines > 0) EXPECT_LT(again.Last, next.First) << log;
  // A session's follow-up request went on the connection the centre kept.
  EXPECT_GE(MostRequestsOnOneConnection(log), 2) << log;
}

}  // namespace
}  // namespace station_system
