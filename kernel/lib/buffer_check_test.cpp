/*
 * Pins down the check values, text lines, framing and parity of TBuffer by exact bytes, mostly as
 * a round trip: a value or frame is appended, the result compared, then checked or undone.
 * Refusals matter as much as successes, so content, and often the read position, is compared after
 * a failed call too. Buffers usually start with the position off zero, which shows whether a call
 * moved it. The table-driven tests print the case name on failure, and random data comes from
 * fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/buffer_test_support.h"
#include "kernel/lib/byte_string_test_support.h"
#include "kernel/lib/crc.h"

namespace {

using buffer_test::Loaded;
using buffer_test::Str;
using byte_string::Bytes;

// Bit-at-a-time CRC-32, the definition the sliced tables must match.
uint32_t Crc32Bitwise(uint32_t crc, const uint8_t* p, size_t n) {
  // Works low bit first with the reflected polynomial. The running value goes in and comes out
  // without a final complement, so a result can be passed back in to continue over more bytes.
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

TEST(BufferCrc, KnownAnswers) {
  Loaded l("123456789");
  // The flag changes only the start value of the CRC; the same nine digits give both results.
  EXPECT_EQ(l.b.Crc16(false), 0x4B37);
  EXPECT_EQ(l.b.Crc16(true), 0xBB3D);
  EXPECT_EQ(l.b.Crc32(), 0x340BC6D9u);
  // The common zip CRC-32 is the complement.
  EXPECT_EQ(~l.b.Crc32(), 0xCBF43926u);
}

TEST(BufferCrc, AppendedCrcChecksToZeroAndIsRemoved) {
  for (bool start_zero : {false, true}) {
    Loaded l("123456789");
    ASSERT_TRUE(l.b.AppendCrc16(start_zero));
    const uint16_t crc = start_zero ? 0xBB3D : 0x4B37;
    // The low byte goes first, so 0x4B37 is appended as 0x37, 0x4B. With that order and no final
    // complement, the CRC over content plus trailer comes to 0, which is all CheckCrc16 tests for.
    EXPECT_EQ(Str(l.b), "123456789" + Bytes({crc & 0xFF, crc >> 8}));
    EXPECT_EQ(l.b.Crc16(start_zero), 0);
    // Moves the position off 0, so the 0 expected below proves that a successful check rewinds.
    l.b.Seek(3);
    EXPECT_TRUE(l.b.CheckCrc16(start_zero));
    EXPECT_EQ(Str(l.b), "123456789");
    EXPECT_EQ(l.b.Position(), 0u);
  }
  Loaded l("123456789");
  ASSERT_TRUE(l.b.AppendCrc32());
  EXPECT_EQ(Str(l.b), "123456789" + Bytes({0xD9, 0xC6, 0x0B, 0x34}));
  EXPECT_EQ(l.b.Crc32(), 0u);
  l.b.Seek(3);
  EXPECT_TRUE(l.b.CheckCrc32());
  EXPECT_EQ(Str(l.b), "123456789");
  EXPECT_EQ(l.b.Position(), 0u);
}

TEST(BufferCrc, FailedChecksLeaveContentAndPosition) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::string damaged = "123456789";
  {
    TBuffer b;
    b.SetStr(damaged);
    b.AppendCrc32();
    damaged = Str(b);
    // Flips a single bit inside the content and leaves the trailer alone; a CRC detects every
    // single-bit error, so this case cannot pass by chance.
    damaged[4] ^= 0x10;
  }
  for (const Case& c : {Case{"empty", ""}, Case{"one byte", "x"}, Case{"three bytes", "abc"},
                        Case{"damaged", damaged}}) {
    Loaded l(c.content, c.content.empty() ? 0 : 1);
    EXPECT_FALSE(l.b.CheckCrc32()) << c.name;
    // Below two bytes the length guard of CheckCrc16 decides. Longer contents would be judged by
    // their actual CRC-16, which this table says nothing about.
    if (c.content.size() < 2) {
      EXPECT_FALSE(l.b.CheckCrc16(false)) << c.name;
    }
    EXPECT_EQ(Str(l.b), c.content) << c.name;
    EXPECT_EQ(l.b.Position(), c.content.empty() ? 0u : 1u) << c.name;
  }
}

// Appending to an empty buffer succeeds and adds nothing, so no trailer ever stands without
// content. TextCheckChar needs its own guard for this: the formula would turn a sum of 0 into 64,
// not 0.
TEST(BufferCrc, EmptyBufferHasZeroCheckValuesAndAppendsNothing) {
  TBuffer b;
  EXPECT_EQ(b.Crc16(false), 0);
  EXPECT_EQ(b.Crc32(), 0u);
  EXPECT_EQ(b.Sum8(), 0);
  EXPECT_EQ(b.NegSum8(), 0);
  EXPECT_EQ(b.Xor8(), 0);
  EXPECT_EQ(b.TextCheckChar(), 0);
  EXPECT_TRUE(b.AppendCrc16(false));
  EXPECT_TRUE(b.AppendCrc32());
  EXPECT_TRUE(b.AppendSum8Hex());
  EXPECT_TRUE(b.AppendNegSum8());
  EXPECT_TRUE(b.AppendXor8());
  EXPECT_TRUE(b.AppendTextCheck(true, 3));
  EXPECT_EQ(b.Count(), 0u);
}

// The sliced CRC-32 must equal the bitwise definition for every length and
// alignment, and chain across calls.
TEST(BufferCrc, SlicedCrc32MatchesBitwiseDefinition) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(300);
  for (auto& x : data) x = static_cast<uint8_t>(rng());
  for (size_t offset = 0; offset < 8; ++offset) {
    // Steps of 7 share no factor with 8, so the lengths run through every remainder modulo 8,
    // while the outer loop does the same for the start offset.
    for (size_t n = 0; n + offset <= data.size(); n += 7) {
      const uint32_t want = Crc32Bitwise(kCrc32Start, data.data() + offset, n);
      ASSERT_EQ(Crc32Update(kCrc32Start, data.data() + offset, n), want) << offset << " " << n;
      // Feeding the first half's result into the second call must give the one-call value,
      // including when a half is empty.
      const size_t half = n / 2;
      const uint32_t part = Crc32Update(kCrc32Start, data.data() + offset, half);
      ASSERT_EQ(Crc32Update(part, data.data() + offset + half, n - half), want);
    }
  }
  // Large blocks take the three-stream path; odd lengths leave a tail.
  std::vector<uint8_t> big(200000);
  for (auto& x : big) x = static_cast<uint8_t>(rng());
  // The lengths sit just below, at and just above 16384, then well beyond it. Data starts at index
  // 1, so the longest, 199999, ends exactly at the end of the 200000 bytes.
  for (size_t n : {16383u, 16384u, 16391u, 50001u, 199999u}) {
    const uint32_t want = Crc32Bitwise(kCrc32Start, big.data() + 1, n);
    EXPECT_EQ(Crc32Update(kCrc32Start, big.data() + 1, n), want) << n;
    EXPECT_EQ(Crc32Update(Crc32Update(kCrc32Start, big.data() + 1, 5), big.data() + 6, n - 5), want);
  }
}

TEST(BufferSums, ValuesAndAppends) {
  Loaded l(Bytes({1, 2, 3}));
  EXPECT_EQ(l.b.Sum8(), 6);
  // 256 - 6 = 250. In the next buffer 0x80 + 0x80 wraps to 0, and 0x100 - 0 must wrap to 0 as well
  // when cut to a byte.
  EXPECT_EQ(l.b.NegSum8(), 250);
  EXPECT_EQ(l.b.Xor8(), 0);
  Loaded zero(Bytes({0x80, 0x80}));
  EXPECT_EQ(zero.b.NegSum8(), 0);

  Loaded hex(Bytes({0xF0, 0x20}));
  // 0xF0 + 0x20 = 0x110, of which the low byte 0x10 is written as the two characters "1" and "0",
  // high digit first.
  ASSERT_TRUE(hex.b.AppendSum8Hex());
  EXPECT_EQ(Str(hex.b), Bytes({0xF0, 0x20}) + "10");

  Loaded neg(Bytes({1, 2, 3}));
  ASSERT_TRUE(neg.b.AppendNegSum8());
  // The appended byte completes the sum to a multiple of 256: 6 + 250 = 256, which reads as 0.
  EXPECT_EQ(neg.b.Sum8(), 0);
  Loaded x(Bytes({0x0F, 0xF1}));
  ASSERT_TRUE(x.b.AppendXor8());
  EXPECT_EQ(Str(x.b), Bytes({0x0F, 0xF1, 0xFE}));
}

// The checks differ in what they leave behind. CheckSum8 and CheckXor8 keep their byte and put the
// position at the end, whether they pass or not. CheckNegSum8 removes its byte and rewinds on
// success, but stays at the end on failure. CheckSum8Hex keeps its digits and always rewinds.
TEST(BufferSums, ChecksKeepOrRemoveTheirByteAndSetPosition) {
  struct Case {
    const char* name;
    std::string content;
    bool (TBuffer::*check)();
    bool ok;
    std::string after;  // content after the check
    uint32_t position;
  };
  const std::string sum_ok = Bytes({1, 2, 3, 6});
  // In the lower-case row 'a' + 'b' is 0x61 + 0x62 = 0xC3, so "c3" matches. A lone zero byte
  // passes CheckSum8 because the sum of no bytes is 0, whereas the hex form demands at least one
  // content byte before its two digits.
  const std::vector<Case> cases = {
      {"Sum8 ok", sum_ok, &TBuffer::CheckSum8, true, sum_ok, 4},
      {"Sum8 bad", Bytes({1, 2, 3, 7}), &TBuffer::CheckSum8, false, Bytes({1, 2, 3, 7}), 4},
      {"Sum8 single zero", Bytes({0}), &TBuffer::CheckSum8, true, Bytes({0}), 1},
      {"Sum8 empty", "", &TBuffer::CheckSum8, false, "", 0},
      {"Xor8 ok", Bytes({0x0F, 0xF1, 0xFE}), &TBuffer::CheckXor8, true, Bytes({0x0F, 0xF1, 0xFE}), 3},
      {"Xor8 empty", "", &TBuffer::CheckXor8, false, "", 0},
      {"NegSum8 ok", Bytes({1, 2, 3, 250}), &TBuffer::CheckNegSum8, true, Bytes({1, 2, 3}), 0},
      {"NegSum8 bad", Bytes({1, 2, 3, 251}), &TBuffer::CheckNegSum8, false, Bytes({1, 2, 3, 251}), 4},
      {"NegSum8 empty", "", &TBuffer::CheckNegSum8, false, "", 0},
      {"Sum8Hex upper", Bytes({0xF0, 0x20}) + "10", &TBuffer::CheckSum8Hex, true,
       Bytes({0xF0, 0x20}) + "10", 0},
      {"Sum8Hex lower", "ab" + std::string("c3"), &TBuffer::CheckSum8Hex, true, "abc3", 0},
      {"Sum8Hex wrong", "abC4", &TBuffer::CheckSum8Hex, false, "abC4", 0},
      // A non-hex character must not read as 0: "a" + "0G" would pass.
      {"Sum8Hex not hex", Bytes({0x00}) + "0G", &TBuffer::CheckSum8Hex, false, Bytes({0}) + "0G", 0},
      {"Sum8Hex too short", "00", &TBuffer::CheckSum8Hex, false, "00", 0},
  };
  for (const Case& c : cases) {
    Loaded l(c.content, c.content.empty() ? 0 : 1);
    // The outer parentheses are required: a call binds tighter than the member pointer operator.
    EXPECT_EQ((l.b.*c.check)(), c.ok) << c.name;
    EXPECT_EQ(Str(l.b), c.after) << c.name;
    EXPECT_EQ(l.b.Position(), c.position) << c.name;
  }
}

TEST(BufferTextCheck, CheckCharacter) {
  // 64 = 0x40: sum multiple of 64 gives 64; sum 1 gives 127.
  EXPECT_EQ(Loaded(Bytes({0x40})).b.TextCheckChar(), 64);
  // 0x80 + 0x80 = 256, whose low six bits are 0, so the formula gives 128 and 64 takes its place.
  // Results therefore stay within 64 to 127 and can never be mistaken for a terminator or a
  // control byte.
  EXPECT_EQ(Loaded(Bytes({0x80, 0x80})).b.TextCheckChar(), 64);
  EXPECT_EQ(Loaded(Bytes({1})).b.TextCheckChar(), 127);
  EXPECT_EQ(Loaded("A").b.TextCheckChar(), 128 - (65 & 63));
}

TEST(BufferTextCheck, AppendedLineChecksAndTrims) {
  for (uint8_t end : {uint8_t{3}, uint8_t{13}}) {
    for (bool lf : {false, true}) {
      Loaded l("STA\tREAD\tx");
      ASSERT_TRUE(l.b.AppendTextCheck(lf, end));
      const std::string line = Str(l.b);
      // Ten characters of text, then TAB, check character and terminator, and the LF if asked for.
      ASSERT_EQ(line.size(), 10u + 3 + (lf ? 1 : 0));
      EXPECT_EQ(line[10], '\t');
      EXPECT_EQ(static_cast<uint8_t>(line[12]), end);
      uint32_t sum = 0;
      // The first 12 bytes are the text, the added TAB and the check character. The TAB has to be
      // counted in the sum, or the total would miss the multiple of 64 by 9.
      for (size_t i = 0; i < 12; ++i) sum += static_cast<uint8_t>(line[i]);
      EXPECT_EQ(sum % 64, 0u);
      EXPECT_TRUE(l.b.CheckTextFrame());
      // The check character, terminator and what follows go; the TAB stays.
      EXPECT_EQ(Str(l.b), "STA\tREAD\tx\t");
      EXPECT_EQ(l.b.Position(), 0u);
    }
  }
}

TEST(BufferTextCheck, CheckTextFrameRefusesAndLeavesContent) {
  auto with_check = [](std::string text) {
    TBuffer b;
    b.SetStr(text);
    b.AppendTextCheck(false, 13);
    return Str(b);
  };
  std::string damaged = with_check("STA\tREAD");
  // Turns 'T' into 'U', which raises the sum by 1 and off the multiple of 64.
  damaged[1] ^= 1;
  struct Case {
    const char* name;
    std::string line;
  };
  // Two rows have a sum that would pass: four blanks give 128 and the single 0x40 gives 64. Only
  // the all-blank rule and the two-byte minimum refuse them. The cut at 10 characters removes just
  // the CR from an 11-byte line.
  for (const Case& c : {
           Case{"no terminator", with_check("STA\tREAD").substr(0, 10)},
           Case{"damaged", damaged},
           // Without its check character a line is refused, even one ending
           // in a blank.
           Case{"blank without sum", "STA\tREAD \r"},
           Case{"all blanks", "    \r"},
           Case{"one byte", "\x40\r"},
           Case{"empty", "\r"},
       }) {
    Loaded l(c.line);
    EXPECT_FALSE(l.b.CheckTextFrame()) << c.name;
    EXPECT_EQ(Str(l.b), c.line) << c.name;
    EXPECT_EQ(l.b.Position(), 1u) << c.name;
  }
}

TEST(BufferTextCheck, CheckTextFrameDropsControlBytesAndTail) {
  TBuffer b;
  b.SetStr("AB\tCD");
  b.AppendTextCheck(false, 3);
  std::string line = Str(b);
  // Control bytes in the line are not counted and disappear; bytes after the
  // terminator go too.
  line.insert(2, "\x01\x02");
  // The scan stops at the first ETX or CR, so these bytes never enter the sum.
  line += "garbage";
  Loaded l(line);
  EXPECT_TRUE(l.b.CheckTextFrame());
  EXPECT_EQ(Str(l.b), "AB\tCD\t");
}

TEST(BufferTextLine, CutsLinesAndWaitsForTheRest) {
  TBuffer stream;
  stream.SetStr("AB\tC1\r\nDE");
  std::unique_ptr<TBuffer> line;
  // Starts as true to show that the call clears it.
  bool error = true;
  uint8_t terminator = 0;
  ASSERT_TRUE(stream.ExtractTextLine(line, error, terminator, false));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Str(*line), "AB\tC1\r");
  EXPECT_FALSE(error);
  EXPECT_EQ(terminator, 13);
  EXPECT_EQ(Str(stream), "\nDE");
  // The LF goes; the start of the next line waits.
  EXPECT_FALSE(stream.ExtractTextLine(line, error, terminator, false));
  EXPECT_EQ(line, nullptr);
  EXPECT_FALSE(error);
  EXPECT_EQ(Str(stream), "DE");
  stream.AppendStr("F\x03" "rest");
  ASSERT_TRUE(stream.ExtractTextLine(line, error, terminator, true));
  EXPECT_EQ(Str(*line), "DEF\x03");
  EXPECT_EQ(terminator, 3);
  EXPECT_EQ(Str(stream), "rest");
}

TEST(BufferTextLine, StreamRules) {
  struct Case {
    const char* name;
    std::string stream;
    bool ok;
    std::string line;  // when ok
    bool error;
    std::string left;
  };
  // A line needs two bytes before its terminator, so "A" and "X" are dropped. Bytes are judged
  // without bit 7 but delivered unchanged: 0x8D ends a line as CR and keeps its top bit. The two
  // errors differ: a bad escape loses only its two bytes, while another control byte takes
  // everything before it along.
  const std::vector<Case> cases = {
      {"short runs are dropped", "A\r\rX\rXYZ\r", true, "XYZ\r", false, ""},
      {"bit 7 is ignored", Bytes({0xC1, 0xC2, 0x8D}) + "n", true, Bytes({0xC1, 0xC2, 0x8D}), false,
       "n"},
      {"STX and TAB belong to a line", "\x02\tA\x03", true, "\x02\tA\x03", false, ""},
      {"ESC W and two bytes are cut out", "AB\x1bWxyCD\r", true, "ABCD\r", false, ""},
      {"ESC W waits for its bytes", "AB\x1bWx", false, "", false, "AB\x1bWx"},
      {"lone ESC waits", "AB\x1b", false, "", false, "AB\x1b"},
      {"ESC other is an error", "AB\x1bQCD\r", false, "", true, "ABCD\r"},
      {"other control is an error", "AB\x01" "CD\r", false, "", true, "CD\r"},
      {"no terminator keeps all", "ABCDEF", false, "", false, "ABCDEF"},
      {"LFs are dropped", "\n\n\nAB", false, "", false, "AB"},
  };
  for (const Case& c : cases) {
    TBuffer stream;
    stream.SetStr(c.stream);
    // Holds a buffer beforehand, so the null expected on failure proves that an old line is not
    // left in place.
    std::unique_ptr<TBuffer> line = std::make_unique<TBuffer>();
    bool error = false;
    uint8_t terminator = 0;
    EXPECT_EQ(stream.ExtractTextLine(line, error, terminator, false), c.ok) << c.name;
    if (c.ok) {
      ASSERT_NE(line, nullptr) << c.name;
      EXPECT_EQ(Str(*line), c.line) << c.name;
    } else {
      EXPECT_EQ(line, nullptr) << c.name;
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(Str(stream), c.left) << c.name;
  }
}

TEST(BufferTextLine, StationField) {
  struct Case {
    const char* name;
    std::string station;
    std::string line;
    bool ok;
    std::string field;
    std::string left;
  };
  // The field may be any beginning of the station name, but not longer than it. For "*" and the
  // quote only the first byte counts, so the rest of the field is returned unchecked and even an
  // empty station name accepts it. Without a TAB the whole buffer is the field.
  const std::vector<Case> cases = {
      {"whole name", "PARIS", "PARIS\tREAD", true, "PARIS", "READ"},
      {"beginning, any case", "PARIS", "par\tREAD", true, "par", "READ"},
      {"other station", "PARIS", "LYON\tREAD", false, "", "LYON\tREAD"},
      {"longer than the name", "PAR", "PARIS\tREAD", false, "", "PARIS\tREAD"},
      {"star for all", "PARIS", "*\tREAD", true, "*", "READ"},
      {"quote for all", "", "\"x y\tREAD", true, "\"x y", "READ"},
      {"no station name", "", "PARIS\tREAD", false, "", "PARIS\tREAD"},
      // An empty first field names no station.
      {"empty field", "PARIS", "\tREAD", false, "", "\tREAD"},
      {"only a field", "PARIS", "PA", true, "PA", ""},
  };
  for (const Case& c : cases) {
    Loaded l(c.line);
    // A refused line must clear the old text too.
    std::string field = "stale";
    EXPECT_EQ(l.b.TakeStationField(c.station, field), c.ok) << c.name;
    EXPECT_EQ(field, c.field) << c.name;
    EXPECT_EQ(Str(l.b), c.left) << c.name;
  }
}

TEST(BufferFraming, StuffAndUnstuff) {
  Loaded l(Bytes({1, 16, 2, 3, 4}));
  ASSERT_TRUE(l.b.FrameStuff(16, 2, 128, 3));
  // Each special byte becomes 16 followed by itself plus 128: 16 gives 16, 144; 2 gives 16, 130; 3
  // gives 16, 131. Five bytes grow to ten with the frame bytes.
  EXPECT_EQ(Str(l.b), Bytes({2, 1, 16, 144, 16, 130, 16, 131, 4, 3}));
  EXPECT_EQ(l.b.Position(), 0u);
  TBuffer inner;
  // Unstuff knows nothing of the start and end bytes, so they are taken off first.
  inner.SetStr(Str(l.b).substr(1, 8));
  ASSERT_TRUE(inner.Unstuff(16, 128));
  EXPECT_EQ(Str(inner), Bytes({1, 16, 2, 3, 4}));

  TBuffer empty;
  EXPECT_TRUE(empty.FrameStuff(16, 2, 128, 3));
  EXPECT_EQ(empty.Count(), 0u);
  EXPECT_TRUE(empty.Unstuff(16, 128));
}

TEST(BufferFraming, RoundTripsEveryByteValue) {
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    std::string data(rng() % 200, '\0');
    // Three in eight bytes are drawn from 2 to 16, a range holding the start, end and escape
    // values, so escaping happens often; the rest can be any byte.
    for (char& c : data) c = static_cast<char>(rng() % 8 < 3 ? 2 + rng() % 15 : rng());
    TBuffer b(0, 0);  // no spare room: framing must grow the block
    b.SetStr(data);
    ASSERT_TRUE(b.FrameStuff(16, 2, 128, 3));
    std::string framed = Str(b);
    if (data.empty()) {
      EXPECT_EQ(framed, "");
      // Empty content gets no frame, so there is no first or last byte to look at below.
      continue;
    }
    ASSERT_EQ(framed.front(), 2);
    ASSERT_EQ(framed.back(), 3);
    const std::string inner = framed.substr(1, framed.size() - 2);
    // No bare start or end byte may remain inside, otherwise a receiver could not find the frame's
    // limits.
    EXPECT_EQ(inner.find_first_of(std::string("\x02\x03", 2)), std::string::npos);
    b.SetStr(inner);
    ASSERT_TRUE(b.Unstuff(16, 128));
    EXPECT_EQ(Str(b), data);
  }
}

TEST(BufferFraming, EscapeWithoutPartnerIsRefused) {
  // In the last row the first 16 has its partner and only the final one lacks it. The whole buffer
  // is scanned before any byte is rewritten, which is why the content survives the refusal.
  for (const std::string& bad : {Bytes({16}), Bytes({1, 2, 16}), Bytes({16, 144, 5, 16})}) {
    Loaded l(bad);
    EXPECT_FALSE(l.b.Unstuff(16, 128));
    EXPECT_EQ(Str(l.b), bad);
  }
  // An escaped escape at the end is whole.
  Loaded l(Bytes({5, 16, 144}));
  EXPECT_TRUE(l.b.Unstuff(16, 128));
  EXPECT_EQ(Str(l.b), Bytes({5, 16}));
}

TEST(BufferParity, SetAndStrip) {
  struct Case {
    uint8_t in, even, odd;
  };
  // Parity counts all eight bits and toggles bit 7 when it is wrong, so the bit can also be
  // cleared: 0x81 has two bits set, stays for even and becomes 0x01 for odd.
  for (const Case& c : {Case{0x01, 0x81, 0x01}, Case{0x03, 0x03, 0x83}, Case{0x00, 0x00, 0x80},
                        Case{0x7F, 0xFF, 0x7F}, Case{0x81, 0x81, 0x01}}) {
    const std::string in = Bytes({c.in});
    Loaded even(in), odd(in), strip(in);
    even.b.SetEvenParity();
    odd.b.SetOddParity();
    strip.b.StripParity();
    EXPECT_EQ(Str(even.b), Bytes({c.even})) << int{c.in};
    EXPECT_EQ(Str(odd.b), Bytes({c.odd})) << int{c.in};
    EXPECT_EQ(Str(strip.b), Bytes({c.in & 0x7F})) << int{c.in};
  }
  Loaded l(Bytes({0x81, 0x01}));
  l.b.StripParity();
  EXPECT_EQ(Str(l.b), Bytes({0x01, 0x01}));
}

}  // namespace
