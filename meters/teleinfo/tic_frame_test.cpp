/*
 * Checks the checksum rules, the cutting of a byte stream into frames, and the name tables. Groups
 * come from the test support builders or are written out by hand; the assembler tests keep one
 * TTicAssembly across calls, since what is left in it is part of what they check.
 */
#include "meters/teleinfo/tic_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "meters/teleinfo/tic_test_support.h"

namespace {

TEST(TicFrame, ChecksumsOfBothModes) {
  // Historic: label, space and value; standard: up to the tab before the sum.
  const std::string historic = TicHistoricGroup("BASE", "012345678");
  // Summed here by hand, so that the builder, which uses TicChecksum itself, is not its own proof.
  unsigned sum = 0;
  for (char c : std::string("BASE 012345678")) sum += uint8_t(c);
  EXPECT_EQ(historic.back(), '\r');
  EXPECT_EQ(historic[historic.size() - 2], char(((sum & 0xFF) & 0x3F) + 0x20));
  std::string_view body;
  // Drops the LF in front and the CR at the end, neither of which belongs to the group
  // TicCheckGroup expects.
  EXPECT_TRUE(TicCheckGroup(std::string_view(historic).substr(1, historic.size() - 2), false, body));
  EXPECT_EQ(body, "BASE 012345678");

  const std::string standard = TicStandardGroup("EAST", "012345678");
  sum = 0;
  for (char c : std::string("EAST\t012345678\t")) sum += uint8_t(c);
  EXPECT_EQ(standard[standard.size() - 2], char(((sum & 0xFF) & 0x3F) + 0x20));
  EXPECT_TRUE(TicCheckGroup(std::string_view(standard).substr(1, standard.size() - 2), true, body));
  EXPECT_EQ(body, "EAST\t012345678");
  // A group read by the other mode's rule fails.
  EXPECT_FALSE(TicCheckGroup(std::string_view(standard).substr(1, standard.size() - 2), false, body));
  // A sum past 255 is taken modulo 256 before its low six bits.
  EXPECT_EQ(TicChecksum("\xFF\xFF"), char(((0x1FE & 0xFF) & 0x3F) + 0x20));
  EXPECT_EQ(TicChecksum("IINST 002"), 'Y');
  EXPECT_FALSE(TicCheckGroup("A", false, body));
  EXPECT_FALSE(TicCheckGroup("IINST 002J", false, body));  // no separator before the sum
}

TEST(TicFrame, AssemblerKeepsTheLastStartBeforeTheEnd) {
  TTicAssembly a;
  // The literal is split because 'c' is a hex digit and would otherwise be read as part of the
  // \x02 escape.
  EXPECT_FALSE(TicAssembleFrame("noise\x02" "cut short", a));
  EXPECT_EQ(a.buffer, "\x02" "cut short");
  // The STX after the ETX opens the next frame; only one before the ETX can start this frame, so
  // "cut short" is dropped and "\x02\nB" stays.
  EXPECT_TRUE(TicAssembleFrame("\x02\nA 1 X\r\x03" "\x02\nB", a));
  EXPECT_EQ(TicTakeFrame(a), "\x02\nA 1 X\r\x03");
  EXPECT_EQ(a.buffer, "\x02\nB");
  EXPECT_FALSE(TicAssembleFrame("", a));
  EXPECT_TRUE(TicAssembleFrame(" 2 Y\r\x03", a));
  EXPECT_EQ(TicTakeFrame(a), "\x02\nB 2 Y\r\x03");
  EXPECT_TRUE(a.buffer.empty());
  EXPECT_EQ(TicTakeFrame(a), "");
}

TEST(TicFrame, AssemblerFedOneByteAtATimeFindsEachFrame) {
  const std::string frame = TicFrame({TicHistoricGroup("ADCO", "012345678901"), TicHistoricGroup("PAPP", "00750")});
  // Two stray bytes, a whole frame, one broken off after 5 bytes, and a whole one: two frames must
  // come out.
  const std::string line = "xx" + frame + frame.substr(0, 5) + frame;
  TTicAssembly a;
  std::vector<std::string> frames;
  for (char c : line) {
    if (TicAssembleFrame(std::string_view(&c, 1), a)) frames.push_back(TicTakeFrame(a));
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], frame);
  EXPECT_EQ(frames[1], frame);
}

TEST(TicFrame, AssemblerDropsALineWithoutFrameEnds) {
  TTicAssembly a;
  const std::string chunk(1000, 'A');
  EXPECT_FALSE(TicAssembleFrame("\x02", a));
  size_t largest = 0;
  // The STX and nine chunks make 9001 bytes and are kept; the tenth makes 10001, over the cap, and
  // empties the buffer. The later chunks have no STX and are dropped.
  for (int i = 0; i < 30; ++i) {
    EXPECT_FALSE(TicAssembleFrame(chunk, a));
    largest = std::max(largest, a.buffer.size());
  }
  EXPECT_LE(largest, kTicAssemblyCap + chunk.size());
  EXPECT_LT(a.buffer.size(), kTicAssemblyCap);
  // A line without any STX keeps nothing.
  TTicAssembly b;
  EXPECT_FALSE(TicAssembleFrame(chunk, b));
  EXPECT_TRUE(b.buffer.empty());
}

TEST(TicFrame, PeriodNamesAndEnergyLabels) {
  struct Case {
    const char* text;
    uint8_t period;
  } cases[] = {{"HPH", 2}, {"hch", 3}, {"P", 1}, {"HC", 12}, {"?", 0}, {"XYZ", 0}, {"HPHxxxxx", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(TicPeriodIndex(c.text), c.period) << c.text;
  EXPECT_EQ(TicPeriodName(8), "JA");
  EXPECT_EQ(TicPeriodName(40), "?");
  EXPECT_EQ(TicEnergyIndex("EAP_s"), 0);
  EXPECT_EQ(TicEnergyIndex("er-p_i"), 5);
  EXPECT_EQ(TicEnergyIndex("PS"), 6);
  EXPECT_EQ(TicEnergyIndex("EA_s"), -1);
}

}  // namespace
