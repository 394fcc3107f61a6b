// The rings and the port bookkeeping of TSerial, without a device.
#include "kernel/host/serial.h"

#include <gtest/gtest.h>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

// A port without a device: Receive takes what the test queued, Transmit
// sends into `line`.
class TFakePort : public TSerial {
 public:
  TComResult Open() override {
    ++opens;
    return kComOk;
  }
  TComResult Receive() override {
    calls += "R";
    for (uint8_t b : incoming) PutRxByte(b);
    incoming.clear();
    return kComOk;
  }
  // Drains the ring completely, so after a Poll the sent text can be compared as a whole.
  TComResult Transmit() override {
    calls += "T";
    uint8_t b;
    while (GetTxByte(b)) line.push_back(static_cast<char>(b));
    return kComOk;
  }
  // Lets a test start at the counter's limit instead of calling CountError four billion times.
  void SetErrorCount(uint32_t n) { error_count_ = n; }

  int opens = 0;
  std::string incoming;
  std::string line;
  std::string calls;

 protected:
  // Create runs inside TSerial and calls the protected constructor, so it needs this access.
  friend class TSerial;
  TFakePort() = default;
};

// The default rings have 8 bytes and so hold 7; the expected figures in the tests follow from
// that.
std::unique_ptr<TFakePort> Port(uint32_t rx = 8, uint32_t tx = 8, std::string_view name = "COM3",
                                TSerial::TDataArrived on_data = nullptr) {
  return TSerial::Create<TFakePort>(name, std::move(on_data), rx, tx, kBaud9600, kParityNone, 1, 0,
                                    0);
}

std::string Take(TBuffer& b) {
  std::string s(b.View());
  b.Clear();
  return s;
}

TEST(Serial, CreateReadsTheNameAndOpensOnlyAPortWithNameAndRings) {
  auto p = Port(16, 16, "COM12");
  EXPECT_EQ(p->opens, 1);
  EXPECT_EQ(p->OpenResult(), kComOk);
  EXPECT_EQ(p->PortNumber(), 12);
  struct TRow {
    const char* name;
    uint16_t number;
  };
  // The rows cover the ways a number is read: case is ignored, at most two digits count (150 gives
  // 15), text without a number is raised to 1, and a name without the CO prefix stays at 0.
  for (const TRow& r : {TRow{"com3", 3}, TRow{"COM150", 15}, TRow{"COMx", 1}, TRow{"PIPE1", 0},
                        TRow{"COM1234567890123456", 12}}) {
    EXPECT_EQ(Port(8, 8, r.name)->PortNumber(), r.number) << r.name;
  }
  // Fifteen characters are kept: the prefix and twelve digits.
  EXPECT_EQ(Port(8, 8, "COM1234567890123456")->PortName(), "COM123456789012");
  auto unnamed = Port(8, 8, "");
  EXPECT_EQ(unnamed->opens, 0);
  EXPECT_EQ(unnamed->OpenResult(), kComErrorMemory);
  // One missing ring is enough to keep Open from running, although the transmit ring exists.
  auto ringless = Port(0, 8);
  EXPECT_EQ(ringless->opens, 0);
  EXPECT_EQ(ringless->OpenResult(), kComErrorMemory);
  uint8_t b;
  EXPECT_EQ(ringless->ReadByte(b), kComErrorMemory);
  EXPECT_FALSE(ringless->PutRxByte(1));
}

TEST(Serial, RingsHoldOneLessThanTheirSize) {
  auto p = Port(8, 8);
  EXPECT_EQ(p->TxFree(), 7u);
  EXPECT_EQ(p->WriteText("12345678"), kComWait);
  EXPECT_EQ(p->TxPending(), 0u) << "all or nothing";
  EXPECT_EQ(p->WriteText("1234567"), kComOk);
  EXPECT_EQ(p->TxFree(), 0u);
  EXPECT_EQ(p->SentCount(), 7u);
  // Empty text succeeds even though the ring is full, because the length is checked before the
  // room.
  EXPECT_EQ(p->WriteText(""), kComOk);
  EXPECT_EQ(p->WriteData(nullptr, 1), kComErrorMemory);
}

// Writing into a full ring used to wrap it into looking empty.
TEST(Serial, FullRingsDropAndCountInsteadOfWrapping) {
  auto p = Port(8, 8);
  // Values 0 to 6 fill the seven usable slots; 7, 8 and 9 are dropped, hence three overruns.
  for (uint8_t i = 0; i < 10; ++i) p->PutRxByte(i);
  EXPECT_EQ(p->RxCount(), 7u);
  EXPECT_EQ(p->RxOverruns(), 3u);
  TBuffer all;
  EXPECT_EQ(p->ReadAll(&all), kComOk);
  EXPECT_EQ(Take(all), std::string("\0\1\2\3\4\5\6", 7)) << "the oldest bytes are kept";

  ASSERT_EQ(p->WriteText("abcdefg"), kComOk);
  EXPECT_EQ(p->WriteByte('h'), kComWait);
  EXPECT_EQ(p->TxOverruns(), 1u);
  EXPECT_EQ(p->TxPending(), 7u) << "the ring still holds what it had";
  p->Poll();
  EXPECT_EQ(p->line, "abcdefg");
}

TEST(Serial, ReadingTakesCountsAndWraps) {
  auto p = Port(8, 8);
  // The start value 9 shows that a failed read still sets the output to 0.
  uint8_t b = 9;
  EXPECT_EQ(p->ReadByte(b), kComNo);
  EXPECT_EQ(b, 0);
  TBuffer out;
  EXPECT_EQ(p->ReadAll(&out), kComNo);
  EXPECT_EQ(p->ReadAll(nullptr), kComErrorMemory);
  // Move the positions near the end so the data wraps.
  for (int round = 0; round < 5; ++round) {
    // Each round moves both positions on by one. After five rounds they stand at 5, so the seven
    // letters fill slots 5 to 7 and then 0 to 3.
    p->PutRxByte('x');
    p->ReadByte(b);
  }
  for (char c : std::string("wrapped")) p->PutRxByte(static_cast<uint8_t>(c));
  EXPECT_EQ(p->PeekByte(0, b), kComOk);
  EXPECT_EQ(b, 'w');
  EXPECT_EQ(p->PeekByte(6, b), kComOk);
  EXPECT_EQ(b, 'd');
  EXPECT_EQ(p->PeekByte(7, b), kComNo);
  EXPECT_EQ(p->ReadAll(&out), kComOk);
  EXPECT_EQ(Take(out), "wrapped");
  // Five single reads and seven bytes from ReadAll; peeking and failed reads add nothing.
  EXPECT_EQ(p->ReceivedCount(), 12u);
}

TEST(Serial, ReadLineWaitsForTheEndByte) {
  auto p = Port(32, 8);
  TBuffer line;
  for (char c : std::string("ab\tc")) p->PutRxByte(static_cast<uint8_t>(c));
  // The four waiting bytes were scanned, but without the end byte both the ring and its figures
  // stay as they were.
  EXPECT_TRUE(p->ReadLine(&line, 13, false, false)) << "no complete line";
  EXPECT_EQ(p->RxCount(), 4u) << "nothing taken";
  EXPECT_EQ(line.Count(), 0u);
  p->PutRxByte(13);
  p->PutRxByte('z');
  EXPECT_FALSE(p->ReadLine(&line, 13, false, true));
  EXPECT_EQ(Take(line), "abc\r") << "tab dropped, end byte kept";
  EXPECT_EQ(p->RxCount(), 1u);
  // The figure grows by the length of the line handed over: a, b, c and the end byte. The dropped
  // tab is not in it.
  EXPECT_EQ(p->ReceivedCount(), 4u);
  p->PutRxByte(1);
  p->PutRxByte(10);
  // The ring now holds z, 1 and 10. Both control bytes are consumed with the line but left out of
  // it.
  EXPECT_FALSE(p->ReadLine(&line, 10, true, false));
  EXPECT_EQ(Take(line), "z") << "control bytes, the end byte among them, dropped";
  EXPECT_TRUE(p->ReadLine(&line, 10, true, false)) << "empty";
}

TEST(Serial, WriteBufferMovesWhatFitsLessOne) {
  auto p = Port(8, 8);
  ASSERT_EQ(p->WriteText("12"), kComOk);  // 5 free
  TBuffer b;
  b.AppendStr("abcdefgh");
  EXPECT_EQ(p->WriteBuffer(&b), kComOk);
  // Of the 5 free bytes one is held back, so 4 move: 2 + 4 = 6 pending, and "efgh" stays in the
  // buffer.
  EXPECT_EQ(p->TxPending(), 6u);
  EXPECT_EQ(std::string(b.View()), "efgh");
  EXPECT_EQ(p->WriteBuffer(&b), kComWait) << "one free byte: nothing fits";
  b.Clear();
  // An empty buffer is answered before the room is looked at, so the nearly full ring does not
  // matter.
  EXPECT_EQ(p->WriteBuffer(&b), kComOk);
  EXPECT_EQ(p->WriteBuffer(nullptr), kComErrorMemory);
  p->Poll();
  EXPECT_EQ(p->line, "12abcd");
}

TEST(Serial, PollReceivesCallsBackOnlyWithDataThenTransmits) {
  int arrived = 0;
  // The callback echoes each byte plus one, so the output shows both that it read the data and
  // that its reply went out.
  auto p = Port(8, 8, "COM1", [&](TSerial& port) {
    ++arrived;
    uint8_t b;
    while (port.ReadByte(b) == kComOk) port.WriteByte(static_cast<uint8_t>(b + 1));
  });
  p->Poll();
  EXPECT_EQ(arrived, 0);
  p->incoming = "abc";
  p->Poll();
  EXPECT_EQ(arrived, 1);
  // Two full passes: the first had no data, yet Transmit still ran. "bcd" on the line proves that
  // the callback ran before the second T.
  EXPECT_EQ(p->calls, "RTRT");
  EXPECT_EQ(p->line, "bcd");
}

TEST(Serial, ErrorsCountUpToTheirLimit) {
  auto p = Port();
  p->CountError();
  EXPECT_EQ(p->ErrorCount(), 1u);
  p->SetErrorCount(TSerial::kErrorCountMax);
  // At the limit a further error leaves the count unchanged, while a reset starts it again from 0.
  p->CountError();
  EXPECT_EQ(p->ErrorCount(), TSerial::kErrorCountMax);
  p->ResetErrors();
  EXPECT_EQ(p->ErrorCount(), 0u);
}

TEST(Serial, RingsAreKernelMemoryGivenBack) {
  THostMemStats before;
  HostMemStats(before);
  {
    auto p = Port(4096, 4096);
    THostMemStats during;
    HostMemStats(during);
    // One block for each ring, 2 x 4096 = 8192 bytes. The figures are compared with those taken
    // beforehand, so blocks held elsewhere do not disturb the test.
    EXPECT_EQ(during.BlockCount, before.BlockCount + 2);
    EXPECT_EQ(during.ByteCount, before.ByteCount + 8192);
  }
  // The port was destroyed at the end of the scope above, so both rings must be gone from the
  // figures by now.
  THostMemStats after;
  HostMemStats(after);
  EXPECT_EQ(after.BlockCount, before.BlockCount);
  EXPECT_EQ(after.ByteCount, before.ByteCount);
}

TEST(Serial, DefaultDevices) {
  // The refused names fail at different checks: COM0 on the range, COM100 on the length, COM1x on
  // the digits and PIPE1 on the prefix.
  name_cases::ExpectTexts(DefaultSerialDevice, {{"COM1", "/dev/ttyS0"},
                                                {"com12", "/dev/ttyS11"},
                                                {"COM99", "/dev/ttyS98"},
                                                {"COM0", ""},
                                                {"COM100", ""},
                                                {"COM1x", ""},
                                                {"PIPE1", ""},
                                                {"/dev/ttyUSB0", "/dev/ttyUSB0"}});
}

}  // namespace
