/*
 * Checks the record's byte layout, its text limits, the type conversions and the member sets. The
 * layout tests write one sample record and look at the raw bytes through small little-endian
 * readers of their own, so an error shared by the writer and the reader would still show. Offsets
 * are given as plain numbers for the same reason: moving a field in the code must break a test.
 */
#include "tree/journal/jrnl_event.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
std::string TextAt(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at + 1]), b[at]);
}

// The values are picked to expose mistakes: numbers with four different bytes show a swapped byte
// order, negative ones show lost signs, and members 0, 33 and 999 touch the first word, the second
// word and the last valid bit. The node references are nonzero so that their absence from the
// bytes proves something.
JrnlEvent Sample() {
  JrnlEvent ev;
  ev.EventID = 0x01020304;
  ev.DateRec = 0x11223344;
  ev.OriginDate = 0x55667788;
  ev.SourceURL = "http://st/brix/RESS/R1";
  ev.OriginSite = "Station";
  ev.SourceLegend = "Pump";
  ev.StatusText = "ON";
  ev.EventType = kJrnlAppear;
  JrnlSetInclude(ev.Groups, 0, true);
  JrnlSetInclude(ev.Groups, 33, true);
  ev.Equipment = -1;
  ev.ZonePath = ":Zones.Z1";
  ev.ClassMember = 0x1234;
  ev.Diffuse = 1;
  ev.StateLetters = "A";
  ev.ValueA = -2;
  ev.ValueB = 7;
  JrnlSetInclude(ev.AckGroups, 999, true);
  ev.AckLog = "Admin:20230101000000|";
  ev.Extra = "URLOrg=x|";
  ev.SiteNod = 77;
  ev.SourceNod = 88;
  ev.Tail = 0;
  return ev;
}

TEST(JrnlEventLayout, FieldsLandAtTheirOffsets) {
  // Prefilled with a nonzero value, so a byte the writer skips would stand out where zeros are
  // expected.
  std::vector<uint8_t> b(kJrnlEventBytes, 0xEE);
  JrnlEventWrite(Sample(), b.data());
  EXPECT_EQ(U32At(b, 0), 0x01020304u);
  EXPECT_EQ(U32At(b, 4), 0x11223344u);
  EXPECT_EQ(U32At(b, 8), 0x55667788u);
  const struct {
    size_t at;
    const char* text;
  } texts[] = {{12, "http://st/brix/RESS/R1"},
               {140, "Station"},
               {204, "Pump"},
               {268, "ON"},
               {655, ":Zones.Z1"},
               {786, "A"},
               {1178, "Admin:20230101000000|"},
               {1434, "URLOrg=x|"}};
  for (const auto& t : texts) EXPECT_EQ(TextAt(b, t.at), t.text) << "at " << t.at;
  EXPECT_EQ(b[524], kJrnlAppear);
  EXPECT_EQ(b[525], 0x01);      // member 0
  EXPECT_EQ(b[525 + 4], 0x02);  // member 33: bit 1 of word 1
  EXPECT_EQ(U16At(b, 653), 0xFFFF);
  EXPECT_EQ(U16At(b, 783), 0x1234);
  EXPECT_EQ(b[785], 1);
  // -2 in two's complement.
  EXPECT_EQ(U32At(b, 1042), 0xFFFFFFFEu);
  EXPECT_EQ(U32At(b, 1046), 7u);
  EXPECT_EQ(b[1050 + 124], 0x80);  // member 999: bit 7 of word 31's byte 0
  // Node references never reach the bytes; the tail word closes the record.
  for (size_t i = 1690; i < 1698; ++i) EXPECT_EQ(b[i], 0) << i;
  // Room after a text is zero, whatever was in memory.
  for (size_t i = 12 + 1 + 22; i < 140; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(JrnlEventLayout, ReadsBackWhatWasWrittenButNodeReferences) {
  std::vector<uint8_t> b(kJrnlEventBytes);
  const JrnlEvent ev = Sample();
  JrnlEventWrite(ev, b.data());
  JrnlEvent back;
  // A leftover id in the target, which reading has to replace with 0.
  back.SiteNod = 5;
  JrnlEventRead(b.data(), back);
  std::vector<uint8_t> again(kJrnlEventBytes);
  JrnlEventWrite(back, again.data());
  // Comparing a second write covers the stored fields in one step, without needing an equality
  // operator on the record.
  EXPECT_EQ(b, again);
  EXPECT_EQ(back.StatusText.View(), "ON");
  EXPECT_EQ(back.Equipment, -1);
  EXPECT_EQ(back.SiteNod, 0);
  EXPECT_EQ(back.SourceNod, 0);
}

TEST(JrnlEventLayout, OverlongLengthBytesAreCutToTheirRoom) {
  // Filling everything with 'x' makes the length bytes 120 too: that is more than the 63
  // characters of OriginSite but fits the 127 of SourceURL, so one is cut and the other is not.
  std::vector<uint8_t> b(kJrnlEventBytes, 'x');
  JrnlEvent ev;
  JrnlEventRead(b.data(), ev);
  EXPECT_EQ(ev.OriginSite.Size(), 63u);  // length byte 'x' = 120
  EXPECT_EQ(ev.SourceURL.Size(), 120u);
  EXPECT_EQ(ev.EventType, 'x');
}

TEST(JrnlEventText, CutsToItsRoom) {
  TJrnlText<63> t;
  t = std::string(100, 'a');
  EXPECT_EQ(t.Size(), 63u);
  // A shorter text over a longer one: the old characters stay in the array, and only the new
  // length keeps them out of the view.
  t = "ok";
  EXPECT_EQ(t.View(), "ok");
}

TEST(JrnlEventTypes, LettersTextsAndRemoteCodes) {
  // Type 9 lies past the letter table and must give the same "?" as type 0.
  const std::string letters = {JrnlEventTypeLetter(0), JrnlEventTypeLetter(1),
                               JrnlEventTypeLetter(2), JrnlEventTypeLetter(3),
                               JrnlEventTypeLetter(4), JrnlEventTypeLetter(5),
                               JrnlEventTypeLetter(6), JrnlEventTypeLetter(9)};
  EXPECT_EQ(letters, std::string("?.AD#\x8D@?"));
  EXPECT_EQ(JrnlEventTypeTextId(1), 59665u);
  EXPECT_EQ(JrnlEventTypeTextId(4), 3054u);
  EXPECT_EQ(JrnlEventTypeTextId(5), 0u);

  // The rows whose two numbers differ, such as "+" with 1 and 2 or "x" with 1 and 4, are the ones
  // that tell the two tables apart.
  const struct {
    const char* code;
    uint8_t first;
    uint8_t second;
  } cases[] = {{"", 0, 0},  {"#", 4, 4}, {"A1", 2, 2}, {"D", 3, 3}, {"!", 1, 1}, {"C", 1, 1},
               {"+", 1, 2}, {"-", 1, 2}, {".", 1, 3},  {"=", 1, 3}, {"c", 1, 1}, {"x", 1, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(JrnlEventTypeFromCode(c.code), c.first) << c.code;
    EXPECT_EQ(JrnlEventTypeFromLetter(c.code, true), c.second) << c.code;
  }
}

TEST(JrnlMemberSets, MembersAndRanges) {
  TJrnlMemberSet a = {};
  EXPECT_FALSE(JrnlSetInclude(a, 1000, true));
  EXPECT_FALSE(JrnlSetInclude(a, -1, true));
  // The refused members must not have touched a bit.
  EXPECT_TRUE(JrnlSetIsEmpty(a));
  for (int m = 0; m < 20; ++m) JrnlSetInclude(a, m, true);
  EXPECT_TRUE(JrnlSetHasAll(a, 20));
  EXPECT_FALSE(JrnlSetHasAll(a, 21));
  EXPECT_FALSE(JrnlSetHasAll(a, 0));
  // Members 0 to 19 are the low 20 bits: two full bytes and the low half of the third.
  EXPECT_EQ(JrnlSetFirstWord(a), 0xFFFFFu);
  TJrnlMemberSet b = {};
  JrnlSetInclude(b, 500, true);
  EXPECT_FALSE(JrnlSetOverlaps(a, b));
  // Member 19 is now in both sets, while 500 remains in b alone and so must drop out of the
  // intersection.
  JrnlSetInclude(b, 19, true);
  EXPECT_TRUE(JrnlSetOverlaps(a, b));
  EXPECT_TRUE(JrnlSetHas(JrnlSetIntersect(a, b), 19));
  EXPECT_FALSE(JrnlSetHas(JrnlSetIntersect(a, b), 500));
}

}  // namespace
