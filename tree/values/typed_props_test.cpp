/*
 * Exercises the typed properties on an owner node that runs below the fixture's root. Tests
 * declare properties on the owner, write them through the converting setters and read back the
 * stored value or the text. Change notices are checked on two sides: TNoticeLog counts those a
 * property sends to its subscribers, and owner->changed lists what the parent heard. GoogleTest
 * builds a new fixture object for each test, so log and owner never carry over.
 */
#include "tree/values/typed_props.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

// Serves property 1 from a field, as classes with virtual properties do.
class TServingOwner : public TChangeWatch {
  BRIXY_NOD_CLASS(TServingOwner)

 public:
  // Index 1 alone is served; false tells the caller that the owner has no such property. The
  // record is filled as Long to suit TNodPropVirtualLong.
  bool GetProperty(int32_t index, TVODRecord& rec) override {
    if (index != 1) return false;
    MakeValueLong(rec, level);
    return true;
  }
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (index != 1) return false;
    // The upper limit is passed before the lower one, so level stays within 0..120.
    PutLongClamped(1, rec, level, 120, 0);
    return true;
  }
  int32_t level = 0;

 protected:
  TServingOwner() = default;
};
BRIXY_NOD_CLASS_DEFINE(TServingOwner, TChangeWatch)

class TypedProps : public ValuesFixture {
 protected:
  void SetUp() override {
    // The base must set up first, because the next line already uses root.
    ValuesFixture::SetUp();
    owner = Add<TServingOwner>(root.get(), "Owner");
  }
  // Property 1 of the owner, declared while it runs (started at once).
  template <class T>
  T* Declare(uint8_t flags = 0xB7) {
    // The cast holds because the class passed is T's own. The index is fixed at 1, so a test that
    // needs a second property declares it directly under another index.
    return static_cast<T*>(owner->DeclareProperty(1, T::StaticClass(), flags, kTextPropSize));
  }
  // Counts the change notices of a node.
  TNoticeLog* Watch(TNod* node) {
    // There is one log per test, so watching two nodes would add their counts together.
    node->Subscribe(log.Method());
    return &log;
  }

  TServingOwner* owner = nullptr;
  TNoticeLog log;
};

TEST_F(TypedProps, DescriptorsGiveClassIdTypeIconAndLabel) {
  // Columns are class, id, value type, icon and label. Icons and labels are written as plain
  // numbers, so a changed constant in the code fails here.
  const TDescriptorRow rows[] = {
      {TNodPropVirtualBoolean::StaticClass(), 184, kVtBoolean, 98, 0},
      {TNodPropBoolean::StaticClass(), 17, kVtBoolean, 98, 0},
      {TNodPropVirtualSmall::StaticClass(), 185, kVtSmall, 203, 0},
      {TNodPropSmall::StaticClass(), 18, kVtSmall, 203, 0},
      {TNodPropVirtualShort::StaticClass(), 186, kVtShort, 203, 0},
      {TNodPropShort::StaticClass(), 19, kVtShort, 203, 0},
      {TNodPropVirtualLong::StaticClass(), 187, kVtLong, 203, 0},
      {TNodPropLong::StaticClass(), 20, kVtLong, 203, 0},
      {TNodPropVirtualSingle::StaticClass(), 188, kVtSingle, 203, 0},
      {TNodPropSingle::StaticClass(), 21, kVtSingle, 203, 0},
      {TNodPropVirtualDouble::StaticClass(), 189, kVtDouble, 203, 0},
      {TNodPropDouble::StaticClass(), 22, kVtDouble, 203, 0},
      {TNodPropVirtualString::StaticClass(), 190, kVtString, 307, 0},
      {TNodPropString::StaticClass(), 23, kVtString, 307, 0},
      {TNodPropStr15::StaticClass(), 177, kVtString, 307, 0},
      {TNodPropStr31::StaticClass(), 178, kVtString, 307, 0},
      {TNodPropStr63::StaticClass(), 179, kVtString, 307, 0},
      {TNodPropStr127::StaticClass(), 180, kVtString, 307, 0},
      {TNodPropVirtualBLOB::StaticClass(), 191, kVtBLOB, 407, 0},
      {TNodPropBLOB::StaticClass(), 24, kVtBLOB, 407, 0},
      {TNodPropSet::StaticClass(), 176, kVtLong, 4201, 0},
      {TNodPropID::StaticClass(), 4, kVtLong, 4201, 0},
      {TNodPropDelay::StaticClass(), 28, kVtLong, 4201, 0},
      {TNodPropProcedure::StaticClass(), 25, kVtBoolean, 5745, 0},
      {TNodPropVIL::StaticClass(), 19, kVtShort, 203, 0},
      {TNodPropIntegerCount::StaticClass(), 93, kVtLong, 203, 29322},
      {TNodPropDecimalCount::StaticClass(), 94, kVtLong, 203, 29419},
      {TNodPropVirtualPath::StaticClass(), 26, kVtString, 4201, 0},
      {TNodPropVirtualDataGrid::StaticClass(), 30, kVtBLOB, 4201, 0},
  };
  for (const TDescriptorRow& r : rows) {
    // Names the class in a failure message, since the rows share the same checks.
    SCOPED_TRACE(std::string(r.cls.Name()));
    ExpectDescriptor(r);
    EXPECT_EQ(r.cls.Descriptor().Fixed, 0);
    // The factory makes the class back from its id, except the picture
    // number, which stands under the id of its stored base.
    if (&r.cls != &TNodPropVIL::StaticClass()) {
      // Addresses are compared: the lookup must return the very class object, not one with equal
      // contents.
      EXPECT_EQ(&NodClassByID(r.id), &r.cls);
    }
  }
  // The text classes are siblings below TNodPropVirtualString, so a check for TNodPropString does
  // not catch a TNodPropStr15.
  EXPECT_TRUE(TNodPropStr15::StaticClass().InheritsFrom(TNodPropVirtualString::StaticClass()));
  EXPECT_FALSE(TNodPropStr15::StaticClass().InheritsFrom(TNodPropString::StaticClass()));
  EXPECT_TRUE(TNodPropProcedure::StaticClass().InheritsFrom(TNodPropBoolean::StaticClass()));
}

TEST_F(TypedProps, VirtualPropertyIsServedAndClampedByItsParent) {
  auto* p = Declare<TNodPropVirtualLong>();
  // The write goes to the owner's SetProperty, which cuts 500 to 120 in level; the read comes back
  // through GetProperty.
  EXPECT_TRUE(p->SetLong(500));
  EXPECT_EQ(owner->level, 120);
  EXPECT_EQ(p->AsLong(), 120);
  ASSERT_EQ(owner->changed.size(), 1u);
  EXPECT_EQ(owner->changed[0], p);
  EXPECT_EQ(p->GetCaption(), ":Owner.Size");
}

TEST_F(TypedProps, StoredLongConvertsAndAnnouncesOnlyChanges) {
  auto* p = Declare<TNodPropLong>();
  Watch(p);
  // A text without a number converts to 0, which is already the value, so no notice follows.
  p->SetText("abc");
  EXPECT_EQ(p->Value(), 0);
  EXPECT_EQ(log.Count(kNoticeChanged), 0);
  // The fraction is dropped, not rounded, and 1e12 below stops at the largest int32_t. That makes
  // two changes: 0 to 3, then 3 to INT32_MAX.
  p->SetDouble(3.9);
  EXPECT_EQ(p->Value(), 3);
  p->SetDouble(1e12);
  EXPECT_EQ(p->Value(), INT32_MAX);
  EXPECT_EQ(log.Count(kNoticeChanged), 2);
  EXPECT_TRUE(p->SetDouble(1e12));  // success, no change
  EXPECT_EQ(log.Count(kNoticeChanged), 2);
  // The parent hears of every change in its own Changed.
  EXPECT_EQ(owner->changed.size(), 2u);
}

TEST_F(TypedProps, EachStoredTypeKeepsItsValue) {
  // Each property gets its own index and its own name text, as all five live on the same owner.
  auto* b = static_cast<TNodPropBoolean*>(
      owner->DeclareProperty(2, TNodPropBoolean::StaticClass(), 0xB7, kTextNot));
  auto* s = static_cast<TNodPropSmall*>(
      owner->DeclareProperty(3, TNodPropSmall::StaticClass(), 0xB7, kTextPropLink));
  auto* h = static_cast<TNodPropShort*>(
      owner->DeclareProperty(4, TNodPropShort::StaticClass(), 0xB7, kTextGzipped));
  auto* f = static_cast<TNodPropSingle*>(
      owner->DeclareProperty(5, TNodPropSingle::StaticClass(), 0xB7, kTextXCount));
  auto* d = static_cast<TNodPropDouble*>(
      owner->DeclareProperty(6, TNodPropDouble::StaticClass(), 0xB7, kTextYCount));
  // The writes use other types than the stored ones, so conversion is checked too: 300 stops at
  // 127, -40000 at -32768, and "2,5" is read with a decimal comma.
  b->SetText("TRUE");
  s->SetLong(300);
  h->SetLong(-40000);
  f->SetDouble(0.1);
  d->SetText("2,5");
  EXPECT_TRUE(b->Value());
  EXPECT_EQ(s->Value(), 127);
  EXPECT_EQ(h->Value(), -32768);
  EXPECT_EQ(f->Value(), 0.1f);
  EXPECT_EQ(d->Value(), 2.5);
  // A Single compares as a Single: the same value given as a double is no
  // change.
  Watch(f);
  // 0.1f widened to double is not the double 0.1, but it narrows back to the same float.
  f->SetDouble(double(0.1f));
  EXPECT_EQ(log.Count(kNoticeChanged), 0);
}

TEST_F(TypedProps, TextsAreCutToTheClassLengthBeforeComparing) {
  auto* p = Declare<TNodPropStr15>();
  Watch(p);
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  p->SetText(twenty);
  EXPECT_EQ(p->AsText(), "ABCDEFGHIJKLMNO");
  // The text is cut to 15 characters again and then equals the stored one. Comparing all 20
  // characters would announce a change on each write.
  p->SetText(twenty);
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  p->SetText("abcdefghijklmno");  // case counts
  EXPECT_EQ(log.Count(kNoticeChanged), 2);

  struct Row {
    const TNodClass& cls;
    size_t length;
    uint32_t name;
  };
  const Row rows[] = {{TNodPropString::StaticClass(), 255, kTextAlias},
                      {TNodPropStr31::StaticClass(), 31, kTextLinkR},
                      {TNodPropStr63::StaticClass(), 63, kTextLinkRCpl},
                      {TNodPropStr127::StaticClass(), 127, kTextPropTitle}};
  // Starts clear of index 1, which p holds, and rises with each row.
  int32_t index = 10;
  for (const Row& r : rows) {
    TNod* q = owner->DeclareProperty(index++, r.cls, 0xB7, r.name);
    ASSERT_NE(q, nullptr);
    // 300 characters exceed even the longest limit of 255, so the cut is reached in each class.
    q->SetText(std::string(300, 'x'));
    EXPECT_EQ(q->AsText().size(), r.length) << r.cls.Name();
  }
}

TEST_F(TypedProps, BlobOwnsItsBufferAndComparesContents) {
  auto* p = Declare<TNodPropBLOB>();
  // The buffer exists before anything is written, so readers need not expect null from a new
  // property.
  ASSERT_NE(p->Buffer(), nullptr);
  EXPECT_EQ(p->ValueSize(), 0u);
  Watch(p);
  TBuffer source;
  source.AppendStr("payload");
  p->SetBLOB(&source);
  EXPECT_EQ(p->ValueSize(), 7u);
  EXPECT_EQ(p->Buffer()->View(), "payload");
  // The bytes are copied, so source may change or go away without touching the property.
  EXPECT_NE(p->Buffer(), &source);
  EXPECT_EQ(p->AsBLOB(), p->Buffer());  // a read refers to the own buffer
  p->SetBLOB(&source);
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  // An empty or absent source empties the buffer and always announces.
  p->SetBLOB(nullptr);
  // The second empty write changes nothing but still counts: one notice for the payload and two
  // for these give 3.
  p->SetBLOB(nullptr);
  EXPECT_EQ(p->ValueSize(), 0u);
  EXPECT_EQ(log.Count(kNoticeChanged), 3);
  // A text record becomes the bytes of its text.
  p->SetText("abc");
  EXPECT_EQ(p->Buffer()->View(), "abc");
}

TEST_F(TypedProps, SetMemberIsClampedToItsBound) {
  auto* p = Declare<TNodPropSet>();
  // The bound comes first; with the initial bound of 0 the write of 25 would be stored as 0.
  p->SetUpperBound(20);
  p->SetLong(25);
  EXPECT_EQ(p->Value(), 20);
  p->SetLong(-1);
  EXPECT_EQ(p->Value(), 0);
  p->SetLong(7);
  EXPECT_EQ(p->Value(), 7);
}

TEST_F(TypedProps, ProcedureFiresOnlyWhileRunning) {
  auto* p = Declare<TNodPropProcedure>(0xA7);
  Watch(p);
  // Clears earlier entries, so index 0 below belongs to the write under test.
  owner->changed.clear();
  p->SetBoolean(true);
  // The parent sees the value true while the change is announced...
  ASSERT_EQ(owner->changed.size(), 1u);
  EXPECT_EQ(owner->values[0], "True");
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  // ...and a read afterwards gives false.
  EXPECT_FALSE(p->AsBoolean());
  p->SetBoolean(false);
  EXPECT_EQ(log.Count(kNoticeChanged), 1);

  owner->ApplyAction(kActStop);
  // A stopped property accepts the write and reports success, but neither fires nor keeps the
  // value.
  EXPECT_TRUE(p->SetBoolean(true));
  EXPECT_FALSE(p->AsBoolean());
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
}

TEST_F(TypedProps, PictureNumberReadsAndWritesVilTexts) {
  auto* p = Declare<TNodPropVIL>();
  // The class has no descriptor of its own and so reports the id of TNodPropShort.
  EXPECT_EQ(p->ClassID(), 19);
  EXPECT_EQ(p->AsText(), "");
  struct Case {
    const char* written;
    int16_t stored;
    const char* read;
  };
  // The cases run in order on one property. "/VIL12345" loses its fifth digit, "12000" has no
  // prefix and is clamped, and the last row shows an empty text resetting 12 to 0.
  const Case cases[] = {
      {"/vil0034", 34, "/VIL0034"},
      {"/VIL12345", 1234, "/VIL1234"},
      {"77", 77, "/VIL0077"},
      {"12000", 9999, "/VIL9999"},
      {"-5", 0, ""},
      {"12", 12, "/VIL0012"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    p->SetText(c.written);
    EXPECT_EQ(p->Value(), c.stored) << c.written;
    EXPECT_EQ(p->AsText(), c.read) << c.written;
  }
}

TEST_F(TypedProps, IntegerAndDecimalCountsKeepTheirRanges) {
  auto* ints = Declare<TNodPropIntegerCount>();
  ints->SetLong(-3);
  EXPECT_EQ(ints->Value(), 0);
  ints->SetLong(20);
  EXPECT_EQ(ints->Value(), 14);
  TVODRecord rec;
  ASSERT_TRUE(ints->GetValue(rec));
  // The record carries the stored type, although the descriptor of this class says Long.
  EXPECT_EQ(rec.ValueType, kVtSmall);

  auto* decs = static_cast<TNodPropDecimalCount*>(
      owner->DeclareProperty(2, TNodPropDecimalCount::StaticClass(), 0xB7, kTextNot));
  // The 1 is set by the create action, before any write.
  EXPECT_EQ(decs->Value(), 1);
  EXPECT_EQ(decs->Maximum(), 8);
  EXPECT_FALSE(decs->NoUnset());
  struct Case {
    int32_t written;
    int8_t stored;
  };
  // Values outside 0..8 become 9, so 12 is not clamped to 8, while 0 outside of loading stays a
  // real count.
  for (const Case& c : {Case{-1, 9}, Case{12, 9}, Case{0, 0}, Case{8, 8}, Case{9, 9}}) {
    decs->SetLong(c.written);
    EXPECT_EQ(decs->Value(), c.stored) << c.written;
  }
  // Files older than 3.6.0 wrote "not set" as 0.
  root->SetFileVersion(0, 0x03050000);
  root->SetLoading(true);
  decs->SetLong(0);
  EXPECT_EQ(decs->Value(), 9);
  root->SetFileVersion(0, 0x03060000);
  // The version equals the limit and is therefore no longer older, so 0 is kept even while
  // loading.
  decs->SetLong(0);
  EXPECT_EQ(decs->Value(), 0);
  // Ends the loading state before the fixture is torn down.
  root->SetLoading(false);
}

TEST_F(TypedProps, PropertyNamesAreFrenchDictionaryTexts) {
  // Each text id of the library must have an entry in the dictionary; the failing id is printed.
  for (uint32_t id : kValueTextIds) EXPECT_FALSE(GetDictText(id).empty()) << id;
  auto* p = Declare<TNodPropLong>();
  EXPECT_EQ(p->GetName().View(), "Size");
  // The lookup by name uses the same dictionary text that GetName returns.
  EXPECT_EQ(owner->ChildByName("Size"), p);
}

}  // namespace
}  // namespace values_test
