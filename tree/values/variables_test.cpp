/*
 * Tests the variable classes on a running tree: descriptors, conversions, change notices, date
 * texts, captions, blocks, and loading, saving and copying. ValuesFixture registers the classes
 * and starts a fresh root for each test, so nodes added under it are started at once. Writes go
 * through the general node setters and are checked through the typed values and the notices
 * counted by a TNoticeLog.
 */
#include "tree/values/variables.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod.h"
#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

class Variables : public ValuesFixture {
 protected:
  // Still alive when TearDown releases the root, so nodes may stay subscribed to the end of a
  // test.
  TNoticeLog log;
};

TEST_F(Variables, DescriptorsAndFactoryIds) {
  // Ids, pictures and labels are written out as numbers, so a changed constant in value_ids.h
  // fails here.
  const TDescriptorRow rows[] = {
      {TNodVarBoolean::StaticClass(), 33, kVtBoolean, 98, 0},
      {TNodVarSmall::StaticClass(), 34, kVtSmall, 203, 0},
      {TNodVarShort::StaticClass(), 35, kVtShort, 203, 0},
      {TNodVarLong::StaticClass(), 36, kVtLong, 203, 0},
      {TNodVarSingle::StaticClass(), 37, kVtSingle, 203, 0},
      {TNodVarDouble::StaticClass(), 38, kVtDouble, 203, 0},
      {TNodVarString::StaticClass(), 39, kVtString, 307, 0},
      {TNodVarStr31::StaticClass(), 45, kVtString, 307, 0},
      {TNodVarStr63::StaticClass(), 46, kVtString, 307, 0},
      {TNodVarStr127::StaticClass(), 47, kVtString, 307, 0},
      {TNodVarBLOB::StaticClass(), 40, kVtBLOB, 407, 0},
      {TNodVarBLOBText::StaticClass(), 72, kVtBLOB, 407, 0},
      {TNodVarBlobJson::StaticClass(), 902, kVtBLOB, 4688, 0},
      {TNodVarDate::StaticClass(), 548, kVtLong, 43598, 46544},
  };
  ExpectDescriptorsAndFactory(rows);
  // The value-type fall-back gives the variables.
  EXPECT_EQ(&NodClassForValueType(kVtLong), &TNodVarLong::StaticClass());
  EXPECT_EQ(&NodClassForValueType(kVtBLOB), &TNodVarBLOB::StaticClass());
}

TEST_F(Variables, WritesConvertCutAndAnnounceOnlyChanges) {
  auto* s = Add<TNodVarStr31>(root.get(), "S");
  s->Subscribe(log.Method());
  s->SetText(std::string(40, 'a'));
  EXPECT_EQ(s->Value().size(), 31u);
  // The text is cut to 31 characters before it is compared, so the second write equals the stored
  // value and sends no second notice.
  s->SetText(std::string(40, 'a'));
  EXPECT_EQ(log.Count(kNoticeChanged), 1);

  auto* l = Add<TNodVarLong>(root.get(), "L");
  // The comma ends the number: the result is 12, not 13 by rounding.
  l->SetText("12,9");
  EXPECT_EQ(l->Value(), 12);
  auto* b = Add<TNodVarBoolean>(root.get(), "B");
  b->SetText("actif");
  EXPECT_TRUE(b->Value());
  auto* f = Add<TNodVarSingle>(root.get(), "F");
  // A double beyond the float range is held at the largest float instead of becoming infinite.
  f->SetDouble(1e300);
  EXPECT_EQ(f->Value(), FLT_MAX);
  auto* d = Add<TNodVarDate>(root.get(), "D");
  // 8401 days of 86400 seconds, which is midnight on 2023-01-01.
  d->SetLong(725846400);
  EXPECT_EQ(d->AsLong(), 725846400);
  EXPECT_EQ(TNodVarString::StaticClass().Descriptor().ValueType, kVtString);
  EXPECT_EQ(s->ValueSize(), 31u);
}

// A date variable reads a written text as a date (or its own seconds text),
// never as a loose number ("15/12/2026" is not 15), and refuses (value kept, nothing announced) a text that names no date.
TEST_F(Variables, DateVariableTakesDateTextsAndRefusesOthers) {
  // No accepted row yields this value, so finding it afterwards proves that the write was refused.
  const int32_t kKept = 1234;
  const int32_t kDec15 = EncodeSecs(2026, 12, 15, 0, 0, 0);
  struct Row {
    const char* text;
    bool taken;
    int32_t secs;
  };
  // Refused rows expect kKept. "2147483648" is one past the 32-bit limit and "12345678901" has
  // eleven digits; 29 February passes in 2028, a leap year, and fails in 2026.
  const Row rows[] = {
      {"15/12/2026 10:20:30", true, kDec15 + 10 * 3600 + 20 * 60 + 30},
      {"15/12/2026", true, kDec15},
      {"  15/12/2026  ", true, kDec15},
      {"15/12/2026 10:20", true, kDec15 + 10 * 3600 + 20 * 60},
      {"5/1/2026 7:05:09", true, EncodeSecs(2026, 1, 5, 7, 5, 9)},
      {"01/01/2000 00:00:00", true, 0},
      {"29/02/2028", true, EncodeSecs(2028, 2, 29, 0, 0, 0)},
      {"31/12/2059 23:59:59", true, EncodeSecs(2059, 12, 31, 23, 59, 59)},
      {"", true, 0},
      {"   ", true, 0},
      {"725846400", true, 725846400},
      {" -86400 ", true, -86400},
      {"2147483648", false, kKept},
      {"12345678901", false, kKept},
      {"15,5", false, kKept},
      {"15 16", false, kKept},
      {"abc", false, kKept},
      {"15/12/26", false, kKept},
      {"15/12/20266", false, kKept},
      {"15/13/2026", false, kKept},
      {"0/12/2026", false, kKept},
      {"29/02/2026", false, kKept},
      {"31/04/2026", false, kKept},
      {"15/12/1999", false, kKept},
      {"15/12/2060", false, kKept},
      {"15/12/2026 24:00:00", false, kKept},
      {"15/12/2026 10:60", false, kKept},
      {"15/12/2026 10:20:61", false, kKept},
      {"15/12/2026 10", false, kKept},
      {"15/12/2026 10:20:30 x", false, kKept},
      {"15-12-2026", false, kKept},
      {"2026-12-15 10:20:30", false, kKept},
  };
  auto* d = Add<TNodVarDate>(root.get(), "D");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Reset before subscribing, so this write is not counted among the row's notices.
    d->SetLong(kKept);
    TNoticeLog notes;
    d->Subscribe(notes.Method());
    TVODRecord rec;
    MakeValueString(rec, r.text);
    // The refusal by SetValue must reach the caller as false.
    EXPECT_EQ(d->SetValueIfSettable(rec), r.taken);
    EXPECT_EQ(d->Value(), r.secs);
    EXPECT_EQ(notes.Count(kNoticeChanged), r.secs != kKept ? 1 : 0);
    // The log ends with the row while the variable lives on, so it must be unsubscribed first.
    d->Unsubscribe(notes.Method());
  }
  // Records of the other types convert as for a long variable.
  d->SetDouble(725846400.7);
  // The fraction is dropped, not rounded up.
  EXPECT_EQ(d->Value(), 725846400);
  // A plain long variable keeps the loose reading of texts.
  auto* l = Add<TNodVarLong>(root.get(), "L");
  l->SetText("15/12/2026");
  // Reading stops at the first slash, which is the loose result the date variable avoids.
  EXPECT_EQ(l->Value(), 15);
}

TEST_F(Variables, CaptionIsTheParentsCaptionAndTheName) {
  TNod* folder = Add<TNodFolder>(root.get(), "P");
  auto* v = Add<TNodVarLong>(folder, "X");
  EXPECT_EQ(v->GetCaption(), ":P.X");
  TNod* deep = folder;
  // Five nested names of 19 characters come to 95, well past the caption limit.
  for (int i = 0; i < 5; ++i) deep = Add<TNodFolder>(deep, "Level_with_long_nam");
  auto* w = Add<TNodVarLong>(deep, "Y");
  EXPECT_EQ(w->GetCaption().size(), 63u);
}

TEST_F(Variables, BlobAppendsAndCopies) {
  auto* v = Add<TNodVarBLOB>(root.get(), "Bin");
  ASSERT_NE(v->Buffer(), nullptr);
  v->Subscribe(log.Method());
  TBuffer empty;
  EXPECT_FALSE(v->AppendBuffer(&empty));
  EXPECT_FALSE(v->AppendBuffer(nullptr));
  EXPECT_EQ(log.Count(kNoticeChanged), 0);
  TBuffer part;
  part.AppendStr("ab");
  EXPECT_TRUE(v->AppendBuffer(&part));
  // Appending does not compare contents: the same two bytes again give "abab" and a second notice.
  EXPECT_TRUE(v->AppendBuffer(&part));
  EXPECT_EQ(v->Buffer()->View(), "abab");
  EXPECT_EQ(v->ValueSize(), 4u);
  EXPECT_EQ(log.Count(kNoticeChanged), 2);
  // The same pointer comes back, since a read refers to the variable's buffer instead of copying
  // it.
  EXPECT_EQ(v->AsBLOB(), v->Buffer());
  // A write replaces the content where AppendBuffer extends it.
  v->SetBLOB(&part);
  EXPECT_EQ(v->Buffer()->View(), "ab");
}

TEST_F(Variables, JsonVariableDeclaresGzipped) {
  auto* j = Add<TNodVarBlobJson>(root.get(), "J");
  TNod* gz = j->PropertyNode(1);
  ASSERT_NE(gz, nullptr);
  EXPECT_EQ(&gz->Class(), &TNodVarBoolean::StaticClass());
  // The name comes from the dictionary entry given when the property was declared.
  EXPECT_EQ(gz->GetName().View(), "Gzipped");
  EXPECT_EQ(gz->RawFlags(), 0xB7);
  EXPECT_FALSE(j->IsGzipped());
  // IsGzipped reads the property at each call, so a write to the node shows at once.
  gz->SetBoolean(true);
  EXPECT_TRUE(j->IsGzipped());
}

// A record stream: one node record of the class id and value, then its
// children when given.
void AppendNode(TVOD& stream, int32_t class_id, std::string_view name, const TVODRecord& value,
                uint8_t marks) {
  TVODRecord rec = value;
  rec.Marks = marks;
  rec.NodFlags = 0xB5;
  rec.ClassId = class_id;
  rec.SetName(name);
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it.
  ASSERT_TRUE(stream.AppendRecord(rec, true));
}

TEST_F(Variables, UnknownClassIdsLoadAsVariablesAndSaveBackUnchanged) {
  // A folder of a class this build does not know holding a value of another
  // unknown class: both survive a load and a save.
  TVOD stream;
  TVODRecord none, value;
  InitValueRecord(none, kVtNone);
  MakeValueLong(value, 42);
  // The order matters: the folder's record comes first and its child's follows.
  AppendNode(stream, 903, "Box", none, kMarkFirst | kMarkLast);
  AppendNode(stream, 904, "Count", value, kMarkFirst | kMarkLast);
  TNod* box = root->InsertFromStream(stream, "", 0, false);
  ASSERT_NE(box, nullptr);
  TNod* count = box->ChildByName("Count");
  ASSERT_NE(count, nullptr);
  // Id 904 is unknown, so the value type long selects the class, while ClassID still gives 904 for
  // the next save.
  EXPECT_TRUE(count->IsA(TNodVarLong::StaticClass()));
  EXPECT_EQ(count->AsLong(), 42);
  EXPECT_EQ(count->ClassID(), 904);

  TVOD out;
  ASSERT_TRUE(box->WriteRecords(out, true));
  // Back to the start, to read what WriteRecords has just written.
  out.Seek(0);
  TVODRecord rec;
  ASSERT_TRUE(out.ReadRecord(rec));
  EXPECT_EQ(rec.ClassId, 903);
  ASSERT_TRUE(out.ReadRecord(rec));
  EXPECT_EQ(rec.ClassId, 904);
  EXPECT_EQ(rec.ValueType, kVtLong);
  EXPECT_EQ(rec.LongValue(), 42);
}

TEST_F(Variables, ValuesOfEveryTypeSurviveACopy) {
  TNod* folder = Add<TNodFolder>(root.get(), "Src");
  Add<TNodVarBoolean>(folder, "B")->SetBoolean(true);
  // -2.5 is exact in binary, so the copy can be compared for equality.
  Add<TNodVarDouble>(folder, "D")->SetDouble(-2.5);
  Add<TNodVarStr63>(folder, "S")->SetText("texte");
  TBuffer bytes;
  // The explicit length keeps the leading zero byte, at which a plain C string would end.
  bytes.AppendStr(std::string_view("\x00\x01\xFF", 3));
  Add<TNodVarBLOB>(folder, "Bin")->SetBLOB(&bytes);
  TNod* copy = folder->Duplicate("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->ChildByName("B")->AsBoolean());
  EXPECT_EQ(copy->ChildByName("D")->AsDouble(), -2.5);
  EXPECT_EQ(copy->ChildByName("S")->AsText(), "texte");
  EXPECT_EQ(copy->ChildByName("Bin")->AsBLOB()->View(), bytes.View());
  // The copy keeps the 63-character class instead of becoming the general text variable of the
  // same value type.
  EXPECT_EQ(&copy->ChildByName("S")->Class(), &TNodVarStr63::StaticClass());
}

}  // namespace
}  // namespace values_test
