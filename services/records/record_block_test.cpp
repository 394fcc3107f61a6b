/*
 * Tests the stored block and its ring: exact bytes against a hand-written hex fixture, spoiled
 * headers that must be dropped with the right reason, and walks, resizes and time lookups against
 * values worked out in the test. Several tests use Filled, which gives record number n the time 10
 * x n, so that an expected time follows from the record number.
 */
#include "services/records/record_block.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kernel/lib/buffer.h"

namespace {

// Stops at the end of the block, so a block that is too short shows as a shorter text and not as a
// read past the buffer.
std::string Hex(const TBuffer& b, uint32_t from, uint32_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint32_t i = from; i < from + n && i < b.Count(); ++i) {
    out += kDigits[b.Data()[i] >> 4];
    out += kDigits[b.Data()[i] & 15];
  }
  return out;
}

std::string Zeros(int bytes) { return std::string(size_t(bytes) * 2, '0'); }

// Adds an integer and a double to the three default fields, which makes records of 4 + 1 + 1 + 4 +
// 8 = 18 bytes.
TVCAFieldTable TwoFields() {
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  t.Count = 5;
  t.Field(4).Name = "I";
  t.Field(4).Kind = kVCAKindInteger;
  t.Field(5).Name = "D";
  t.Field(5).Kind = kVCAKindDouble;
  return t;
}

// Times 10, 20, ... in a ring of max slots, n records made.
TBuffer* Filled(TBuffer& b, int32_t max, int n) {
  // The caller's buffer is handed back by address so that a ring can be made on it in one
  // expression; it must outlive that ring.
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  VCACheckBlock(b, t, max, false);
  TVCARing ring(b, max);
  for (int i = 1; i <= n; ++i) ring.Append(i * 10);
  return &b;
}

TEST(VCABlock, StoredLayoutMatchesTheHexFixture) {
  TBuffer b;
  TVCAFieldTable t = TwoFields();
  EXPECT_EQ(VCACheckBlock(b, t, 5, false).Result, TVCACheck::Built);
  ASSERT_EQ(b.Count(), 256u + 18u * 5u);
  TVCARing ring(b, 5);
  const uint32_t slot = ring.Append(0x11223344);
  ASSERT_EQ(slot, 1u);
  uint8_t* at = ring.RecordAddress(slot);
  VCAWriteByte(at + 4, 1);
  VCAWriteByte(at + 5, 0);
  VCAWriteInt(at + 6, -2);
  VCAWriteDouble(at + 10, 1.5);
  ring.SetAckTime(0x01020304);
  b.Data()[240] = 0xAB;  // bytes 238..255 are kept as found
  // In order: header size 256 and format 1, newest time, record size 18 (0x12), count 1, newest
  // slot 1, then the offsets 0, 4, 5, 6 and 10, each low byte first.
  EXPECT_EQ(Hex(b, 0, 40),
            "00010100" "44332211" "12000000" "01000000" "01000000"
            "0000" "0400" "0500" "0600" "0a00" "0000" "0000" "0000" "0000" "0000");
  EXPECT_EQ(Hex(b, 40, 186), Zeros(186));
  EXPECT_EQ(Hex(b, 226, 30), "04030201" + Zeros(8) + "0000" "ab" + Zeros(15));
  EXPECT_EQ(Hex(b, 256, 18), "44332211" "01" "00" "feffffff" "000000000000f83f");
  // The four unused slots: 4 x 18 = 72 bytes.
  EXPECT_EQ(Hex(b, 274, 72), Zeros(72));
  // The same table and size take the block as it is.
  const std::string before(b.View());
  EXPECT_EQ(VCACheckBlock(b, t, 5, false).Result, TVCACheck::Taken);
  EXPECT_EQ(b.View(), before);
}

TEST(VCABlock, DefaultTableBlock) {
  TBuffer b;
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  VCACheckBlock(b, t, 10, false);
  EXPECT_EQ(b.Count(), 256u + 6u * 10u);
  EXPECT_EQ(VCAGet32(b, vca_block::kOffRecordSize), 6u);
  EXPECT_EQ(Hex(b, 20, 6), "000004000500");
}

TEST(VCABlock, MismatchesAreDroppedAndSaid) {
  struct Case {
    const char* what;
    void (*spoil)(TBuffer&);
    const char* why;
    uint32_t lost = 4;  // what the header said it held
  };
  // Each case starts from 4 records in 10 slots of 6 bytes, 316 bytes in all. Newest slot 2 with
  // count 4 is refused because the two must be equal until the ring is full.
  const Case cases[] = {
      {"offset", [](TBuffer& b) { VCAPut16(b, vca_block::kOffFieldOffsets + 2, 7); }, "field layout"},
      {"length", [](TBuffer& b) { b.SetLength(b.Count() - 6, true); }, "length"},
      {"count past the ring", [](TBuffer& b) { VCAPut32(b, vca_block::kOffCount, 11); }, "ring header", 11},
      {"slot past the ring", [](TBuffer& b) { VCAPut32(b, vca_block::kOffNewestSlot, 11); }, "ring header"},
      {"hole in the ring", [](TBuffer& b) { VCAPut32(b, vca_block::kOffNewestSlot, 2); }, "ring header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBuffer b;
    Filled(b, 10, 4);
    c.spoil(b);
    TVCAFieldTable t;
    VCAFieldTableDefault(t);
    const TVCACheckResult r = VCACheckBlock(b, t, 10, false);
    EXPECT_EQ(r.Result, TVCACheck::Dropped);
    EXPECT_EQ(r.LostRecords, c.lost);
    // Only the start is compared, as the length reason goes on with its numbers.
    EXPECT_EQ(r.Why.substr(0, std::string(c.why).size()), c.why);
    EXPECT_EQ(b.Count(), 316u);
    EXPECT_EQ(TVCARing(b, 10).Count(), 0u);
  }
  // A rebuild asked for is no fault; an empty block is simply made.
  TBuffer b;
  Filled(b, 10, 4);
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  EXPECT_EQ(VCACheckBlock(b, t, 10, true).Result, TVCACheck::Built);
  TBuffer garbage;
  garbage.AppendStr("not a block");
  EXPECT_EQ(VCACheckBlock(garbage, t, 10, false).Result, TVCACheck::Dropped);
}

TEST(VCARing, WrapsAndWalks) {
  TBuffer b;
  // The eleventh record wraps into slot 1 and overwrites time 10, so the ring runs from slot 2
  // (time 20) round to slot 1 (time 110).
  TVCARing ring(*Filled(b, 10, 11), 10);
  EXPECT_EQ(ring.Count(), 10u);
  EXPECT_EQ(ring.NewestSlot(), 1u);
  EXPECT_EQ(ring.Oldest(), 2u);
  EXPECT_EQ(ring.RecordTime(ring.Oldest()), 20);
  EXPECT_EQ(ring.Newer(1), 0u);
  EXPECT_EQ(ring.Older(2), 0u);
  EXPECT_EQ(ring.Older(1), 10u);
  EXPECT_EQ(ring.Newer(10), 1u);
  // Not newer than the newest: refused.
  EXPECT_EQ(ring.Append(110), 0u);
  EXPECT_EQ(ring.Append(105), 0u);
  EXPECT_EQ(ring.Append(111), 2u);
}

TEST(VCARing, ResizeKeepsTheNewestInOrder) {
  // 10 fills the ring exactly, 13 wraps it and 3 leaves it part full.
  for (int made : {10, 13, 3}) {
    SCOPED_TRACE(made);
    TBuffer b;
    TVCARing ring(*Filled(b, 10, made), 10);
    ring.Resize(5);
    const int kept = std::min(made, 5);
    EXPECT_EQ(b.Count(), 256u + 6u * 5u);
    EXPECT_EQ(ring.Count(), uint32_t(kept));
    EXPECT_EQ(ring.NewestSlot(), uint32_t(kept));
    // Slot i + 1 holds record number made - kept + 1 + i: with 13 made and 5 kept, slot 1 holds
    // number 9, time 90.
    for (int i = 0; i < kept; ++i) EXPECT_EQ(ring.RecordTime(uint32_t(i + 1)), (made - kept + 1 + i) * 10);
    EXPECT_EQ(ring.NewestTime(), made * 10);
    // Growing brings no dropped record back, and the next append takes the slot after the last
    // kept one.
    ring.Resize(8);
    EXPECT_EQ(ring.Count(), uint32_t(kept));
    EXPECT_EQ(ring.Append(made * 10 + 10), uint32_t(kept + 1));
  }
}

TEST(VCARing, LookupsAgreeWithAWalk) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t max = 5 + int32_t(rng() % 20);
    TBuffer b;
    TVCAFieldTable t;
    VCAFieldTableDefault(t);
    VCACheckBlock(b, t, max, false);
    TVCARing ring(b, max);
    int32_t time = 100;
    const int made = int(rng() % 50);
    for (int i = 0; i < made; ++i) ring.Append(time += 1 + int32_t(rng() % 5));
    // The earliest possible record time is 101, so the probes start below every record and end
    // above the newest, which covers the 0 results at both ends.
    for (int32_t probe = 90; probe <= time + 3; ++probe) {
      uint32_t last_before = 0, last_at = 0, first_after = 0, first_at = 0;
      // The walk keeps the last match for the LastBefore lookups and the first match for the
      // FirstAfter ones; slot 0 ends it, at once for an empty ring.
      for (uint32_t s = ring.Oldest(); s != 0; s = ring.Newer(s)) {
        const int32_t rt = ring.RecordTime(s);
        if (rt < probe) last_before = s;
        if (rt <= probe) last_at = s;
        if (rt > probe && first_after == 0) first_after = s;
        if (rt >= probe && first_at == 0) first_at = s;
      }
      ASSERT_EQ(ring.LastBefore(probe), last_before) << probe;
      ASSERT_EQ(ring.LastBefore(probe, true), last_at) << probe;
      ASSERT_EQ(ring.FirstAfter(probe), first_after) << probe;
      ASSERT_EQ(ring.FirstAfter(probe, true), first_at) << probe;
    }
  }
}

TEST(VCARing, FieldEncodings) {
  uint8_t s[32];
  VCAWriteStr31(s, std::string(40, 'x'));
  EXPECT_EQ(s[0], 31);
  EXPECT_EQ(VCAReadStr31(s), std::string(31, 'x'));
  s[0] = 200;  // a damaged count never reads past the 32 bytes
  EXPECT_EQ(VCAReadStr31(s).size(), 31u);
  uint8_t d[8];
  VCAWriteDouble(d, -0.25);
  EXPECT_EQ(VCAReadDouble(d), -0.25);
}

}  // namespace
