/*
 * Checks the container class against fixed byte strings, against containers it packs itself, and
 * against damaged or foreign ones. Most tests fill a TVZ4 with bytes, call Validate, Unpack or
 * Pack, then compare content and status; a refused call must leave the content as it was. The
 * fixture class sets the process-wide settings, station and clock before each test and resets them
 * afterwards, which makes packed bytes repeatable. Reseal forges single header fields under a
 * correct CRC, so that the check behind the CRC is the one that answers. The last tests cover the
 * shared scratch container, the default key and the buffer check.
 */
#include "kernel/lib/vz4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/mem_hooks.h"

namespace {

// Takes two digits per byte; a single digit left at the end is dropped, and std::stoi throws where
// a pair does not start with a hex digit.
std::vector<uint8_t> HexBytes(std::string_view text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Returns a copy, so it can be compared after the buffer has changed.
std::vector<uint8_t> ContentBytes(const TBuffer& b) { return {b.Data(), b.Data() + b.Count()}; }

// Replaces the content instead of adding to it. ASSERT_TRUE returns only from this helper, so the
// calling test runs on after a failure here.
void Fill(TBuffer& b, const std::vector<uint8_t>& bytes) {
  b.Clear();
  ASSERT_TRUE(b.AppendBytes(bytes.data(), uint32_t(bytes.size())));
}

// Fills c with bytes, expects Unpack to refuse them and to leave them as they
// were.
void ExpectUnpackRefused(TVZ4& c, const std::vector<uint8_t>& bytes) {
  Fill(c, bytes);
  EXPECT_FALSE(c.Unpack());
  EXPECT_EQ(ContentBytes(c), bytes);
}

// Body of the fixtures: the records Long 1 and String "AB".
const char* kBodyHex = "040000000107024142";

// Written from the container layout: mode 0, key kind 1, hardware index 0,
// product kind 19, version 10.2.3 release, built 14/09/2023, packed at
// 01/01/2023 00:00:00 UTC, tag 4 "L" stored plain; byte 30 exchanged with the
// last byte.
const char* kPlainFixture =
    "5A340000000013000000090000002A000000000012000A020300010280096F2C8089432B"
    "04010000004C04000000010702414283CC3595";
// The same body and the tag 4 "Label", both encrypted in mode 1 under
// "PlainNodCrypt".
const char* kAesFixture =
    "5A3400000000130000001000000039000000000012000A020301010280093A2C8089432B"
    "8410000000B6E7D9EAC9C1FD472ECD94AF26337DDB"
    "CFEDD8214266D23164E0668DCDA43C01B13E0195";

// Seconds counted from the start of the year 2000: 8401 days of 86400 seconds.
constexpr int32_t kPackTime = 725846400;  // 01/01/2023 00:00:00

// The station is read through a callback, so a test changes what containers see by writing to this
// variable, even after a container was created.
TVZ4Station g_station;
TVZ4Station TestStation() { return g_station; }

class VZ4Test : public testing::Test {
 protected:
  // The clock source is set before Tick so that the kernel clock takes its time from clock_ and
  // not from the real clock.
  void SetUp() override {
    g_station = TVZ4Station{};
    VZ4Settings().Station = TestStation;
    VZ4Settings().DefaultKey = "PlainNodCrypt";
    KernelClock().SetSource(&clock_);
    KernelClock().Tick();
  }
  // The kernel clock holds a pointer to clock_, a member that dies with the fixture, so the source
  // must be withdrawn here. Resetting the settings keeps a key or station chosen by one test out
  // of the next.
  void TearDown() override {
    ReleaseScratchVZ4();
    VZ4Settings() = TVZ4Settings{};
    KernelClock().SetSource(nullptr);
  }
  // The source advances in milliseconds, 44 seconds being 44000, and Tick then makes the kernel
  // clock take the new time.
  void AdvanceSecs(int secs) {
    clock_.Advance(int64_t(secs) * 1000);
    KernelClock().Tick();
  }

  TManualClockSource clock_{kPackTime};
};

// The container with byte `index` of its logical content set to value and a
// fresh CRC, as another program would have written it.
std::vector<uint8_t> Reseal(std::vector<uint8_t> c, size_t index, uint8_t value) {
  // Index and CRC both refer to the bytes with the exchange undone, so it is undone first and made
  // again last. The container must be longer than 30 bytes. To change two fields, nest the calls;
  // each one renews the CRC.
  std::swap(c[30], c.back());
  c[index] = value;
  const uint32_t crc = Crc32Update(kCrc32Start, c.data(), c.size() - 4);
  for (int i = 0; i < 4; ++i) c[c.size() - 4 + i] = uint8_t(crc >> (8 * i));
  std::swap(c[30], c.back());
  return c;
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. Key
// kind 1 is what the readers in these tests use; another kind gives a container they must refuse.
std::vector<uint8_t> PackBody(uint8_t mode, const std::vector<uint8_t>& body,
                              uint8_t key_kind = 1) {
  TVZ4 c(key_kind, "PlainNodCrypt", mode, 0, 0);
  Fill(c, body);
  EXPECT_TRUE(c.SetTagText(kVZ4TagLabel, "Label", true));
  EXPECT_TRUE(c.Pack());
  return ContentBytes(c);
}

// ---- Byte-exact layout ----------------------------------------------------

TEST_F(VZ4Test, PacksTheFixturesByteExact) {
  // Byte equality is possible because SetUp fixes the clock and the station, and because
  // encryption gives the same bytes for the same key and input.
  TVZ4 plain(1, "", kVZ4Plain, 0, 0);
  Fill(plain, HexBytes(kBodyHex));
  ASSERT_TRUE(plain.SetTagText(kVZ4TagLabel, "L", false));
  ASSERT_TRUE(plain.Pack());
  EXPECT_EQ(plain.Status(), kVZ4StatusOk);
  EXPECT_EQ(ContentBytes(plain), HexBytes(kPlainFixture));
  // Packing moves the tags into the container and empties the side fields.
  EXPECT_EQ(plain.SideFields()->Count(), 0u);

  TVZ4 aes(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
  Fill(aes, HexBytes(kBodyHex));
  ASSERT_TRUE(aes.SetTagText(kVZ4TagLabel, "Label", true));
  ASSERT_TRUE(aes.Pack());
  EXPECT_EQ(ContentBytes(aes), HexBytes(kAesFixture));
}

TEST_F(VZ4Test, UnpacksTheFixtures) {
  struct Case {
    const char* hex;
    uint8_t mode;
    const char* label;
  } cases[] = {{kPlainFixture, kVZ4Plain, "L"}, {kAesFixture, kVZ4Aes, "Label"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    TVZ4 c(1, "PlainNodCrypt", k.mode, 0, 0);
    Fill(c, HexBytes(k.hex));
    ASSERT_TRUE(c.Validate());
    EXPECT_EQ(ContentBytes(c), HexBytes(k.hex));  // validation changes nothing
    // Tags can be read from the packed container too.
    std::string label;
    ASSERT_TRUE(c.GetTagText(kVZ4TagLabel, label, 63));
    EXPECT_EQ(label, k.label);
    ASSERT_TRUE(c.Unpack());
    EXPECT_EQ(c.Status(), kVZ4StatusOk);
    EXPECT_EQ(ContentBytes(c), HexBytes(kBodyHex));
    ASSERT_TRUE(c.GetTagText(kVZ4TagLabel, label, 63));
    EXPECT_EQ(label, k.label);
    // One byte per version part from the top: 0x0A, 0x02 and 0x03 are 10.2.3.
    EXPECT_EQ(c.FileVersionNumber(), 0x0A020302u);
    // Reading a tag of the unpacked body does not look for a header in it.
    EXPECT_FALSE(c.GetTagText(kVZ4TagComment, label, 255));
    EXPECT_EQ(c.Status(), kVZ4StatusOk);
    // The build day lies 22118400 seconds after kPackTime, which is 256 days.
    EXPECT_EQ(c.FileVersion().Date, 747964800);
    // After Unpack the content is only the body, so the mode at byte 25 has to come from the kept
    // header.
    EXPECT_EQ(c.Header()[25], k.mode);
    TVODRecord rec;
    ASSERT_TRUE(c.ReadRecord(rec));
    EXPECT_EQ(ValueAsLong(rec), 1);
  }
}

TEST_F(VZ4Test, RoundTripsEveryModeWithTags) {
  std::vector<uint8_t> body;
  // 5000 bytes are 312 blocks of 16 and 8 bytes more, so the encrypted modes must also restore the
  // exact length of a partly filled last block.
  for (int i = 0; i < 5000; ++i) body.push_back(uint8_t(i * 7));
  std::vector<std::vector<uint8_t>> packed;
  for (uint8_t mode : {kVZ4Plain, kVZ4Aes, kVZ4AesSubst}) {
    SCOPED_TRACE(int(mode));
    TVZ4 c(1, "a key of more than sixteen letters", mode, 4096, 0);
    Fill(c, body);
    ASSERT_TRUE(c.SetTagText(kVZ4TagComment, std::string(255, 'c'), true));
    ASSERT_TRUE(c.SetTagText(kVZ4TagLabel, "first label", true));
    // Replaces the label set just before; the reader below must find only this one.
    ASSERT_TRUE(c.SetTagText(kVZ4TagLabel, "second label", true));
    ASSERT_TRUE(c.Pack());
    packed.push_back(ContentBytes(c));
    // Header keeps byte 30 in its logical place, while in the packed bytes the exchange has moved
    // it to the very end.
    EXPECT_EQ(c.Data()[c.Count() - 1], c.Header()[30]);
    TVZ4 r(1, "a key of more than sixteen letters", mode, 0, 0);
    Fill(r, packed.back());
    ASSERT_TRUE(r.Unpack());
    EXPECT_EQ(ContentBytes(r), body);
    std::string text;
    if (mode == kVZ4Plain) {
      // Mode 0 stores "encrypted" tags plain, marked, and cannot decrypt them.
      EXPECT_FALSE(r.GetTagText(kVZ4TagLabel, text, 63));
      EXPECT_EQ(text, "");
      continue;
    }
    ASSERT_TRUE(r.GetTagText(kVZ4TagLabel, text, 63));
    EXPECT_EQ(text, "second label");
    ASSERT_TRUE(r.GetTagText(kVZ4TagComment, text, 255));
    EXPECT_EQ(text, std::string(255, 'c'));
    EXPECT_FALSE(r.GetTagText(kVZ4TagComment, text, 254));  // longer than the maximum
    uint32_t length = 0;
    EXPECT_FALSE(r.GetTag(kVZ4TagIdentity, nullptr, length, 255));
    // Without a destination GetTag only reports the stored length, and a maximum of 0 does not
    // make it refuse.
    ASSERT_TRUE(r.GetTag(kVZ4TagLabel, nullptr, length, 0));
    EXPECT_EQ(length, 32u);  // 12 characters and their length fill a block: one more
  }
  // Body, key and tags are the same for modes 1 and 2, so only the mode can make the bytes differ.
  EXPECT_NE(packed[1], packed[2]);  // the substitution layer shows
}

TEST_F(VZ4Test, TagTwiceKeepsOnlyTheSecond) {
  TVZ4 c(1, "k", kVZ4Plain, 0, 0);
  ASSERT_TRUE(c.SetTagText(kVZ4TagLabel, "one", false));
  ASSERT_TRUE(c.SetTagText(kVZ4TagComment, "c", false));
  // The encrypted mark passed in the number is dropped: the last argument decides, so the tag is
  // stored plain under head 04 and replaces the first label.
  ASSERT_TRUE(c.SetTagText(kVZ4TagLabel | kVZ4TagEncrypted, "two", false));
  EXPECT_FALSE(c.SetTagText(kVZ4TagLabel, "", false));
  // The comment now comes first, because the new label goes to the end instead of taking the old
  // one's place. Each entry is number, 4-byte length, data. The refused empty text above has left
  // "two" standing.
  const std::vector<uint8_t> want = HexBytes("010100000063040300000074776F");
  EXPECT_EQ(ContentBytes(*c.SideFields()), want);
}

// An empty body gives no container at all, not even a header, and Pack still reports success. The
// tags set before are dropped too, so a label alone cannot be stored.
TEST_F(VZ4Test, EmptyPacksToNothing) {
  TVZ4 c(1, "k", kVZ4Aes, 0, 0);
  ASSERT_TRUE(c.SetTagText(kVZ4TagLabel, "x", true));
  ASSERT_TRUE(c.Pack());
  EXPECT_EQ(c.Count(), 0u);
  EXPECT_EQ(c.SideFields()->Count(), 0u);
}

// ---- Damage and refusals ---------------------------------------------------

TEST_F(VZ4Test, EveryFlippedByteIsDetected) {
  for (const char* fixture : {kPlainFixture, kAesFixture}) {
    const std::vector<uint8_t> good = HexBytes(fixture);
    for (size_t i = 0; i < good.size(); ++i) {
      // The lowest bit, the highest bit and the whole byte are flipped in turn. CRC-32 detects
      // every change confined to one byte, and the exchange only moves a byte, so bytes 30 and
      // last are covered as well.
      for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        SCOPED_TRACE(testing::Message() << "byte " << i << " ^ " << int(flip));
        std::vector<uint8_t> bad = good;
        bad[i] ^= flip;
        TVZ4 c(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
        Fill(c, bad);
        EXPECT_FALSE(c.Validate());
        // The magic is looked at before the CRC, so damage in the first two bytes reads as a
        // foreign file and damage elsewhere as an unreadable one.
        EXPECT_EQ(c.Status(), i < 2 ? kVZ4StatusNotContainer : kVZ4StatusUnreadable);
        EXPECT_FALSE(c.Unpack());
        EXPECT_EQ(ContentBytes(c), bad);  // a refused container is left as it was
      }
    }
  }
}

TEST_F(VZ4Test, ShortBuffersAreRefused) {
  const std::vector<uint8_t> good = HexBytes(kPlainFixture);
  // Header and CRC need 36 + 4 bytes, so none of these lengths can be whole. The status is
  // kVZ4StatusUnreadable even for 0 and 1 bytes, where the magic is missing, so length is judged
  // before magic.
  for (size_t n = 0; n <= 36; ++n) {
    TVZ4 c(1, "", kVZ4Plain, 0, 0);
    c.AppendBytes(good.data(), uint32_t(n));
    EXPECT_FALSE(c.Unpack());
    EXPECT_EQ(c.Status(), kVZ4StatusUnreadable);
  }
}

// Status and result are separate answers: a newer version or another product kind is reported in
// Status although Unpack succeeds, while another key kind or a wrong magic makes it fail. Callers
// must not take a status other than kVZ4StatusOk for a refusal.
TEST_F(VZ4Test, VersionProductAndKeyKindChecks) {
  const std::vector<uint8_t> body = HexBytes(kBodyHex);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t status;
    bool ok;
  };
  std::vector<Case> cases;
  cases.push_back({"key kind 2", PackBody(kVZ4Aes, body, 2), kVZ4StatusOtherKeyKind, false});
  const std::vector<uint8_t> good = PackBody(kVZ4Aes, body);
  cases.push_back({"version 10.2.4", Reseal(good, 24, 4), kVZ4StatusNewer, true});
  // The higher version part decides first: 10.3.0 is newer than 10.2.3 although its last part
  // falls from 3 to 0.
  cases.push_back({"version 10.3.0", Reseal(Reseal(good, 23, 3), 24, 0), kVZ4StatusNewer, true});
  cases.push_back({"version 9.9.9", Reseal(Reseal(good, 22, 9), 23, 9), kVZ4StatusOk, true});
  cases.push_back({"product kind 3", Reseal(good, 6, 3), kVZ4StatusOk, true});
  cases.push_back({"product kind 4", Reseal(good, 6, 4), kVZ4StatusOtherProduct, true});
  // Setting byte 7 makes the kind 0x0113, whose low byte is still the station's 0x13, and the
  // status stays kVZ4StatusOk.
  cases.push_back({"product kind 0x113", Reseal(good, 7, 1), kVZ4StatusOk, true});
  cases.push_back({"magic Z5", Reseal(good, 1, '5'), kVZ4StatusNotContainer, false});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TVZ4 c(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
    Fill(c, k.bytes);
    EXPECT_EQ(c.Unpack(), k.ok);
    EXPECT_EQ(c.Status(), k.status);
    if (k.ok) {
      EXPECT_EQ(ContentBytes(c), body);
    } else {
      EXPECT_EQ(ContentBytes(c), k.bytes);
    }
  }
  // A station of a kind outside the compatible set reads only its own kind.
  g_station.ProductKind = 4;
  TVZ4 c(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
  Fill(c, good);
  EXPECT_TRUE(c.Validate());
  EXPECT_EQ(c.Status(), kVZ4StatusOtherProduct);
}

TEST_F(VZ4Test, UnknownModeAndWrongKeyLeaveTheContainer) {
  const std::vector<uint8_t> good = PackBody(kVZ4Aes, HexBytes(kBodyHex));
  // Byte 25 holds the mode. The fresh CRC makes sure that the unknown mode is what Unpack refuses.
  const std::vector<uint8_t> mode3 = Reseal(good, 25, 3);
  TVZ4 c(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
  ExpectUnpackRefused(c, mode3);
  // The same status goes with a successful Unpack for another product kind, so only the return
  // value tells the two cases apart.
  EXPECT_EQ(c.Status(), kVZ4StatusOtherProduct);

  TVZ4 other(1, "another key", kVZ4Aes, 0, 0);
  Fill(other, good);
  EXPECT_TRUE(other.Validate());  // the CRC does not know the key
  // A wrong key shows only on decryption, when the work has already begun, and the packed bytes
  // must still be there afterwards.
  EXPECT_FALSE(other.Unpack());
  EXPECT_EQ(other.Status(), kVZ4StatusUnreadable);
  EXPECT_EQ(ContentBytes(other), good);
  std::string label;
  // The label is encrypted under the container's key too, so the wrong key cannot read it either.
  EXPECT_FALSE(other.GetTagText(kVZ4TagLabel, label, 63));
}

TEST_F(VZ4Test, TagsThatPassTheBodyAreRefused) {
  const std::vector<uint8_t> good = PackBody(kVZ4Aes, HexBytes(kBodyHex));
  // Tag length 0x11 runs one byte into the body.
  const std::vector<uint8_t> bad = Reseal(good, 37, 0x11);
  TVZ4 c(1, "PlainNodCrypt", kVZ4Aes, 0, 0);
  ExpectUnpackRefused(c, bad);
  EXPECT_EQ(c.Status(), kVZ4StatusUnreadable);
  // A body offset past the CRC.
  ExpectUnpackRefused(c, Reseal(good, 14, 0xF0));
}

TEST_F(VZ4Test, PlainOlderContainers) {
  // Magic, hardware index, product kind, body length 20, body offset 18,
  // then the body and four zero bytes.
  const std::vector<uint8_t> old = HexBytes("5A36" "00000000" "13000000" "14000000" "12000000"
                                       "4142434445464748494A4B4C4D4E4F5051525354" "00000000");
  TVZ4 c(1, "", kVZ4Plain, 0, 0);
  Fill(c, old);
  EXPECT_FALSE(c.Validate());  // "Z6" is no container for the check
  ASSERT_TRUE(c.Unpack());
  EXPECT_EQ(c.Status(), kVZ4StatusOk);
  EXPECT_EQ(c.View(), "ABCDEFGHIJKLMNOPQRST");
  std::vector<uint8_t> z4 = old;
  z4[1] = '4';
  Fill(c, z4);
  // Under the "Z4" magic the same old layout is accepted, although its last four bytes are zeros
  // and no CRC.
  EXPECT_TRUE(c.Validate());
  EXPECT_EQ(c.Status(), kVZ4StatusOk);
  // A body length past the bytes is refused, not padded out.
  std::vector<uint8_t> cut = old;
  // 0x19 is 25, and 18 + 25 = 43 is one more than the 42 bytes present. A length of 24 would still
  // end inside the buffer.
  cut[10] = 0x19;
  ExpectUnpackRefused(c, cut);
}

// ---- Side tags from the station --------------------------------------------

TEST_F(VZ4Test, ProgramAndIdentityTags) {
  TVZ4 c(1, "k", kVZ4Aes, 0, 0);
  // Must follow the creation of c, which has already noted index 0 for its header; the check of
  // header byte 2 below relies on this order.
  g_station.HardIndex = 7;  // the header changed after creation
  g_station.Identity = "Plant North";
  Fill(c, HexBytes(kBodyHex));
  ASSERT_TRUE(c.Pack());
  TVZ4 r(1, "k", kVZ4Aes, 0, 0);
  Fill(r, ContentBytes(c));
  ASSERT_TRUE(r.Unpack());
  std::string text;
  ASSERT_TRUE(r.GetTagText(kVZ4TagProgram, text, 255));
  EXPECT_EQ(text, "brixy-Data-PC v_10.2.3 (14/09/2023)");
  ASSERT_TRUE(r.GetTagText(kVZ4TagIdentity, text, 255));
  EXPECT_EQ(text, "Plant North");
  EXPECT_EQ(c.Header()[2], 0);  // the container's own index, noted at creation

  // This container is created after the index became 7, and the identity now equals the name that
  // opens the program text. Neither side tag is expected.
  g_station.Identity = "brixy-Data-PC";
  TVZ4 same(1, "k", kVZ4Aes, 0, 0);
  Fill(same, HexBytes(kBodyHex));
  ASSERT_TRUE(same.Pack());
  // Reuses the reader: the new content brings its own tags, so the identity read before must no
  // longer be found.
  Fill(r, ContentBytes(same));
  ASSERT_TRUE(r.Unpack());
  EXPECT_FALSE(r.GetTagText(kVZ4TagProgram, text, 255));
  EXPECT_FALSE(r.GetTagText(kVZ4TagIdentity, text, 255));
}

TEST_F(VZ4Test, PackFailureLeavesTheBody) {
  TVZ4 c(1, "k", kVZ4Aes, 0, 0);
  Fill(c, HexBytes(kBodyHex));
  // This gate refuses every request for host memory. The result is kept in a local and the old
  // gate put back at once, so that neither the checks nor later tests run under it.
  const HostMemGate old = SetHostMemGate([](size_t) { return false; });
  const bool packed = c.Pack();
  SetHostMemGate(old);
  EXPECT_FALSE(packed);
  EXPECT_EQ(c.Status(), kVZ4StatusUnreadable);
  EXPECT_EQ(ContentBytes(c), HexBytes(kBodyHex));

  // The constructor takes an unknown mode without complaint; Pack is where it is refused, with the
  // body left in place.
  TVZ4 bad_mode(1, "k", 7, 0, 0);
  Fill(bad_mode, HexBytes(kBodyHex));
  EXPECT_FALSE(bad_mode.Pack());
  EXPECT_EQ(bad_mode.Status(), kVZ4StatusOtherProduct);
  EXPECT_EQ(ContentBytes(bad_mode), HexBytes(kBodyHex));
}

// ---- Scratch container, default key and helpers ----------------------------

TEST_F(VZ4Test, ScratchContainerLease) {
  TBuffer content;
  content.AppendStr("tree");
  // The second argument takes the lease and the third clears the side fields. While the lease
  // runs, further calls get null.
  TVZ4* scratch = AcquireScratchVZ4(&content, true, true);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->View(), "tree");
  EXPECT_EQ(scratch->Capacity(), kVZ4ScratchCapacity);
  EXPECT_EQ(scratch->KeyText(), "PlainNodCrypt");
  EXPECT_EQ(scratch->Mode(), kVZ4Aes);
  EXPECT_EQ(AcquireScratchVZ4(nullptr, false, false), nullptr);
  AdvanceSecs(44);
  EXPECT_EQ(AcquireScratchVZ4(nullptr, false, false), nullptr);
  // Renewing starts the time again, so the container is still held 88 seconds after it was taken.
  RenewScratchVZ4();
  AdvanceSecs(44);
  EXPECT_EQ(AcquireScratchVZ4(nullptr, false, false), nullptr);
  // This second completes 45 since the renewal, and the lease ends. The refused call at 44 seconds
  // has not prolonged it.
  AdvanceSecs(1);
  EXPECT_EQ(AcquireScratchVZ4(nullptr, true, false), scratch);  // lease ran out
  // Acquiring with no content empties the container, so "tree" is gone.
  EXPECT_EQ(scratch->Count(), 0u);
  ReleaseScratchVZ4();
  // Without the lease flag it is taken but not held.
  EXPECT_EQ(AcquireScratchVZ4(&content, false, false), scratch);
  EXPECT_EQ(AcquireScratchVZ4(&content, false, false), scratch);
}

TEST_F(VZ4Test, ScratchContainerKeepsItsBlock) {
  TVZ4* scratch = CreateScratchVZ4();
  ASSERT_NE(scratch, nullptr);
  ASSERT_TRUE(scratch->SetTagText(kVZ4TagLabel, "kept", true));
  const uint8_t* block = scratch->Data();
  // The scratch container never grows: a length over its capacity is refused instead of moving the
  // block. Shortening and Shrink keep the block too, so the address taken above stays valid.
  EXPECT_FALSE(scratch->SetLength(kVZ4ScratchCapacity + 1, false));
  EXPECT_TRUE(scratch->SetLength(kVZ4ScratchCapacity, false));
  EXPECT_TRUE(scratch->SetLength(10, true));
  EXPECT_TRUE(scratch->Shrink(false));
  EXPECT_EQ(scratch->Data(), block);
  EXPECT_EQ(scratch->Capacity(), kVZ4ScratchCapacity);
  // Acquire without clearing keeps the side fields; a new tree's container
  // starts without them.
  EXPECT_EQ(AcquireScratchVZ4(nullptr, false, false), scratch);
  EXPECT_GT(scratch->SideFields()->Count(), 0u);
  TVZ4* fresh = CreateScratchVZ4();
  ASSERT_NE(fresh, nullptr);
  // Side fields do not exist until a first tag is set, so code that reads them from a new
  // container must allow for null.
  EXPECT_EQ(fresh->SideFields(), nullptr);
}

TEST_F(VZ4Test, DefaultKeyIsASetting) {
  EXPECT_EQ(TVZ4Settings{}.DefaultKey, "PlainNodCrypt");
  TBuffer body;
  body.AppendStr("records");
  std::unique_ptr<TVZ4> made = CreateVZ4From(&body);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->KeyText(), "PlainNodCrypt");
  EXPECT_EQ(made->KeyKind(), 1);
  EXPECT_EQ(made->Granule(), kVZ4Granule);
  // The key is taken from the settings when a container is created, so this change applies to site
  // and reader but not to made.
  VZ4Settings().DefaultKey = "site key";
  std::unique_ptr<TVZ4> site = CreateVZ4From(&body);
  ASSERT_TRUE(site->Pack());
  // Read back under the old default: refused; under the setting: accepted.
  std::unique_ptr<TVZ4> old_reader(new TVZ4(1, "PlainNodCrypt", kVZ4Aes, 0, 0));
  // Copies the packed bytes, and site keeps its own, which are read again below.
  old_reader->AppendBuffer(site.get());
  EXPECT_FALSE(old_reader->Unpack());
  std::unique_ptr<TVZ4> reader = CreateVZ4From(site.get());
  ASSERT_TRUE(reader->Unpack());
  EXPECT_EQ(reader->View(), "records");
  // A null source gives an empty container, which serves callers that only want to build tags.
  EXPECT_NE(CreateVZ4From(nullptr), nullptr);
}

// The second argument is the key kind to accept: the same bytes pass for 1 and fail for 2. The
// buffer must hold its bytes again after either answer.
TEST_F(VZ4Test, ValidateBufferLendsTheBytesBack) {
  EXPECT_FALSE(ValidateVZ4Buffer(nullptr, 1));
  TBuffer b;
  const std::vector<uint8_t> good = HexBytes(kAesFixture);
  Fill(b, good);
  EXPECT_TRUE(ValidateVZ4Buffer(&b, 1));
  EXPECT_FALSE(ValidateVZ4Buffer(&b, 2));
  EXPECT_EQ(ContentBytes(b), good);
  // One more byte shifts both the place of the CRC and the partner of byte 30, as both are found
  // from the end.
  b.AppendByte(0);
  EXPECT_FALSE(ValidateVZ4Buffer(&b, 1));
}

}  // namespace
