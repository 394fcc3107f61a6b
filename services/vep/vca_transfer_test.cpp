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
constexpr uint8_t kVCANew = 10, kVCACancel = 11, kVCAData = 12;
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
    if (request.Cmd == kVCACancel) {
      cancels.push_back(request.Arg);
      if (!confirm_cancels) return 2;
      reply.Arg = request.Arg;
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
  std::vector<std::string> cancels;  // the VCACancel arguments
  bool confirm_cancels = true;       // else answered 2, without the identity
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
    if (table != nullptr) Set(table, kVCAPropSend, 0);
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

// The connection is cut after the centre took an upload but before its
// answer came back: nothing counts as acknowledged, and the next session
// sends the same records again, then only what is newer.
TEST_F(RecordTableThroughTheCustomer, AnUploadCutHalfWayIsSentAgainFromWhereItStopped) {
  Record(1);
  Session();  // identity, layout and the first record
  ASSERT_EQ(table->AckTime(), table->LastRecordTime());
  Record(2);
  Record(3);
  customer.Settings.Tenta = 1;
  customer.RequestMode(kVepModeOptimised);
  customer.Step(UTCNow(), UptimeSecs());
  ASSERT_TRUE(customer.TakeConnectRequest());
  customer.ConnectionOpened(UptimeSecs());
  const std::string request = customer.BuildBody(UTCNow(), UptimeSecs());
  TBuffer lost;
  ASSERT_TRUE(VepServeExchange(request, sessions, centre, uint32_t(UptimeSecs()), UTCNow(), lost));
  ASSERT_EQ(centre.uploads.size(), 2u);
  EXPECT_EQ(RecordLines(centre.uploads.back()), 2);
  customer.ConnectionClosed(UptimeSecs());
  EXPECT_EQ(customer.LastResult(), 2);
  EXPECT_LT(table->AckTime(), table->LastRecordTime()) << "nothing acknowledged";

  Seconds(1);
  Session();
  ASSERT_EQ(centre.uploads.size(), 3u);
  EXPECT_EQ(RecordLines(centre.uploads.back()), 2) << "both records again";
  EXPECT_EQ(table->AckTime(), table->LastRecordTime());
  Record(4);
  Session();
  EXPECT_EQ(RecordLines(centre.uploads.back()), 1);
}

// A table removed from the running station is dropped at the centre: its
// identity waits in the customer's list, goes as a VCACancel record in each
// request until the centre's answer names it, and is enough reason for a
// session of its own. A table stopped with the whole tree stays.
TEST_F(RecordTableThroughTheCustomer, ARemovedTableIsDroppedAtTheCentre) {
  Record(1);
  Session();
  ASSERT_EQ(table->Identity(), kTableId);
  EXPECT_TRUE(customer.CancelList().empty());

  TNod::Free(flow);
  flow = nullptr;
  table = nullptr;
  Pass(100);  // a node is freed between the nodes' actions
  ASSERT_EQ(customer.CancelList(), std::vector<int32_t>{kTableId});

  // A centre that does not confirm: the identity stays and goes again.
  centre.confirm_cancels = false;
  EXPECT_GE(Session(), 1) << "no other channel, yet a session";
  ASSERT_EQ(centre.cancels.size(), 1u);
  EXPECT_EQ(centre.cancels[0], IntToVciCode(kTableId));
  EXPECT_EQ(customer.CancelList().size(), 1u);

  centre.confirm_cancels = true;
  Session();
  EXPECT_EQ(centre.cancels.size(), 2u);
  EXPECT_TRUE(customer.CancelList().empty());
  Session();
  EXPECT_EQ(centre.cancels.size(), 2u) << "sent no more once confirmed";
}

TEST_F(RecordTableThroughTheCustomer, ATableWithoutIdentityOrStoppedWithTheTreeIsNotDropped) {
  // Never identified: nothing to drop.
  TNodRessVCA* other = NewFlow();
  ASSERT_NE(other, nullptr);
  TNod::Free(other);
  Pass(100);
  EXPECT_TRUE(customer.CancelList().empty());

  Record(1);
  Session();
  ASSERT_EQ(table->Identity(), kTableId);
  table = nullptr;
  flow = nullptr;
  root.reset();  // the whole station stops
  EXPECT_TRUE(customer.CancelList().empty());
}

// The list as the structure file keeps it: codes each followed by "|";
// an unreadable code or the all-tables code is never taken back.
TEST(CustomerCancelList, ComesBackFromItsTextAndSkipsWhatItCannotRead) {
  TVepCustomer customer;
  customer.AddCancel(12);
  customer.AddCancel(34);
  customer.AddCancel(12);
  customer.AddCancel(0);
  customer.AddCancel(-1);
  ASSERT_EQ(customer.CancelList(), (std::vector<int32_t>{12, 34}));
  const std::string text = customer.CancelListText();
  EXPECT_EQ(text, IntToVciCode(12) + "|" + IntToVciCode(34) + "|");

  TVepCustomer reloaded;
  reloaded.SetCancelListText(text + "VCI************|garbage|" + IntToVacCode(56) + "|" +
                             IntToVciCode(34) + "|");
  EXPECT_EQ(reloaded.CancelList(), (std::vector<int32_t>{12, 34}));
  reloaded.SetCancelListText("");
  EXPECT_TRUE(reloaded.CancelList().empty());
}

}  // namespace
