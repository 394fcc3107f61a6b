// A record table uploaded through the station's VEP customer to the
// server's front end and sessions, in one process: the table asks for an
// identity, sends its layout and its records, and on the centre's
// acknowledgement sends only what is newer next time; a centre that no
// longer knows the table makes it start again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "services/codes/id_code.h"
#include "services/records/records_test_fixture.h"
#include "services/vep/vep_customer.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_test_support.h"
#include "services/vep/vep_unit.h"

namespace {

constexpr uint32_t kSerial = 4343;
constexpr uint8_t kVCANew = 10, kVCAData = 12;
constexpr int32_t kTableId = 77;

// The data centre: it identifies the station, gives a new table its
// identity and keeps each upload; it answers an upload with the next of
// the statuses a test queued, 1 when none is left.
class RecordCentre : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession&, const VepRecord& request) override {
    return unit.Identify(request, UTCNow());
  }
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    if (request.Cmd == kVCANew) {
      asked.push_back(request.Arg);
      reply.Arg = IntToVciCode(kTableId) + "|";
      return 1;
    }
    if (request.Cmd != kVCAData) return unit.HandleRecord(request, reply, nullptr);
    uploads.push_back(request.Data != nullptr ? std::string(request.Data->View()) : std::string());
    reply.Arg = request.Arg;  // identity | schema key |
    if (answers.empty()) return 1;
    const uint8_t status = answers.front();
    answers.erase(answers.begin());
    return status;
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    return unit.EndExchange(reply);
  }
  TVepUnit unit{kSerial};
  std::vector<uint8_t> answers;
  std::vector<std::string> asked;    // the VCANew arguments
  std::vector<std::string> uploads;  // the VCAData bodies
};

// The records' lines of an upload ("[VCAD]" block, one line per record).
int RecordLines(const std::string& upload) {
  const size_t at = upload.find("[VCAD]");
  if (at == std::string::npos) return 0;
  int lines = 0;
  for (size_t i = upload.find('\r', at) + 1; i < upload.size(); ++i) lines += upload[i] == '\r';
  return lines;
}

class RecordTableThroughTheCustomer : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    customer.Install();
    customer.HardwareHeader.assign(52, 0);
    for (int i = 0; i < 4; ++i)
      customer.HardwareHeader[size_t(24 + i)] = uint8_t(kSerial >> (8 * i));
    flow = NewFlow();
    ASSERT_NE(flow, nullptr);
    table = flow->Table();
    ASSERT_NE(table, nullptr);
    SetFields(*table, {{"Temp", kVCAKindDouble, "Temperature"}});
    Set(table, kVCAPropSend, 1);
  }
  void TearDown() override {
    Set(table, kVCAPropSend, 0);
    RecordsFixture::TearDown();
  }

  void Record(double value) {
    Seconds(1);
    SetPinDouble(flow, "_Temp", value);
    ASSERT_TRUE(table->StoreRecord(kVCARecPeriodic, 0));
  }

  int Session() { return vep_test::CustomerSession(customer, sessions, centre); }

  TVepCustomer customer;
  TVACSessionTable sessions;
  RecordCentre centre;
  TNodRessVCA* flow = nullptr;
  TNodVCA* table = nullptr;
};

TEST_F(RecordTableThroughTheCustomer, LayoutAndRecordsGoOnceAndOnlyNewerRecordsFollow) {
  EXPECT_TRUE(table->ChannelRegistered());
  for (double v : {19.5, 20.0, 20.5}) Record(v);
  Session();
  ASSERT_EQ(centre.asked.size(), 1u) << "the table asked for its identity";
  EXPECT_EQ(centre.asked[0], "Chaudiere|");
  EXPECT_EQ(table->Identity(), kTableId);
  ASSERT_EQ(centre.uploads.size(), 1u);
  const std::string& first = centre.uploads[0];
  EXPECT_NE(first.find("[VCAH]"), std::string::npos);
  EXPECT_NE(first.find(std::to_string(kSerial)), std::string::npos) << "the station's number";
  EXPECT_NE(first.find("Temp"), std::string::npos) << "the layout";
  EXPECT_EQ(RecordLines(first), 3) << first;
  EXPECT_EQ(table->AckTime(), table->LastRecordTime());
  EXPECT_FALSE(table->SchemaSent().empty());
  EXPECT_EQ(table->SchemaAcknowledged(), table->SchemaSent());

  // Nothing new: no upload.
  Session();
  EXPECT_EQ(centre.uploads.size(), 1u);

  // One more record: only it goes, under the acknowledged layout.
  Record(21.0);
  Session();
  ASSERT_EQ(centre.uploads.size(), 2u);
  EXPECT_EQ(RecordLines(centre.uploads[1]), 1);
  EXPECT_NE(centre.uploads[1].find("21"), std::string::npos) << centre.uploads[1];
  EXPECT_EQ(table->AckTime(), table->LastRecordTime());
}

TEST_F(RecordTableThroughTheCustomer, ARefusedUploadIsSentAgainAndAForgottenTableStartsAgain) {
  Record(1);
  Record(2);
  centre.answers = {2};  // refused
  Session();
  ASSERT_GE(centre.uploads.size(), 1u);
  EXPECT_EQ(table->AckTime(), 0) << "nothing acknowledged";
  EXPECT_EQ(table->Error(), 2);
  const size_t before = centre.uploads.size();
  Session();
  ASSERT_GT(centre.uploads.size(), before);
  EXPECT_EQ(RecordLines(centre.uploads.back()), 2) << "both records again";
  EXPECT_EQ(table->AckTime(), table->LastRecordTime());

  // The centre no longer knows the table: identity, layout and (as it
  // sends) records go; it asks for an identity again at once and sends
  // what it records from then on.
  Record(3);
  centre.answers = {11};
  Session();
  EXPECT_EQ(centre.asked.size(), 2u);
  EXPECT_EQ(table->Identity(), kTableId);
  EXPECT_EQ(table->RecordsInMemory(), 0u);
  Record(4);
  Session();
  EXPECT_EQ(RecordLines(centre.uploads.back()), 1);
  EXPECT_NE(centre.uploads.back().find("[VCAH]\tVCI"), std::string::npos);
  EXPECT_EQ(table->AckTime(), table->LastRecordTime());
}

TEST_F(RecordTableThroughTheCustomer, SendOffWithdrawsTheTable) {
  EXPECT_TRUE(table->ChannelRegistered());
  Set(table, kVCAPropSend, 0);
  EXPECT_FALSE(table->ChannelRegistered());
  Record(5);
  Session();
  EXPECT_TRUE(centre.asked.empty());
  EXPECT_TRUE(centre.uploads.empty());
}

}  // namespace
