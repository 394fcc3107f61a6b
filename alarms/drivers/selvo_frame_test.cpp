// The Selvo frames the station sends and the reader of what it receives.
#include "alarms/drivers/selvo_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"

namespace {

using namespace selvo;

// A frame as a transmitter sends it: the text and its check character.
std::string Checked(const std::string& text) { return text + char(SelvoCheckChar(text)); }

std::vector<std::pair<char, std::string>> ReadAll(TSelvoReader& reader) {
  std::vector<std::pair<char, std::string>> frames;
  std::string frame;
  char type = 0;
  for (TSelvoCut cut = reader.Next(frame, type); cut != TSelvoCut::kWait;
       cut = reader.Next(frame, type)) {
    if (cut == TSelvoCut::kFrame) frames.emplace_back(type, frame);
    if (cut == TSelvoCut::kBadCheck) frames.emplace_back('!', "");
  }
  return frames;
}

TEST(SelvoFrame, PollAndCheckCharacter) {
  // 27 + 53 + 80 + 78 = 238, 238 mod 64 = 46, 128 - 46 = 82: "R".
  EXPECT_EQ(SelvoCheckChar(SelvoPollText()), 'R');
  // A sum that is a multiple of 64 gives 64.
  EXPECT_EQ(SelvoCheckChar(std::string("\x40", 1)), 64);
  // Framed: check character and CR, with even parity ("R" has three one
  // bits, ESC two, "5" four, "P" two, "N" four, CR three).
  const std::string framed = SelvoFramed(SelvoPollText());
  const std::string want = {char(0x1B), char(0x35), char(0x50), char(0x4E), char(0xD2), char(0x8D)};
  EXPECT_EQ(framed, want);
  for (const char c : framed) EXPECT_EQ(__builtin_popcount(uint8_t(c)) % 2, 0);
  EXPECT_EQ(SelvoEndOfDialogue(), std::string("    \x1b" "9g"));
}

TEST(SelvoFrame, EventReplyLayout) {
  TSelvoEvent e;
  e.Id = 123456;
  e.Date = EncodeSecs(2024, 3, 5, 7, 8, 9);
  e.TypeLetter = 'A';
  e.Group = 3;
  e.Point = 12;
  e.ClassLabel = "Digital input";
  e.Status = "Alarm on pump 2 too long to fit";
  e.Label = "Pump 2";
  const std::string q = SelvoQFrame(&e);
  ASSERT_EQ(q.size(), kSelvoQLength);
  EXPECT_EQ(q.substr(0, 4), "\x1b" "5QN");
  EXPECT_EQ(q.substr(4, 6), "[3456]");
  EXPECT_EQ(q.substr(10, 14), "[050324070809]");
  EXPECT_EQ(q.substr(24, 20), "[........][........]");
  EXPECT_EQ(q.substr(44, 9), "[D][A][3]");
  EXPECT_EQ(q.substr(53, 34), "[012 Digital input" + std::string(15, ' ') + "]");
  EXPECT_EQ(q.substr(87, 18), "[Alarm on pump 2 ]");
  EXPECT_EQ(q.substr(105, 34), "[Pump 2                          ]");

  const std::string empty = SelvoQFrame(nullptr);
  ASSERT_EQ(empty.size(), kSelvoQLength);
  EXPECT_EQ(empty.substr(4, 6), "[....]");
  EXPECT_EQ(empty.find_first_not_of(".[]", 4), std::string::npos);

  // A point number past 999 and a group past 15 stay in their fields.
  e.Point = 5000;
  e.Group = 40;
  const std::string clamped = SelvoQFrame(&e);
  EXPECT_EQ(clamped.substr(53, 5), "[999 ");
  EXPECT_EQ(clamped.substr(50, 3), "[?]");
}

TEST(SelvoFrame, AlarmReadBackFromAReply) {
  TSelvoEvent e;
  e.Id = 42;
  e.Date = EncodeSecs(2025, 12, 31, 23, 59, 58);
  e.TypeLetter = '.';
  e.Point = 7;
  e.Status = "Open";
  e.Label = "Door";
  TSelvoAlarm a;
  ASSERT_TRUE(SelvoReadAlarm(SelvoQFrame(&e), a));
  EXPECT_TRUE(a.Present);
  EXPECT_EQ(a.TypeChar, '.');  // a received "." is a disappearance (the journal's table)
  EXPECT_EQ(a.Point, 7);
  EXPECT_EQ(a.Status, "Open");
  EXPECT_EQ(a.Label, "Door");
  EXPECT_EQ(a.Date, e.Date);
  ASSERT_TRUE(SelvoReadAlarm(SelvoQFrame(nullptr), a));
  EXPECT_FALSE(a.Present);
  EXPECT_FALSE(SelvoReadAlarm("\x1b" "5QN[....]", a));
  // The point field: three digits, "-" first for a negative one; anything
  // else reads as no point (the fuzz target found "9e9" read as a number).
  const struct {
    const char* field;
    int point;
  } points[] = {{"007", 7}, {"-12", -12}, {"999", 999}, {"9e9", 0}, {"1 2", 0}, {"---", 0}};
  for (const auto& c : points) {
    std::string frame = SelvoQFrame(&e);
    frame.replace(54, 3, c.field);
    ASSERT_TRUE(SelvoReadAlarm(frame, a)) << c.field;
    EXPECT_EQ(a.Point, c.point) << c.field;
  }
}

TEST(SelvoReader, FramesOutOfTheStream) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::pair<char, std::string>> frames;
    size_t held;
  };
  const std::string p = Checked("\x1b" "5PN");
  const std::string r = Checked("\x1b" "5R");
  const std::string ack = "\x1b" "5\x06";
  const std::string q = Checked(SelvoQFrame(nullptr));
  const std::vector<Case> cases = {
      {"poll", p, {{'P', "\x1b" "5PN"}}, 0},
      {"garbage and CR around", "xy\r" + p + "\r" + r, {{'P', "\x1b" "5PN"}, {'R', "\x1b" "5R"}}, 0},
      // The ACK frame is three bytes: no room for a check character, so
      // none is asked; one sent after it is dropped as garbage.
      {"ack frame", ack, {{'\x06', "\x1b" "5\x06"}}, 0},
      {"ack frame with a check character", ack + "p" + r,
       {{'\x06', "\x1b" "5\x06"}, {'R', "\x1b" "5R"}}, 0},
      {"long reply", q + "\r", {{'Q', SelvoQFrame(nullptr)}}, 1},
      {"incomplete waits", p.substr(0, 3), {}, 3},
      {"two bytes wait", "\x1b" "5", {}, 2},
      // A bad check character empties what is held, the frame behind too.
      {"bad check", "\x1b" "5PNQ" + r, {{'!', ""}}, 0},
      // An unknown type is dropped up to the next ESC "5".
      {"unknown type", "\x1b" "5Zjunk" + r, {{'R', "\x1b" "5R"}}, 0},
      {"unknown type then partial", "\x1b" "5Z" + p.substr(0, 4), {}, 4},
      // "F" needs its fourth byte to know its length.
      {"F waits for its fourth byte", "\x1b" "5F", {}, 3},
      {"F long", Checked("\x1b" "5FN" + std::string(243, 'a')),
       {{'F', "\x1b" "5FN" + std::string(243, 'a')}}, 0},
      {"F short", Checked("\x1b" "5Fx" + std::string(122, 'a')),
       {{'F', "\x1b" "5Fx" + std::string(122, 'a')}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSelvoReader reader;
    EXPECT_EQ(reader.Append(c.stream), c.stream.size());
    EXPECT_EQ(ReadAll(reader), c.frames);
    EXPECT_EQ(reader.Held(), c.held);
  }
}

TEST(SelvoReader, ParityIsClearedAndTheBufferBounded) {
  TSelvoReader reader;
  reader.Append(SelvoFramed("\x1b" "5R"));
  EXPECT_EQ(ReadAll(reader), (std::vector<std::pair<char, std::string>>{{'R', "\x1b" "5R"}}));
  // A stream of one endless unknown frame is never held past the bound, and
  // the frame after it is still read.
  std::string noise;
  for (int i = 0; i < 200; ++i) noise += "\x1b" "5Z0123456789";
  const std::string stream = noise + Checked("\x1b" "5PN");
  std::string_view rest = stream;
  std::vector<std::pair<char, std::string>> frames;
  while (!rest.empty()) {
    const size_t taken = reader.Append(rest);
    ASSERT_GT(taken, 0u);
    EXPECT_LE(reader.Held(), kSelvoHeldMax);
    rest.remove_prefix(taken);
    for (auto& f : ReadAll(reader)) frames.push_back(f);
  }
  EXPECT_EQ(frames, (std::vector<std::pair<char, std::string>>{{'P', "\x1b" "5PN"}}));
}

}  // namespace
