// The DALI module's command queue and reply reader: tags, DTR pairs, the
// request's escaped room, time-outs and the answers' parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/tavel/tavel_dali_queue.h"
#include "kernel/lib/clock.h"

namespace {

class DaliQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
  }
  void TearDown() override { KernelClock().SetSource(nullptr); }
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1000);
      ClockTick();
    }
  }
  // The request header [len][8][0][counter] and what Write adds.
  std::string Request(size_t budget) {
    std::string r = {4, 8, 0, 1};
    queue.Write(r, budget, tag);
    return r;
  }
  // The (tag, address, data) of each command in a request.
  struct Sent {
    uint8_t Tag, Address, Data;
    bool operator==(const Sent&) const = default;
  };
  static std::vector<Sent> Commands(const std::string& r) {
    std::vector<Sent> out;
    for (size_t at = 4; at + 6 <= r.size(); at += 6) {
      EXPECT_EQ(r[at], 0x02);
      out.push_back({uint8_t(r[at + 1]), uint8_t(std::stoi(r.substr(at + 2, 2), nullptr, 16)),
                     uint8_t(std::stoi(r.substr(at + 4, 2), nullptr, 16))});
    }
    return out;
  }

  TManualClockSource clock;
  TDaliQueue queue;
  uint8_t tag = kDaliTagFirst;
};

TEST_F(DaliQueueTest, CommandsGoOutAsHexUnderTagsAndTheRoomIsCountedEscaped) {
  for (uint8_t a = 0; a < 10; ++a) queue.Append(a * 2, 0x90);
  const std::string r = Request(kDaliBudgetMax);
  // 7 escaped bytes a command: 4 + 7 x 7 = 53, and another would need 16.
  ASSERT_EQ(Commands(r).size(), 7u);
  EXPECT_LE(KelBusEscapedSize(r), kDaliBudgetMax);
  EXPECT_EQ(r.substr(4, 6), std::string("\x02" " 0090", 6));
  EXPECT_EQ(Commands(r)[6], (Sent{38, 12, 0x90}));
  // The rest leave in the next request.
  EXPECT_EQ(Commands(Request(kDaliBudgetMax)).size(), 3u);
  EXPECT_TRUE(Request(kDaliBudgetMax).size() == 4);
  // A small budget takes nothing.
  queue.Append(0x01, 0x90);
  EXPECT_EQ(Request(19).size(), 4u);
  EXPECT_EQ(Request(20).size(), 10u);
}

TEST_F(DaliQueueTest, ADtrAndItsCommandLeaveTogetherAndAreRemovedTogether) {
  // Six plain commands fill all but the room of one pair.
  for (uint8_t a = 0; a < 6; ++a) queue.Append(a * 2, 5);
  queue.AppendWithDtr(200, 0x03, 42);
  std::vector<Sent> sent = Commands(Request(kDaliBudgetMax));
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[6], (Sent{38, kDaliDtr, 200}));
  EXPECT_EQ(sent[7], (Sent{39, 0x03, 42}));
  // The DTR's own answer leaves it queued; its command's takes both.
  ASSERT_TRUE(queue.TakeAnswer(38));
  EXPECT_EQ(queue.Count(), 8u);
  auto answered = queue.TakeAnswer(39);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->Data, 42);
  EXPECT_EQ(queue.Count(), 6u);
  EXPECT_FALSE(queue.TakeAnswer(39)) << "a tag answers once";
  EXPECT_FALSE(queue.TakeAnswer(100)) << "an unknown tag is skipped";
}

TEST_F(DaliQueueTest, TagsWrapAfter127AndAStillWaitingTagHoldsTheQueueBack) {
  // 96 commands use 32..127; the next gets 32 again, which is still out.
  for (int i = 0; i < 97; ++i) queue.Append(0x02, 0x90);
  int sent = 0;
  for (int r = 0; r < 40; ++r) sent += int(Commands(Request(kDaliBudgetMax)).size());
  EXPECT_EQ(sent, 96);
  EXPECT_EQ(tag, 32);
  // Answering every tag but 32 changes nothing: 32 still waits.
  for (int t = 33; t <= 127; ++t) ASSERT_TRUE(queue.TakeAnswer(uint8_t(t)));
  EXPECT_TRUE(Commands(Request(kDaliBudgetMax)).empty());
  ASSERT_TRUE(queue.TakeAnswer(32));
  std::vector<Sent> last = Commands(Request(kDaliBudgetMax));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].Tag, 32);
}

TEST_F(DaliQueueTest, AnUnansweredCommandIsSentThreeTimesWithNewTagsThenDropped) {
  queue.AppendWithDtr(100, 0x05, 43);
  std::vector<uint8_t> tags;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<Sent> sent = Commands(Request(kDaliBudgetMax));
    ASSERT_EQ(sent.size(), 2u) << "attempt " << attempt << ": the pair goes again";
    EXPECT_EQ(sent[0].Address, kDaliDtr);
    tags.push_back(sent[1].Tag);
    Seconds(29);
    queue.Expire();
    EXPECT_EQ(Commands(Request(kDaliBudgetMax)).size(), 0u) << "not before 30 s";
    Seconds(1);
    queue.Expire();
  }
  EXPECT_EQ(tags, (std::vector<uint8_t>{33, 35, 37}));
  EXPECT_TRUE(queue.Empty()) << "dropped with its DTR at the third time-out";
}

TEST_F(DaliQueueTest, SentToComparesTheReceiverNotTheSelectorBit) {
  queue.Append(0x0A, 0x00);       // ballast 5, direct arc power
  queue.Append(0x80 + 2 * 5 + 1, 0x90);  // group 5
  EXPECT_FALSE(queue.SentTo(0x0B)) << "not sent yet";
  Request(kDaliBudgetMax);
  EXPECT_TRUE(queue.SentTo(0x0B));
  EXPECT_TRUE(queue.SentTo(0x8A)) << "the group waits as a ballast does";
  EXPECT_FALSE(queue.SentTo(0x0C));
  EXPECT_FALSE(queue.SentTo(0x8C));
  queue.TakeAnswer(32);
  EXPECT_FALSE(queue.SentTo(0x0A)) << "ballast 5 is not group 5";
}

TEST(DaliReplyReader, AnswersAreReadBetweenMarkers) {
  struct Case {
    std::string data;
    std::vector<std::vector<int>> expect;  // tag, code, answer
  } cases[] = {
      {std::string("\x02" "!FF05", 6), {{'!', 0xFF, 5}}},
      {std::string("\x02" "!ff05\x02" "\"0100", 12), {{'!', 0xFF, 5}, {'"', 1, 0}}},
      {std::string("\x02" "!F\x02" "#FF00", 9), {{'#', 0xFF, 0}}},  // a marker restarts
      {std::string("\x02" "!FG05\x02", 7), {}},                    // not hexadecimal
      {std::string("\x02" "!FF0", 5), {}},                         // cut short
      {std::string("xx\x02" "$0A0Byy", 9), {{'$', 0x0A, 0x0B}}},
      {std::string(), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> got;
    DaliReadAnswers(c.data, [&](const TDaliAnswer& a) {
      got.push_back({a.Tag, a.Code, a.Answer});
    });
    EXPECT_EQ(got, c.expect) << c.data;
  }
}

TEST(DaliReplyReader, TheSearchMapIsExactlyEightBytes) {
  uint64_t map = 0;
  ASSERT_TRUE(DaliReadSearchMap(std::string("\x01\x02\0\0\0\0\0\x80", 8), map));
  EXPECT_EQ(map, (1ull << 0) | (1ull << 9) | (1ull << 63));
  EXPECT_FALSE(DaliReadSearchMap(std::string(7, '\0'), map));
  EXPECT_FALSE(DaliReadSearchMap(std::string(9, '\0'), map));
}

}  // namespace
