// The photo recorder: which bodies count as JPEG pictures, recording on
// Record and on a Trigger edge, the MaxCount trim, Clear and the witness
// pulse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/computed/computed_test_fixture.h"
#include "logic/computed/jpeg_check.h"
#include "logic/computed/snapshot.h"
#include "logic/computed/test_jpeg.h"

namespace {

using computed_test::ComputedFixture;
using S = TNodRessSnapShot;

// The smallest shape of a JPEG: SOI, an APP0 segment, a scan header, one
// byte of scan data, EOI. The tag byte makes pictures tell apart.
std::vector<uint8_t> Jpeg(uint8_t tag = 0) {
  return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xDA,
          0x00, 0x03, 0x01, tag, 0xFF, 0xD9};
}

TEST(JpegCheck, OnlyWholeJpegPicturesPass) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  std::vector<uint8_t> padded = Jpeg();
  padded.insert(padded.end(), 10, 0);
  std::vector<uint8_t> huge = Jpeg();
  huge.insert(huge.begin() + 14, kSnapShotMaxBytes, 0x11);
  const Case cases[] = {
      {"whole", Jpeg(), true},
      {"from an image program", {std::begin(kTestJpeg), std::end(kTestJpeg)}, true},
      {"padded after the end", padded, true},
      {"empty", {}, false},
      {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false},
      {"no end marker", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0x00}, false},
      {"segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0x00, 0x00}, false},
      {"segment length 0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9}, false},
      {"no scan", {0xFF, 0xD8, 0xFF, 0xD9}, false},
      {"too large", huge, false},
  };
  for (const Case& k : cases) EXPECT_EQ(IsJpegPicture(k.bytes), k.ok) << k.name;
}

class SnapShot : public ComputedFixture {
 protected:
  void SetUp() override {
    ComputedFixture::SetUp();
    s = Make<S>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->SnapShot(), nullptr);
  }
  bool Post(uint8_t tag) {
    const std::vector<uint8_t> bytes = Jpeg(tag);
    return s->SnapShot()->Receive(bytes);
  }
  // The tag bytes of the recorded pictures, oldest first.
  std::string Recorded() {
    std::string tags;
    for (int32_t n = 0; n < s->SnapShot()->RecordedCount(); ++n) {
      TVODRecord rec;
      TNod* shot = s->SnapShot()->Recorded(n);
      if (!shot->GetValue(rec) || rec.Blob == nullptr || rec.Blob->Count() < 14) return "?";
      tags += char('0' + rec.Blob->Data()[13]);
    }
    return tags;
  }
  S* s = nullptr;
};

TEST_F(SnapShot, RecordsWhileRecordIsOnAndKeepsTheNewest) {
  EXPECT_EQ(s->SnapShot()->GetName().View(), "SnapShot~jpg");
  Set(s, S::kPropMaxCount, 3);
  SetB(s, S::kPropRecord, true);
  for (uint8_t tag = 1; tag <= 5; ++tag) {
    ASSERT_TRUE(Post(tag));
    clock.Advance(1000);  // a new second: a new name
    Cycle();
  }
  EXPECT_EQ(Recorded(), "345");
  EXPECT_EQ(s->Count(), 3);
  EXPECT_TRUE(s->RawWitness());
  Seconds(3);
  EXPECT_FALSE(s->RawWitness());  // two seconds after the last recording
  // Named after the reception time (UTC, fourteen digits).
  EXPECT_EQ(ShotNameTime(s->SnapShot()->Newest()->GetName().View()),
            s->SnapShot()->ReceptionTime());
  EXPECT_EQ(ShotNameTime("Shot_2026121509x000"), 0);
}

TEST_F(SnapShot, TriggerRecordsTheReceivedPicture) {
  ASSERT_TRUE(Post(7));
  Cycle();
  EXPECT_EQ(s->Count(), 0);  // Record is off
  ASSERT_TRUE(s->SnapShot()->HasPicture());
  SetB(s, S::kPropTrigger, true);
  Cycle();
  EXPECT_EQ(Recorded(), "7");
  // A second edge for the same picture keeps the first recording.
  SetB(s, S::kPropTrigger, false);
  Cycle();
  SetB(s, S::kPropTrigger, true);
  Cycle();
  EXPECT_EQ(Recorded(), "7");
  // Not a JPEG: refused, the last picture stays.
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(s->SnapShot()->Receive(gif));
  EXPECT_EQ(s->SnapShot()->Picture()->Data()[13], 7);
  // Clear deletes every recorded picture.
  SetB(s, S::kPropClear, true);
  Cycle();
  EXPECT_EQ(s->SnapShot()->RecordedCount(), 0);
  EXPECT_EQ(s->Count(), 0);
}

TEST_F(SnapShot, LowerMaxCountTakesEffectAtTheNextRecording) {
  SetB(s, S::kPropRecord, true);
  for (uint8_t tag = 1; tag <= 4; ++tag) {
    ASSERT_TRUE(Post(tag));
    clock.Advance(1000);
    Cycle();
  }
  Set(s, S::kPropMaxCount, 2);
  EXPECT_EQ(s->Count(), 4);
  ASSERT_TRUE(Post(5));
  EXPECT_EQ(Recorded(), "45");
  Set(s, S::kPropMaxCount, 5000);
  EXPECT_EQ(s->MaxCount(), 1000);
}

// Recorded pictures go into the structure file: the station's recorders
// together keep at most kSnapShotStoreMaxBytes. A full store drops the
// recording recorder's oldest pictures; a recorder with none to drop
// records nothing (and gives no pulse).
TEST_F(SnapShot, RecordedPicturesStayWithinTheStationStore) {
  auto big = [](uint8_t tag) {
    std::vector<uint8_t> bytes = Jpeg(tag);
    bytes.insert(bytes.begin() + 14, kSnapShotMaxBytes - 64, 0x11);
    return bytes;
  };
  const uint64_t size = big(0).size();
  const int32_t fit = static_cast<int32_t>(kSnapShotStoreMaxBytes / size);
  Set(s, S::kPropMaxCount, 1000);
  SetB(s, S::kPropRecord, true);
  for (int32_t n = 0; n < fit + 3; ++n) {
    ASSERT_TRUE(s->SnapShot()->Receive(big(static_cast<uint8_t>(n % 10))));
    clock.Advance(1000);
    Cycle();
  }
  EXPECT_EQ(s->Count(), fit);
  std::string newest;
  for (int32_t n = fit; n < fit + 3; ++n) newest += char('0' + n % 10);
  EXPECT_EQ(Recorded().substr(Recorded().size() - 3), newest);

  S* other = Make<S>();
  ASSERT_NE(other, nullptr);
  Seconds(3);
  ASSERT_TRUE(other->SnapShot()->Receive(big(1)));
  other->RecordPicture();
  EXPECT_EQ(other->Count(), 0);
  EXPECT_FALSE(other->RawWitness());
  EXPECT_TRUE(other->SnapShot()->HasPicture());  // still shown as received
  // A small picture still fits beside the others.
  ASSERT_TRUE(other->SnapShot()->Receive(Jpeg(2)));
  other->RecordPicture();
  EXPECT_EQ(other->Count(), 1);
}

}  // namespace
