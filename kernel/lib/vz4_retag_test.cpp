/*
 * Tests the rewriting of label and comment on containers packed on the spot in both encrypted
 * modes. Packed builds the input, Open reads a result back through the ordinary container class,
 * and Logical undoes the byte exchange so that two containers can be compared region by region.
 * The tests cover what must change, what must stay byte for byte, and which result code each kind
 * of refusal gives. Refused calls must leave the output buffer as it was.
 */
#include "kernel/lib/vz4_retag.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/vz4.h"

namespace {

// Tag 9 is stored plain ahead of the texts, to show that a rewrite keeps foreign tags. An empty
// text is skipped here because SetTagText refuses one.
std::string Packed(uint8_t mode, std::string_view body, std::string_view label,
                   std::string_view comment) {
  TVZ4 c(kVZ4KeyKind, "PlainNodCrypt", mode, 0, 0);
  EXPECT_TRUE(c.AppendStr(body));
  EXPECT_TRUE(c.SetTagText(9, "other tag", false));
  if (!label.empty()) {
    EXPECT_TRUE(c.SetTagText(kVZ4TagLabel, label, true));
  }
  if (!comment.empty()) {
    EXPECT_TRUE(c.SetTagText(kVZ4TagComment, comment, true));
  }
  EXPECT_TRUE(c.Pack());
  return std::string(c.View());
}

// The bytes with the byte-30 exchange undone.
std::string Logical(std::string s) {
  if (s.size() >= kVZ4GuardMinLength) std::swap(s[kVZ4GuardOffset], s.back());
  return s;
}

uint32_t BodyOffset(const std::string& logical) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(logical[14 + i])) << (8 * i);
  return v;
}

struct TOpened {
  bool ok = false;
  std::string body, label, comment, other;
};

// Reads the tags while the container is still packed. The body can be taken only after Unpack,
// because until then View gives the packed bytes.
TOpened Open(std::string_view bytes) {
  TOpened o;
  TBuffer b;
  b.AppendStr(bytes);
  std::unique_ptr<TVZ4> c = CreateVZ4From(&b);
  c->GetTagText(kVZ4TagLabel, o.label, 63);
  c->GetTagText(kVZ4TagComment, o.comment, 255);
  // Tag 9 is stored plain.
  char other[64];
  uint32_t length = 0;
  if (c->GetTag(9, other, length, sizeof other)) o.other.assign(other, length);
  o.ok = c->Unpack();
  o.body.assign(c->View());
  return o;
}

// Since 13 is odd, the pattern runs through all 256 byte values before it repeats, zeros included,
// so nothing may treat the body as zero-terminated text.
std::string Body() {
  std::string body;
  for (int i = 0; i < 3000; ++i) body.push_back(char(i * 13));
  return body;
}

TEST(VZ4RetagTest, TextsChangeAndEverythingElseStays) {
  for (uint8_t mode : {kVZ4Aes, kVZ4AesSubst}) {
    SCOPED_TRACE(int(mode));
    const std::string old_bytes = Packed(mode, Body(), "old label", "old comment");
    TBuffer src;
    ASSERT_TRUE(src.AppendStr(old_bytes));
    struct TCase {
      std::string label, comment;
    };
    // Covers longer texts, both texts at their exact maximum (63 and 255 bytes), each text removed
    // alone, and both removed.
    const TCase cases[] = {{"new label", "a much longer comment than before, with é"},
                           {std::string(63, 'L'), std::string(255, 'C')},
                           {"", "comment only"},
                           {"label only", ""},
                           {"", ""}};
    for (const TCase& tc : cases) {
      SCOPED_TRACE(tc.label + "/" + tc.comment);
      TBuffer out;
      ASSERT_EQ(VZ4RewriteTextTags(src, tc.label, tc.comment, out), TVZ4RetagResult::kOk);
      const TOpened o = Open(out.View());
      ASSERT_TRUE(o.ok);
      EXPECT_EQ(o.body, Body());
      EXPECT_EQ(o.label, tc.label);
      EXPECT_EQ(o.comment, tc.comment);
      EXPECT_EQ(o.other, "other tag");
      // Header stamps and the encrypted body are the old bytes.
      const std::string a = Logical(old_bytes), b = Logical(std::string(out.View()));
      // Bytes 14 to 17 are left out of the comparison: they hold the body offset, which moves with
      // the size of the tags. Byte 30 lies in the second range, so both sides must have the
      // exchange undone.
      EXPECT_EQ(a.substr(0, 14), b.substr(0, 14));
      EXPECT_EQ(a.substr(18, 18), b.substr(18, 18));
      // Each side uses its own body offset, and the 4 CRC bytes at the end are left out.
      EXPECT_EQ(a.substr(BodyOffset(a), a.size() - 4 - BodyOffset(a)),
                b.substr(BodyOffset(b), b.size() - 4 - BodyOffset(b)));
      EXPECT_EQ(Crc32Update(kCrc32Start, b.data(), b.size()), 0u);
    }
    // Retagging a retagged file keeps working (the tags do not pile up).
    TBuffer once, twice;
    ASSERT_EQ(VZ4RewriteTextTags(src, "one", "first", once), TVZ4RetagResult::kOk);
    ASSERT_EQ(VZ4RewriteTextTags(once, "two", "second", twice), TVZ4RetagResult::kOk);
    // Equal sizes are expected because "first" and "second" each take one 16-byte block once
    // encrypted: 5 + 4 and 6 + 4 bytes with the length. Old tags left behind would make the second
    // result longer.
    EXPECT_EQ(twice.Count(), once.Count());
    EXPECT_EQ(Open(twice.View()).label, "two");
  }
}

TEST(VZ4RetagTest, RefusesWhatIsNotAWholeContainer) {
  const std::string good = Packed(kVZ4Aes, Body(), "label", "comment");
  std::string flipped = good;
  flipped[100] = char(flipped[100] ^ 1);
  std::string bad_offset = Logical(good);
  bad_offset[14] = char(0xF0);  // body offset past the end, CRC made right
  {
    // The CRC is computed with the exchange undone, and Logical, being its own inverse, then puts
    // the exchange back.
    const uint32_t crc = Crc32Update(kCrc32Start, bad_offset.data(), bad_offset.size() - 4);
    for (int i = 0; i < 4; ++i) bad_offset[bad_offset.size() - 4 + i] = char(crc >> (8 * i));
    bad_offset = Logical(bad_offset);
  }
  // An older plain container: its tags are never read.
  std::string plain(40, '\0');
  plain[0] = 'Z';
  plain[1] = '4';
  // Body offset 18 is below kVZ4HeaderSize, so kNotContainer is returned before the missing CRC
  // could be called damage.
  plain[14] = 18;
  // The magic is tested before the length: 20 bytes that begin with "Z4" are kDamaged, while an
  // empty source is kNotContainer.
  struct TCase {
    const char* what;
    std::string bytes, label;
    TVZ4RetagResult want;
  } cases[] = {
      {"flipped byte", flipped, "x", TVZ4RetagResult::kDamaged},
      {"truncated", good.substr(0, good.size() - 1), "x", TVZ4RetagResult::kDamaged},
      {"too short", good.substr(0, 20), "x", TVZ4RetagResult::kDamaged},
      {"body offset out of range", bad_offset, "x", TVZ4RetagResult::kDamaged},
      {"not a container", "INI text that is long enough to be read ......", "x",
       TVZ4RetagResult::kNotContainer},
      {"empty", "", "x", TVZ4RetagResult::kNotContainer},
      {"plain container", plain, "x", TVZ4RetagResult::kNotContainer},
      {"label too long", good, std::string(64, 'L'), TVZ4RetagResult::kTooLong},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    TBuffer src, out;
    // An append of no bytes may report false, which is no failure here.
    ASSERT_TRUE(src.AppendStr(tc.bytes) || tc.bytes.empty());
    // Known content in out makes a write during a refused call visible.
    ASSERT_TRUE(out.AppendStr("untouched"));
    EXPECT_EQ(VZ4RewriteTextTags(src, tc.label, "c", out), tc.want);
    EXPECT_EQ(out.View(), "untouched");
    EXPECT_EQ(src.View(), tc.bytes);
  }
  TBuffer src, out;
  ASSERT_TRUE(src.AppendStr(good));
  // One byte over the comment limit, with a label that fits, so the comment check alone must
  // refuse.
  EXPECT_EQ(VZ4RewriteTextTags(src, "x", std::string(256, 'c'), out), TVZ4RetagResult::kTooLong);
}

// The CRC does not depend on the key, so this container passes the outer checks and is refused by
// the trial unpacking. No text is written under the default key into a container that key cannot
// open.
TEST(VZ4RetagTest, WrongKeyIsRefused) {
  TVZ4 c(kVZ4KeyKind, "another site key", kVZ4Aes, 0, 0);
  ASSERT_TRUE(c.AppendStr(Body()));
  ASSERT_TRUE(c.Pack());
  TBuffer src, out;
  ASSERT_TRUE(src.AppendStr(c.View()));
  EXPECT_EQ(VZ4RewriteTextTags(src, "x", "y", out), TVZ4RetagResult::kDamaged);
  EXPECT_EQ(out.Count(), 0u);
}

}  // namespace
