/*
 * Pins the hash to literal values, then follows a birth record through its life: BirthFill lays it
 * out, BirthScramble adds the check and makes the text, BirthUnscramble rebuilds and verifies it.
 * Most cases pass a fixed R so that a failure can be repeated. Scrambling works in place, so a
 * test that needs the plain record afterwards scrambles a copy.
 */
#include "services/codes/birth_record.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace {

// Byte i holds 0x40 + i, so a copied byte tells its source offset: 0x58 in a record came from
// header byte 24.
std::array<uint8_t, kBirthHeaderSize> Header() {
  std::array<uint8_t, kBirthHeaderSize> h{};
  std::iota(h.begin(), h.end(), uint8_t{0x40});
  return h;
}

// The lengths 3, 11, 1 and 60 leave 3, 3, 1 and 0 bytes after the four-byte blocks, so both odd
// tails and the case with no tail are covered.
TEST(SuperFastHash, Vectors) {
  EXPECT_EQ(SuperFastHash({}), 0u);
  const uint8_t odd[] = {0x01, 0x02, 0x83};
  // The last byte reads as 131: the signed reading would give 0x63CC956B.
  EXPECT_EQ(SuperFastHash(odd), 0x4E23A63Eu);
  const std::string_view hello = "hello world";
  EXPECT_EQ(SuperFastHash({reinterpret_cast<const uint8_t*>(hello.data()), hello.size()}),
            0xA68C6882u);
  const uint8_t one[] = {0x80};
  EXPECT_EQ(SuperFastHash(one), 0x5D4C226Bu);
  std::array<uint8_t, 60> counting{};
  std::iota(counting.begin(), counting.end(), uint8_t{0});
  EXPECT_EQ(SuperFastHash(counting), 0x9BFF3AF5u);
}

TEST(BirthRecord, FillLaysOutTheFields) {
  TBirthRecord r;
  // The filler makes a byte that BirthFill fails to clear show up as 0xEE in the comparison.
  r.fill(0xEE);
  const auto h = Header();
  BirthFill(h, 0x11223344, 0x5566, 0x778899AA, 0x01020304, r);
  const TBirthRecord want = {
      0x44, 0x33, 0x22, 0x11,                          // time
      0x58, 0x59, 0x5A, 0x5B,                          // header word at 24
      0x66, 0x55,                                      // sequence
      0x42, 0x43,                                      // header word at 2
      0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
      0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // header 28..47
      0x70, 0x71,                                      // header word at 48
      0, 0,                                            // zero
      0, 0, 0, 0,                                      // check, not yet made
      0xAA, 0x99, 0x88, 0x77,                          // account
      0x04, 0x03, 0x02, 0x01,                          // flags
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(r, want);
  EXPECT_EQ(BirthTime(r), 0x11223344u);
  EXPECT_EQ(BirthSequence(r), 0x5566);
  EXPECT_EQ(BirthAccount(r), 0x778899AAu);
  EXPECT_EQ(BirthFlags(r), 0x01020304u);
  BirthClear(r);
  EXPECT_EQ(r, TBirthRecord{});
}

TEST(BirthRecord, ScrambleRoundTripsForAnyR) {
  const auto h = Header();
  TBirthRecord original;
  BirthFill(h, 789000000, 42, 1234, 0, original);
  // 255 and 256 lie on either side of the byte border, and 998 is the upper limit: it travels as 3
  // in byte 0 and 230 in byte 11, since 3 * 256 + 230 = 998.
  for (uint16_t r : {0, 1, 255, 256, 500, 998}) {
    SCOPED_TRACE(r);
    TBirthRecord sent = original;
    const TBirthText text = BirthScramble(sent, r);
    EXPECT_EQ((text[0] << 8) | text[11], r);
    TBirthRecord got;
    ASSERT_TRUE(BirthUnscramble(got, text));
    TBirthRecord expected = original;
    // Every field but the check comes back.
    for (size_t i = 0; i < kBirthRecordSize; ++i) {
      // The original was never scrambled, so its check is still 0, while the rebuilt record
      // carries the computed one.
      if (i >= kBirthCheckOffset && i < kBirthCheckOffset + 4) continue;
      EXPECT_EQ(got[i], expected[i]) << i;
    }
    EXPECT_NE(BirthCheck(got), 0u);
  }
  // The drawn R stays in 0..998.
  for (int i = 0; i < 200; ++i) {
    // A fresh copy each time, because the call overwrites its argument with the scrambled bytes.
    TBirthRecord sent = original;
    const TBirthText text = BirthScramble(sent);
    EXPECT_LE((text[0] << 8) | text[11], 998);
  }
}

TEST(BirthRecord, AnyChangedByteIsRefused) {
  TBirthRecord r;
  BirthFill(Header(), 1, 2, 3, 4, r);
  const TBirthText text = BirthScramble(r, 321);
  for (size_t at = 0; at < kBirthTextSize; ++at) {
    for (uint8_t delta : {uint8_t{1}, uint8_t{0x80}, uint8_t{0xFF}}) {
      TBirthText changed = text;
      // XOR with a nonzero delta is certain to change the byte; the three deltas flip the lowest
      // bit, the highest bit and all eight.
      changed[at] = static_cast<uint8_t>(changed[at] ^ delta);
      TBirthRecord got;
      // R's bytes (0 and 11) are not protected; every other byte is.
      EXPECT_EQ(BirthUnscramble(got, changed), at == 0 || at == 11) << at;
    }
  }
}

TEST(BirthRecord, OtherLengthsLeaveTheRecord) {
  TBirthRecord r;
  // A nonzero filler shows that a refused text writes nothing, and later that BirthFill clears
  // what a short header cannot supply.
  r.fill(7);
  const std::array<uint8_t, 61> short_text{};
  EXPECT_FALSE(BirthUnscramble(r, short_text));
  const std::array<uint8_t, 63> long_text{};
  EXPECT_FALSE(BirthUnscramble(r, long_text));
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(r[59], 7);
  // A short header gives zeros for what it lacks.
  const uint8_t header[4] = {1, 2, 3, 4};
  BirthFill(header, 0, 0, 0, 0, r);
  // The header word at 2 is present, so its first byte, 3, lands at offset 10; the word at 24 is
  // missing, so offset 4 becomes 0 instead of keeping 7.
  EXPECT_EQ(r[10], 3);
  EXPECT_EQ(r[4], 0);
}

}  // namespace
