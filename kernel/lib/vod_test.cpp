/*
 * Pins down the value-record stream byte by byte: known records must encode to fixed hex, decode
 * back to equal fields and encode again to the same bytes. Hex, Encode and Load translate between
 * readable hex, records and a stream, and one table of fixtures feeds both the encoding and the
 * decoding test, so a new row is checked in both directions. Later tests cover input that must be
 * refused, overwriting, peeking, and skipping whole sibling lists in a small tree. Decoded BLOBs
 * share one scratch buffer, so their order of use matters.
 */
#include "kernel/lib/vod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Characters that are no hex digits are skipped, so fixtures can space out their fields. high
// holds the first digit of a pair, or -1 between pairs: "B1" stores 11, then pushes 11 << 4 | 1 =
// 0xB1. A last digit without a partner is dropped.
std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::vector<uint8_t> Bytes(const TBuffer& b) { return {b.Data(), b.Data() + b.Count()}; }

std::vector<uint8_t> Encode(const TVODRecord& rec, bool with_node) {
  TVOD vod;
  EXPECT_TRUE(vod.AppendRecord(rec, with_node));
  return Bytes(vod);
}

void Load(TVOD& vod, std::string_view hex) {
  vod.Clear();
  const std::vector<uint8_t> bytes = Hex(hex);
  ASSERT_TRUE(vod.AppendBytes(bytes.data(), uint32_t(bytes.size())));
}

TVODRecord NodeRecord(int32_t class_id, int32_t nod_id, std::string_view name) {
  TVODRecord rec;
  InitValueRecord(rec, kVtNone);
  rec.NodFlags = kNodFlagIds;
  rec.ClassId = class_id;
  rec.NodId = nod_id;
  rec.SetName(name);
  return rec;
}

// ---- Bit-exact encodings -----------------------------------------------

struct Fixture {
  const char* what;
  TVODRecord rec;
  bool with_node;
  const char* hex;
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> f;
  TVODRecord r;
  // The head byte holds the type in its low bits, 0x10 for first, 0x20 for last and 0x40 for a
  // node part. A Boolean keeps its value in 0x80 and has no value bytes: true with both marks is
  // 80 + 20 + 10 + 1 = B1 in hex, false is 31.
  MakeValueBoolean(r, true);
  r.Marks = kMarkFirst | kMarkLast;
  f.push_back({"Boolean true, first and last", r, false, "B1"});
  MakeValueBoolean(r, false);
  r.Marks = kMarkFirst | kMarkLast;
  f.push_back({"Boolean false, first and last", r, false, "31"});
  MakeValueLong(r, 1);
  f.push_back({"Long 1", r, false, "04 00000001"});
  MakeValueShort(r, -2);
  f.push_back({"Short -2", r, false, "03 FFFE"});
  MakeValueSmall(r, -1);
  f.push_back({"Small -1", r, false, "02 FF"});
  MakeValueSingle(r, 1.0f);
  f.push_back({"Single 1", r, false, "05 3F800000"});
  MakeValueDouble(r, -2.5);
  f.push_back({"Double -2.5", r, false, "06 C004000000000000"});
  MakeValueString(r, "AB");
  f.push_back({"String AB", r, false, "07 02 41 42"});
  InitValueRecord(r, kVtBLOB);
  f.push_back({"BLOB without buffer", r, false, "08 00000000"});
  f.push_back({"node id 0, class 5, name A", NodeRecord(5, 0, "A"), true, "40 80 00000005 01 41"});
  // A node id goes ahead of the class as id + 65535: id 1 gives 00010000, id 2 gives 00010001.
  // With id 0 that word is left out, as in the row above, and the first word staying below 65536
  // shows that it is the class.
  f.push_back({"node id 1, class 5, name A", NodeRecord(5, 1, "A"), true,
               "40 80 00010000 00000005 01 41"});
  r = NodeRecord(5, 7, "A");
  r.NodFlags = 0x35;  // no ids bit: neither id is written
  f.push_back({"flags without bit 7", r, true, "40 35 01 41"});
  r = NodeRecord(300, 2, "Pump");
  MakeValueLong(r, 258);
  r.NodFlags = 0xB5;
  r.ClassId = 300;
  r.NodId = 2;
  r.SetName("Pump");
  r.UnitCode = 0x01020304;
  r.Extra = -1;
  r.Marks = kMarkLast;
  // Head 64 is node part 40, last mark 20 and type 4; 258 is 0102, id 2 is 00010001 and class 300
  // is 012C. In name byte 64 the low bits give the length 4, and the added 60 goes with the unit
  // and extra fields that follow the name.
  f.push_back({"unit and extra", r, true,
               "64 00000102 B5 00010001 0000012C 64 50756D70 01020304 FFFF"});
  return f;
}

TEST(VODStream, EncodesFixturesBitExact) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(Encode(f.rec, f.with_node), Hex(f.hex));
  }
}

TEST(VODStream, DecodesFixturesBackToTheRecord) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    TVOD vod;
    Load(vod, f.hex);
    TVODRecord got;
    ASSERT_TRUE(vod.ReadRecord(got));
    EXPECT_EQ(vod.Position(), vod.Count());
    TVODRecord want = f.rec;
    // Fields the bytes cannot carry are expected back as zero or empty: without the node part all
    // of it, without the ids bit just the two ids.
    if (!f.with_node || (want.NodFlags & kNodFlagIds) == 0) {
      want.ClassId = 0;
      want.NodId = 0;
    }
    if (!f.with_node) {
      want.NodFlags = 0;
      want.SetName("");
    }
    EXPECT_EQ(got.ValueType, want.ValueType);
    EXPECT_EQ(got.Marks, want.Marks);
    EXPECT_EQ(got.NodFlags, want.NodFlags);
    EXPECT_EQ(got.ClassId, want.ClassId);
    EXPECT_EQ(got.NodId, want.NodId);
    EXPECT_EQ(got.Name(), want.Name());
    EXPECT_EQ(got.UnitCode, f.with_node ? want.UnitCode : 0);
    EXPECT_EQ(got.Extra, f.with_node ? want.Extra : 0);
    EXPECT_EQ(ValueAsText(got), ValueAsText(want));
    // Re-encoding what was read gives the same bytes.
    EXPECT_EQ(Encode(got, f.with_node), Hex(f.hex));
  }
}

TEST(VODStream, EveryTypeRoundTripsWithExtremes) {
  std::vector<TVODRecord> recs(12);
  MakeValueSmall(recs[0], -128);
  MakeValueSmall(recs[1], 127);
  MakeValueShort(recs[2], -32768);
  MakeValueLong(recs[3], INT32_MIN);
  MakeValueLong(recs[4], INT32_MAX);
  MakeValueSingle(recs[5], -3.4e38f);
  MakeValueDouble(recs[6], 1e-300);
  MakeValueString(recs[7], std::string(300, 'x'));  // cut to 255
  MakeValueString(recs[8], "");
  MakeValueBoolean(recs[9], true);
  InitValueRecord(recs[10], 12);  // unknown type: head only
  MakeValueDouble(recs[11], std::nan(""));
  TVOD vod;
  for (size_t i = 0; i < recs.size(); ++i) {
    recs[i].NodFlags = kNodFlagIds;
    recs[i].ClassId = int32_t(i);
    recs[i].NodId = i % 2 ? kVODNodIdMax : 0;
    recs[i].SetName(std::string(kVODNameMax, char('a' + i)));
    ASSERT_TRUE(vod.AppendRecord(recs[i], true));
  }
  // Head 1, length byte and 255 characters 256, flags 1, id and class 8 (index 7 is odd, so it has
  // an id), name byte 1 and name 19: 286 bytes.
  EXPECT_EQ(VODRecordSize(recs[7], true), 1 + 256 + 1 + 8 + 1 + 19u);
  for (const TVODRecord& want : recs) {
    TVODRecord got;
    ASSERT_TRUE(vod.ReadRecord(got));
    EXPECT_EQ(got.ValueType, want.ValueType);
    EXPECT_EQ(std::memcmp(got.Value, want.Value, 1 + want.Value[0]), 0) << int(want.ValueType);
    // Bytes are compared, not numbers, because the NaN in the last record is unequal even to
    // itself.
    if (want.ValueType <= kVtDouble) {
      EXPECT_EQ(std::memcmp(got.Value, want.Value, 8), 0);
    }
    EXPECT_EQ(got.NodId, want.NodId);
    EXPECT_EQ(got.ClassId, want.ClassId);
    EXPECT_EQ(got.Name(), want.Name());
  }
  TVODRecord end;
  EXPECT_FALSE(vod.ReadRecord(end));  // no end record: the buffer's end
}

// ---- Refused and cut-short input ---------------------------------------

TEST(VODStream, EveryCutShortRecordIsRefused) {
  TVODRecord blob_rec = NodeRecord(9, 3, "Name");
  TBuffer data;
  data.AppendStr("payload");
  MakeValueBLOB(blob_rec, &data);
  blob_rec.NodFlags = kNodFlagIds;
  blob_rec.ClassId = 9;
  blob_rec.NodId = 3;
  blob_rec.SetName("Name");
  blob_rec.UnitCode = 5;
  blob_rec.Extra = 6;
  TVODRecord str_rec = blob_rec;
  MakeValueString(str_rec, "text");
  str_rec.NodFlags = kNodFlagIds;
  str_rec.SetName("N");
  TVODRecord dbl_rec = str_rec;
  MakeValueDouble(dbl_rec, 1.5);
  for (const TVODRecord* rec : {&blob_rec, &str_rec, &dbl_rec}) {
    const std::vector<uint8_t> full = Encode(*rec, true);
    // n runs from the empty stream to one byte short of the whole, so the cuts fall in the head,
    // the value and the node fields in turn.
    for (size_t n = 0; n < full.size(); ++n) {
      SCOPED_TRACE(n);
      TVOD vod;
      vod.AppendBytes(full.data(), uint32_t(n));
      TVODRecord got;
      EXPECT_FALSE(vod.ReadRecord(got));
      EXPECT_LE(vod.Position(), n);
    }
  }
}

TEST(VODStream, BlobShorterThanItsLengthIsRefusedNotTruncated) {
  TVOD vod;
  Load(vod, "08 00000005 414243");  // says 5 bytes, holds 3
  TVODRecord got;
  EXPECT_FALSE(vod.ReadRecord(got));
  EXPECT_EQ(got.Blob, nullptr);
}

TEST(VODStream, BlobLengthZeroAndToTheEnd) {
  TVOD vod;
  // Length 80000000 means everything up to the stream's end, so such a record can only stand last.
  // Length 0 gives no buffer at all, so readers must allow for a null Blob.
  Load(vod, "08 00000000  08 80000000 414243");
  TVODRecord empty;
  ASSERT_TRUE(vod.ReadRecord(empty));
  EXPECT_EQ(empty.ValueType, kVtBLOB);
  EXPECT_EQ(empty.Blob, nullptr);
  EXPECT_EQ(ValueByteSize(empty), 0u);
  TVODRecord rest;
  ASSERT_TRUE(vod.ReadRecord(rest));
  ASSERT_NE(rest.Blob, nullptr);
  EXPECT_EQ(rest.Blob->View(), "ABC");
  EXPECT_EQ(vod.Position(), vod.Count());
}

TEST(VODStream, BlobsDecodeIntoTheOneScratchBuffer) {
  TVOD vod;
  Load(vod, "08 00000002 4142  08 00000003 78797A");
  TVODRecord first, second;
  ASSERT_TRUE(vod.ReadRecord(first));
  EXPECT_EQ(ValueAsText(first), "AB");
  ASSERT_TRUE(vod.ReadRecord(second));
  // Reading the second record overwrites the bytes the first one points to. Code that needs an
  // earlier BLOB must use or copy it before the next one is read.
  EXPECT_EQ(first.Blob, second.Blob);
  EXPECT_EQ(first.Blob, ScratchBuffer());
  EXPECT_EQ(ValueAsText(first), "xyz");
}

TEST(VODStream, BlobThatIsTheStreamItselfIsCopiedWhole) {
  TVOD vod;
  vod.AppendStr("abc");
  TVODRecord rec;
  MakeValueBLOB(rec, &vod);
  // The stream grows while it is also the source. The length must be the 3 bytes held before the
  // call, not the 8 there are once head and length are added.
  ASSERT_TRUE(vod.AppendRecord(rec, false));
  EXPECT_EQ(Bytes(vod), Hex("616263 08 00000003 616263"));
}

TEST(VODStream, RefusesIdsThatWouldReadBackAsOthers) {
  // Class 65536 without an id would be the word 00010000, which reads as id 1, so it is refused;
  // with an id, the id word comes first and the class is free of that limit. Class -1 passes
  // because a negative word stays below 65536.
  struct Case {
    int32_t class_id, nod_id;
    bool ok;
  } cases[] = {
      {65535, 0, true},   {65536, 0, false},         {65536, 1, true},
      {-1, 0, true},      {5, kVODNodIdMax, true},   {5, kVODNodIdMax + 1, false},
      {70000, -4, false}, {5, -4, true},  // a negative id is simply not written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.class_id << " " << c.nod_id);
    TVOD vod;
    const TVODRecord rec = NodeRecord(c.class_id, c.nod_id, "X");
    EXPECT_EQ(vod.AppendRecord(rec, true), c.ok);
    if (!c.ok) {
      EXPECT_EQ(vod.Count(), 0u);
      continue;
    }
    TVODRecord got;
    ASSERT_TRUE(vod.ReadRecord(got));
    EXPECT_EQ(got.ClassId, c.class_id);
    EXPECT_EQ(got.NodId, c.nod_id > 0 ? c.nod_id : 0);
  }
  // Without the node part the ids are not written, so nothing is refused.
  TVOD vod;
  EXPECT_TRUE(vod.AppendRecord(NodeRecord(70000, 0, "X"), false));
}

TEST(VODStream, LongNameInStreamKeepsNineteenCharacters) {
  TVOD vod;
  // Name byte 0x19: 25 characters.
  Load(vod, "40 00 19 4142434445464748494A4B4C4D4E4F505152535455565758 59");
  TVODRecord got;
  ASSERT_TRUE(vod.ReadRecord(got));
  // All 25 characters are consumed but just A to S are kept; stopping after 19 would make the next
  // read start at T.
  EXPECT_EQ(got.Name(), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(vod.Position(), vod.Count());
}

// ---- Overwrite, peek and skip ------------------------------------------

TEST(VODStream, PutRecordOverwritesAtThePositionOrRefuses) {
  TVOD vod;
  TVODRecord a, b;
  MakeValueLong(a, 1);
  MakeValueLong(b, 0x0A0B0C0D);
  ASSERT_TRUE(vod.AppendRecord(a, false));
  ASSERT_TRUE(vod.AppendRecord(a, false));
  // Each Long takes 5 bytes, so 5 is the start of the second record and the new one ends exactly
  // at 10. From 6 just 4 bytes remain for the 5 needed, and the refusal must change neither bytes
  // nor position.
  vod.Seek(5);
  ASSERT_TRUE(vod.PutRecord(b, false, false));
  EXPECT_EQ(vod.Position(), 10u);
  EXPECT_EQ(Bytes(vod), Hex("04 00000001 04 0A0B0C0D"));
  vod.Seek(6);
  EXPECT_FALSE(vod.PutRecord(b, false, false));
  EXPECT_EQ(Bytes(vod), Hex("04 00000001 04 0A0B0C0D"));
  EXPECT_EQ(vod.Position(), 6u);
}

TEST(VODStream, PeekKeepsThePosition) {
  TVOD vod;
  Load(vod, "04 00000001 03 FFFE 04 0000");
  TVODRecord rec;
  ASSERT_TRUE(vod.PeekRecord(rec));
  EXPECT_EQ(vod.Position(), 0u);
  ASSERT_TRUE(vod.SkipRecord());
  ASSERT_TRUE(vod.PeekRecord(rec));
  EXPECT_EQ(ValueAsLong(rec), -2);
  ASSERT_TRUE(vod.SkipRecord());
  EXPECT_EQ(vod.Position(), 8u);
  EXPECT_FALSE(vod.PeekRecord(rec));  // cut short
  EXPECT_EQ(vod.Position(), 8u);
  EXPECT_FALSE(vod.SkipRecord());
}

// A tree as written depth-first: P and Q are the top list; P holds R and S;
// R holds A and B; A holds A1.
void MakeTree(TVOD& vod) {
  auto add = [&](const char* name, uint8_t marks) {
    TVODRecord rec = NodeRecord(1, 0, name);
    rec.Marks = marks;
    vod.AppendRecord(rec, true);
  };
  // A first mark opens a list and a last mark closes it; A1 does both as an only child. Counting
  // up and down gives P 1, R 2, A 3, A1 3, B 2, S 1, Q 0, so the tree's depth follows from the
  // marks alone.
  add("P", kMarkFirst);
  add("R", kMarkFirst);
  add("A", kMarkFirst);
  add("A1", kMarkFirst | kMarkLast);
  add("B", kMarkLast);
  add("S", kMarkLast);
  add("Q", kMarkLast);
}

std::string NameAt(TVOD& vod) {
  TVODRecord rec;
  return vod.PeekRecord(rec) ? std::string(rec.Name()) : "<end>";
}

// Records differ in length, so the n-th is reached by skipping from the start: 0 is P, 1 R, 2 A, 3
// A1, 4 B, 5 S, 6 Q.
void SeekRecord(TVOD& vod, int n) {
  vod.Seek(0);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(vod.SkipRecord());
}

TEST(VODStream, SkipSubtreeSkipsASiblingListWithDescendants) {
  TVOD vod;
  MakeTree(vod);
  SeekRecord(vod, 1);  // R: R, A, A1, B, S
  EXPECT_TRUE(vod.SkipSubtree());
  EXPECT_EQ(NameAt(vod), "Q");
  SeekRecord(vod, 2);  // A: A, A1, B
  EXPECT_TRUE(vod.SkipSubtree());
  EXPECT_EQ(NameAt(vod), "S");
  SeekRecord(vod, 4);  // B is not marked first: no move
  const uint32_t at_b = vod.Position();
  EXPECT_TRUE(vod.SkipSubtree());
  EXPECT_EQ(vod.Position(), at_b);
  // From P the whole stream goes; the answer is that of the peek past it.
  SeekRecord(vod, 0);
  EXPECT_FALSE(vod.SkipSubtree());
  EXPECT_EQ(vod.Position(), vod.Count());
  EXPECT_FALSE(vod.SkipSubtree());
}

TEST(VODStream, NewBufferIsARecordStream) {
  TVOD vod;
  TVODRecord rec;
  MakeValueShort(rec, 7);
  vod.AppendRecord(rec, false);
  std::unique_ptr<TBuffer> copy = vod.Clone();
  // Clone returns the base type; the cast shows that the copy of a stream is itself a TVOD.
  auto* as_vod = dynamic_cast<TVOD*>(copy.get());
  ASSERT_NE(as_vod, nullptr);
  TVODRecord got;
  ASSERT_TRUE(as_vod->ReadRecord(got));
  EXPECT_EQ(ValueAsLong(got), 7);
}

}  // namespace
