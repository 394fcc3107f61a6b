#include "fieldbus/kelbus/kelbus_net.h"

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_test_bytes.h"
#include "kernel/flash/hardware_header.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_monitor.h"
#include "links/core/net_trace.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

namespace {

using kelbus_test::Bytes;

class KelBusNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTreeValuesClasses();
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    StationHardwareHeader().Serial = 0x00070005;
    root = TNodRoot::CreateRoot();
    root->RunTasks();
    slave = NodCast<TNodNetKlBSlave>(root->AddChild(TNodNetKlBSlave::StaticClass(), "Slave", true));
  }
  void TearDown() override { StationHardwareHeader().Serial = 0; }

  std::string Answer(uint8_t command, std::string_view data) {
    std::string request;
    KelBusFrame(command, slave->OwnVID(), data, request);
    std::string reply;
    slave->HandleFrame(request, reply);
    return reply;
  }

  TNodRootPtr root;
  TNodNetKlBSlave* slave = nullptr;
};

// A token offered to a station that does not share its bus is refused in
// that answer only: the acknowledgements after it still accept.
TEST_F(KelBusNetTest, ATokenRefusalLeavesLaterAcknowledgementsAccepted) {
  ASSERT_EQ(slave->OwnVID(), 0x00070005u);
  ASSERT_FALSE(slave->MultiM());
  const std::string vid = KelBusVIDBytes(0x00070005);
  EXPECT_EQ(Answer(kKelBusToken, Bytes({0, 0, 0, 9, 0})),
            Bytes({0x43, 5}) + vid + Bytes({kKelBusTokenRefused}));
  EXPECT_EQ(Answer(kKelBusWinkOn, {}), Bytes({0x43, 5}) + vid + Bytes({kKelBusStatusAccepted}));
  EXPECT_EQ(Answer(kKelBusToken, Bytes({0, 0, 0, 9, 0})),
            Bytes({0x43, 5}) + vid + Bytes({kKelBusTokenRefused}));
  EXPECT_EQ(Answer(kKelBusWinkOff, {}), Bytes({0x43, 5}) + vid + Bytes({kKelBusStatusAccepted}));
}

// The slave answers an addressed identification always, with its kind and
// two ports; a broadcast one only while not enrolled.
TEST_F(KelBusNetTest, TheSlaveIdentifiesItselfAsAModuleWithTwoPorts) {
  const std::string answer = Answer(kKelBusIdentify, {});
  ASSERT_EQ(answer.size(), 14u);
  EXPECT_EQ(answer.substr(0, 6), Bytes({0x41, 0x0C}) + KelBusVIDBytes(0x00070005));
  EXPECT_EQ(static_cast<uint8_t>(answer[6 + 5]), 2);    // ports
  EXPECT_EQ(static_cast<uint8_t>(answer[6 + 6]), 135);  // type code
  std::string broadcast;
  KelBusShortFrame(kKelBusIdentify, {}, broadcast);
  std::string reply;
  slave->HandleFrame(broadcast, reply);
  EXPECT_EQ(reply, answer);  // no master heard yet: it answers
  EXPECT_TRUE(Answer(kKelBusEnrol, {}).empty());
  reply.clear();
  slave->HandleFrame(broadcast, reply);
  EXPECT_TRUE(reply.empty());  // enrolled, and a master spoke to it
  EXPECT_EQ(Answer(kKelBusIdentify, {}), answer);
}

// A frame that the line would drop as too long once escaped is said in the
// network's trace, with its header and VID; one that fits is not.
TEST_F(KelBusNetTest, AFrameTooLongOnceEscapedIsTracedAsDropped) {
  SetNetTraceOn(true);
  slave->SetMonitor(true);
  ASSERT_NE(slave->TraceRing(), nullptr);
  const int before = slave->TraceRing()->UsedCount();
  std::string fits;
  KelBusFrame(kKelBusRead, 0x00070005, std::string(200, 'a'), fits);
  slave->TraceUnsendable(fits);
  EXPECT_EQ(slave->TraceRing()->UsedCount(), before);
  // 124 escaped bytes need 248 on the line: too long, though 130 raw.
  std::string too_long;
  KelBusFrame(kKelBusRead, 0x00070005, std::string(124, '\x10'), too_long);
  ASSERT_FALSE(KelBusBodyFits(too_long));
  slave->TraceUnsendable(too_long);
  ASSERT_EQ(slave->TraceRing()->UsedCount(), before + 1);
  const int last = (slave->TraceRing()->NextSlot() + TNetMonitor::kSlots - 1) % TNetMonitor::kSlots;
  const auto& slot = slave->TraceRing()->Slot(last);
  const std::string text(slot.Text, slot.Length);
  EXPECT_EQ(slot.Kind, kTraceError) << text;
  EXPECT_NE(text.find("too long"), std::string::npos) << text;
  EXPECT_NE(text.find("dropped: 04"), std::string::npos) << text;
  SetNetTraceOn(false);
}

TEST(KelBusTimeBroadcast, CarriesTheLocalDateAndTheInverseOfNightLink) {
  const TDateRec date = MakeDateRec(2026, 12, 16, 19, 15, 42, 370);
  EXPECT_EQ(KelBusTimeBroadcast(date, 3, false),
            Bytes({0x2E, 0x0E, 1, 26, 12, 16, 19, 15, 42, 37, 3, 1, 0, 0, 0, 0}));
  EXPECT_EQ(KelBusTimeBroadcast(date, 7, true),
            Bytes({0x2E, 0x0E, 1, 26, 12, 16, 19, 15, 42, 37, 7, 0, 0, 0, 0, 0}));
}

}  // namespace
