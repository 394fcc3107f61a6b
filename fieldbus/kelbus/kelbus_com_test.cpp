#include "fieldbus/kelbus/kelbus_com.h"

#include <gtest/gtest.h>

#include <vector>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_test_bytes.h"

namespace {

using kelbus_test::Bytes;

std::string Wire(std::string_view body) {
  std::string wire;
  EXPECT_TRUE(KelBusWireFrame(body, wire));
  return wire;
}

// An endpoint on no port: the test fills its receive ring and reads what it
// queued for the line from its transmit ring.
struct TBus {
  std::vector<std::string> answers;
  std::vector<std::string> replies;   // what the answer handler replies, in turn
  std::vector<std::string> requests;  // what the request builder hands out, in turn
  int builder_calls = 0;
  std::unique_ptr<TComKelBUS> com;

  explicit TBus(TComKelBUS::TMode mode, uint32_t vid = 0x01020304) {
    com = TComKelBUS::Create(
        "", vid, 12,
        [this](std::string_view frame, std::string& reply) {
          answers.emplace_back(frame);
          if (!replies.empty()) {
            reply = replies.front();
            replies.erase(replies.begin());
          }
        },
        [this](std::string& request) {
          ++builder_calls;
          if (!requests.empty()) {
            request = requests.front();
            requests.erase(requests.begin());
          }
        });
    com->SetMode(mode);
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) ASSERT_TRUE(com->PutRxByte(static_cast<uint8_t>(c)));
    com->ReceiveBytes();
  }

  std::string Sent() {
    std::string out;
    uint8_t b = 0;
    while (com->GetTxByte(b)) out.push_back(static_cast<char>(b));
    return out;
  }
};

const std::string kToOwnVid = Bytes({kKelBusRead, 6, 1, 2, 3, 4, 0xAA, 0x10});

TEST(KelBusReceiver, StartsIdleWithStatisticsAValidAndBEmpty) {
  TBus bus(TComKelBUS::kModeSlave);
  EXPECT_NE(bus.com->OpenResult(), kComOk);  // no port name: nothing opened
  EXPECT_EQ(bus.com->RxState(), TComKelBUS::kRxIdle);
  EXPECT_EQ(bus.com->StatsA().Valid, 1);
  EXPECT_EQ(bus.com->StatsB().Valid, 0);
}

TEST(KelBusReceiver, SlaveHandsOverItsRequestAndSendsTheReply) {
  TBus bus(TComKelBUS::kModeSlave);
  const std::string reply = Bytes({0x43, 5, 1, 2, 3, 4, 1});
  bus.replies.push_back(reply);
  bus.Feed(Wire(kToOwnVid));
  ASSERT_EQ(bus.answers.size(), 1u);
  EXPECT_EQ(bus.answers[0], kToOwnVid);  // CRC taken off, escapes undone
  EXPECT_EQ(bus.Sent(), Wire(reply));
  EXPECT_EQ(bus.com->StatsA().RX, 1u);
  EXPECT_EQ(bus.com->StatsA().TX, 1u);
  EXPECT_EQ(bus.com->ErrorCount(), 0u);
  EXPECT_EQ(bus.com->RxState(), TComKelBUS::kRxIdle);
  EXPECT_EQ(bus.builder_calls, 0);  // a slave never asks for requests after a frame
}

TEST(KelBusReceiver, EscapedBytesComeBackWhole) {
  TBus bus(TComKelBUS::kModeMasterOff);
  // 0x10 0x83 gives 0x03, 0x10 0x90 gives 0x10, 0x10 0x82 gives 0x02.
  const std::string body = Bytes({0x44, 7, 0x10, 0x02, 0x03, 0x10, 0x03, 0x10, 0x02});
  const std::string wire = Wire(body);
  EXPECT_NE(wire.find(Bytes({0x10, 0x83})), std::string::npos);
  bus.Feed(wire);
  ASSERT_EQ(bus.answers.size(), 1u);
  EXPECT_EQ(bus.answers[0], body);
}

TEST(KelBusReceiver, ShortFrameWithoutDataIsAccepted) {
  TBus bus(TComKelBUS::kModeSlave);
  bus.Feed(Wire(Bytes({0x21, 0})));
  ASSERT_EQ(bus.answers.size(), 1u);
  EXPECT_EQ(bus.answers[0], Bytes({0x21, 0}));
}

TEST(KelBusReceiver, SlaveDropsRequestsToOtherVidsAndAnswersOfModules) {
  struct TCase {
    const char* what;
    std::string body;
  };
  const TCase cases[] = {
      {"first address byte differs", Bytes({kKelBusRead, 4, 9, 2, 3, 4})},
      {"last address byte differs", Bytes({kKelBusRead, 4, 1, 2, 3, 5})},
      {"an answer of another module", Bytes({0x43, 5, 1, 2, 3, 4, 1})},
  };
  for (const TCase& c : cases) {
    TBus bus(TComKelBUS::kModeSlave);
    bus.Feed(Wire(c.body));
    bus.com->ReceiveBytes();  // the next poll reads what an answer left
    EXPECT_TRUE(bus.answers.empty()) << c.what;
    EXPECT_EQ(bus.com->ErrorCount(), 0u) << c.what;
    // The endpoint still takes the next frame for itself.
    bus.Feed(Wire(kToOwnVid));
    EXPECT_EQ(bus.answers.size(), 1u) << c.what;
  }
}

TEST(KelBusReceiver, ASlaveNeverReadsAnAnswerFromItsSecondByte) {
  // An answer whose bytes after the header happen to form a correct short
  // request (here a broadcast identification) is still an answer.
  TBus bus(TComKelBUS::kModeSlave);
  std::string wire = Wire(Bytes({0x21, 0}));
  wire.insert(1, 1, '\x41');
  bus.Feed(wire);
  bus.com->ReceiveBytes();
  bus.com->ReceiveBytes();
  EXPECT_TRUE(bus.answers.empty());
  EXPECT_EQ(bus.Sent(), "");
}

TEST(KelBusReceiver, BadCrcAndBadLengthAreCountedNotHandedOver) {
  TBus bus(TComKelBUS::kModeMasterOff);
  std::string wire = Wire(kToOwnVid);
  wire[wire.size() - 2] ^= 0x01;  // a CRC byte (never an escaped one here)
  bus.Feed(wire);
  EXPECT_TRUE(bus.answers.empty());
  EXPECT_EQ(bus.com->StatsA().CRC, 1u);
  EXPECT_EQ(bus.com->StatsB().CRC, 1u);
  EXPECT_EQ(bus.com->ErrorCount(), 1u);

  // A short frame with L = 255 wraps the expected total to 3: its first
  // data byte ends it as a length error.
  bus.Feed(Bytes({2, 0x64, 0xFF, 1, 3}));
  EXPECT_EQ(bus.com->StatsA().Len, 1u);
  EXPECT_EQ(bus.com->StatsB().Len, 1u);
  EXPECT_EQ(bus.com->ErrorCount(), 2u);

  // L = 252 never completes: the receiver gives up after 255 stored bytes.
  std::string long_frame = Bytes({2, 0x44, 252});
  long_frame += std::string(300, 'A');
  bus.Feed(long_frame);
  EXPECT_EQ(bus.com->RxState(), TComKelBUS::kRxIdle);
  EXPECT_EQ(bus.com->ErrorCount(), 2u);

  // An addressed frame with L < 4 is dropped at its length.
  bus.Feed(Bytes({2, 0x44, 3}));
  EXPECT_EQ(bus.com->RxState(), TComKelBUS::kRxIdle);
  bus.Feed(Wire(kToOwnVid));
  EXPECT_EQ(bus.answers.size(), 1u);
}

TEST(KelBusReceiver, AMasterDrivingTheBusStopsOnAnotherMastersRequest) {
  TBus bus(TComKelBUS::kModeMasterOn);
  const std::string answer = Bytes({0x43, 5, 1, 2, 3, 4, 1});
  bus.Feed(Wire(Bytes({kKelBusRead, 4, 7, 7, 7, 7})));  // another master's request
  EXPECT_TRUE(bus.com->OtherMaster());
  bus.Feed(Wire(answer));
  bus.com->ReceiveBytes();
  EXPECT_TRUE(bus.answers.empty());  // nothing is taken until the bus is released

  bus.com->ReleaseBus();
  EXPECT_EQ(bus.com->Mode(), TComKelBUS::kModeMasterOff);
  EXPECT_FALSE(bus.com->OtherMaster());
  bus.Feed(Wire(answer));
  EXPECT_EQ(bus.answers.size(), 1u);
}

TEST(KelBusReceiver, MasterOnAsksForItsNextRequestAfterEveryFrame) {
  TBus bus(TComKelBUS::kModeMasterOn);
  const std::string next = Bytes({kKelBusRead, 4, 0, 0, 0, 9});
  bus.requests.push_back(next);
  bus.Feed(Wire(Bytes({0x43, 5, 0, 0, 0, 8, 1})));
  EXPECT_EQ(bus.answers.size(), 1u);
  EXPECT_EQ(bus.builder_calls, 1);
  EXPECT_EQ(bus.Sent(), Wire(next));

  // A rejected frame also hands the bus on.
  bus.requests.push_back(next);
  std::string bad = Wire(Bytes({0x43, 5, 0, 0, 0, 8, 1}));
  bad[bad.size() - 2] ^= 0x01;
  bus.Feed(bad);
  EXPECT_EQ(bus.builder_calls, 2);
  EXPECT_EQ(bus.Sent(), Wire(next));
}

TEST(KelBusReceiver, TransmitSendsWhatTheBuilderGivesAndDropsFramesTooLong) {
  TBus bus(TComKelBUS::kModeMasterOff);
  const std::string request = Bytes({kKelBusWinkOn, 4, 0, 0, 0, 2});
  bus.requests.push_back(request);
  bus.com->Transmit();
  EXPECT_EQ(bus.Sent(), Wire(request));
  EXPECT_EQ(bus.com->StatsA().TX, 1u);

  std::string too_long;
  KelBusFrame(kKelBusDescendant, 2, std::string(124, '\x10'), too_long);
  bus.requests.push_back(too_long);
  bus.com->Transmit();
  EXPECT_EQ(bus.Sent(), "");
  EXPECT_EQ(bus.com->StatsA().TX, 1u);       // TX does not move
  EXPECT_EQ(bus.com->TooLongDropped(), 1u);  // but the loss is counted
  EXPECT_TRUE(bus.com->PendingOutput().empty());
}

TEST(KelBusReceiver, AFrameBoundaryEndsAStrayEscape) {
  // A broken frame ending in 0x10 must not clear bit 7 of the next header,
  // which would turn a header the bus never uses (bit 7 set) into a request.
  TBus bus(TComKelBUS::kModeMasterOff);
  const std::string body = Bytes({0x84, 4, 1, 2, 3, 4});
  std::string wire = Bytes({2, 0x44, 0x10, 3});
  wire += Wire(body);
  bus.Feed(wire);
  EXPECT_TRUE(bus.answers.empty());
}

}  // namespace
