/*
 * Checks how properties are declared, found, read, written and announced, using an owner node with
 * three properties in a running tree. The tests write through the child accessors or call the
 * owner's Put and Store methods with local fields, then compare the stored value, the return value
 * and the number of notices. Notices are counted by subscribing the fixture's counter to the
 * property node, not to the owner. Limits such as 120 for the level and 15 characters for the
 * label belong to the owner class, so a change there moves the expected numbers.
 */
#include "tree/core/node_props.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/core_test_nodes.h"
#include "tree/core/plain_value.h"

namespace core_test {
namespace {

// Counts the change notices of a node.
class TCounter : public TObject {
 public:
  void OnNotice(TNod*, int notice) {
    if (notice == kNoticeChanged) ++changes;
  }
  TMethode Method() { return NodNoticeMethod<&TCounter::OnNotice>(this); }
  int changes = 0;
};

class NodProps : public TreeFixture {
 protected:
  // The base fixture must run first, since the owner is added under its root. The root is started
  // last, so the owner and the properties it declared are running when a test begins.
  void SetUp() override {
    TreeFixture::SetUp();
    owner = Add<TTestOwner>(root.get(), "Owner");
    root->ApplyAction(kActStart);
  }
  TTestOwner* owner;
  TCounter counter;
};

TEST_F(NodProps, DeclaredPropertiesCarryIndexFlagsAndDictionaryNames) {
  TNod* value = owner->PropertyNode(1);
  ASSERT_NE(value, nullptr);
  // A node name holds at most 19 characters of the dictionary text, hence the cut.
  EXPECT_EQ(value->GetName().View(), GetDictText(kTextValue).substr(0, 19));
  EXPECT_EQ(value->RawFlags(), 0xB7);
  EXPECT_EQ(value->CreationMark(), -1);
  EXPECT_TRUE(value->IsFixed());
  EXPECT_EQ(owner->PropertyNode(0), owner);
  EXPECT_EQ(owner->PropertyNode(-1), nullptr);
  EXPECT_EQ(owner->PropertyNode(9), nullptr);
  EXPECT_EQ(owner->PropertyNodeOfClass(3, TTestPropLong::StaticClass()),
            owner->PropertyNode(3));
  EXPECT_EQ(owner->PropertyNodeOfClass(1, TTestPropLong::StaticClass()), nullptr);
  EXPECT_EQ(owner->FindDeclaredProperty(2, TTestPropVirtualString::StaticClass(), kTextLabel),
            owner->PropertyNode(2));
  // Index and class fit here, but the other text id gives another name, so nothing is found.
  EXPECT_EQ(owner->FindDeclaredProperty(2, TTestPropVirtualString::StaticClass(), kTextValue),
            nullptr);
  EXPECT_EQ(owner->PropertyCaption(1), ":Owner." + value->GetName().Str());
  EXPECT_EQ(value->GetCaption(), owner->PropertyCaption(1));
  EXPECT_EQ(owner->PropertyCaption(7), "?");
}

TEST_F(NodProps, RedeclaringKeepsOrReplacesTheChild) {
  // The child is known by an id of its own: a replacement may well be made
  // in the block its predecessor left.
  constexpr int32_t kMark = 4711;
  TNod* address = owner->PropertyNode(3);
  address->SetNodId(kMark);
  owner->SetChildLong(3, 42);
  const uint32_t live = root->LiveNodes();
  // Same class and text: the same child, value kept.
  EXPECT_EQ(owner->DeclareProperty(3, TTestPropLong::StaticClass(), 0xB7, kTextAddress), address);
  EXPECT_EQ(owner->PropertyNode(3)->NodId(), kMark);
  EXPECT_EQ(owner->ChildLong(3), 42);
  // An unchanged count shows that redeclaring made no second node.
  EXPECT_EQ(root->LiveNodes(), live);
  // Another class: the stale child goes, a new one comes.
  TNod* replaced =
      owner->DeclareProperty(3, TTestPropVirtualString::StaticClass(), 0x97, kTextAddress);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced->NodId(), kMark);
  EXPECT_EQ(root->FindByID(kMark), nullptr);
  // One node was freed and one made, so the count is again the same.
  EXPECT_EQ(root->LiveNodes(), live);
  EXPECT_EQ(replaced->RawFlags(), 0x97);
  EXPECT_EQ(owner->PropertyNode(3), replaced);
  EXPECT_EQ(owner->PropertyNodeOfClass(3, TTestPropLong::StaticClass()), nullptr);
  EXPECT_EQ(owner->CountChildren(), 3);
  // Another index under a name held by another class: none.
  EXPECT_EQ(owner->DeclareProperty(4, TTestPropLong::StaticClass(), 0xB7, kTextLabel), nullptr);
  // Refused for the base class alone, before any name or child is looked at.
  EXPECT_EQ(owner->DeclareProperty(4, TNod::StaticClass(), 0xB7, kTextValue), nullptr);
}

TEST_F(NodProps, LateDeclarationsStartAtOnce) {
  // Declared in the create action: started with the owner.
  EXPECT_EQ(owner->PropertyNode(1)->State(), kNodRunning);
  TTestOwner* idle = Add<TTestOwner>(root.get(), "Idle");
  // The idle owner was added after the root had started and got no start action of its own, so its
  // properties are only built.
  EXPECT_EQ(idle->PropertyNode(1)->State(), kNodBuilt);
  TNod* late = owner->DeclareProperty(5, TTestPropLong::StaticClass(), 0xB7, kTextStatus);
  EXPECT_EQ(late->State(), kNodRunning);
}

TEST_F(NodProps, TableDeclaresThroughTheFactory) {
  // Table rows name their class by number, so the class must be registered before the table is
  // declared.
  RegisterNodClassAs(20, TTestPropLong::StaticClass());
  const TNodPropertyEntry table[] = {
      {7, 20, kTextStatus, kPropFlagsStored},
      {8, 999, kTextUser, kPropFlagsStored},  // unknown class: nothing
      {9, 20, kTextUser, kPropFlagsShown},
  };
  // The failing row 8 does not stop the loop; the result is the child of the last row, index 9.
  TNod* last = owner->DeclarePropertyTable(table, 3);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->PropertyIndex(), 9);
  EXPECT_EQ(last->RawFlags(), kPropFlagsShown);
  EXPECT_EQ(owner->PropertyNode(8), nullptr);
  EXPECT_EQ(owner->DeclarePropertyTable(table, 0), nullptr);
  TNod* named = owner->DeclareNamedChild(12, TNodFolder::StaticClass(), 0x87, "Extra");
  EXPECT_EQ(named->PropertyIndex(), 12);
  EXPECT_EQ(named->CreationMark(), -1);
  EXPECT_EQ(owner->DeclareNamedChild(13, TNodFolder::StaticClass(), 0x87, ""), nullptr);
  EXPECT_TRUE(owner->DeleteProperty(12, TNodFolder::StaticClass()));
  EXPECT_FALSE(owner->DeleteProperty(12, TNodFolder::StaticClass()));
}

TEST_F(NodProps, VirtualPropertiesGoThroughTheOwner) {
  TNod* value = owner->PropertyNode(1);
  value->Subscribe(counter.Method());
  // Clamped to 120, announced once; the same write again announces nothing.
  EXPECT_TRUE(owner->SetChildLong(1, 500));
  EXPECT_EQ(owner->level, 120);
  EXPECT_EQ(owner->ChildLong(1), 120);
  EXPECT_EQ(counter.changes, 1);
  // 500 is limited to 120 again, which equals the stored level, so no second notice is sent.
  owner->SetChildLong(1, 500);
  EXPECT_EQ(counter.changes, 1);
  // The owner hears of its property's change.
  ASSERT_FALSE(owner->changed.empty());
  // Changed on the owner receives the property node, which tells it which value changed.
  EXPECT_EQ(owner->changed.back(), value);
  EXPECT_EQ(owner->ChildText(1), "120");
  EXPECT_DOUBLE_EQ(owner->ChildDouble(1), 120.0);
  // A missing property reads empty and takes nothing.
  EXPECT_EQ(owner->ChildLong(9), 0);
  EXPECT_FALSE(owner->SetChildLong(9, 1));
  EXPECT_EQ(owner->ChildBLOB(9), nullptr);
}

TEST_F(NodProps, PutStringAnnouncesEveryCutWriteAndTruncOnlyOnce) {
  TNod* label = owner->PropertyNode(2);
  label->Subscribe(counter.Method());
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  owner->SetChildText(2, twenty);
  // The full 20 letters are compared with the 15 stored ones, so the same write counts as a change
  // again.
  owner->SetChildText(2, twenty);
  EXPECT_EQ(owner->label, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(counter.changes, 2);
  TVODRecord rec;
  MakeValueString(rec, twenty);
  std::string field;
  EXPECT_TRUE(owner->PutStringTrunc(2, rec, field, 15));
  EXPECT_FALSE(owner->PutStringTrunc(2, rec, field, 15));
  // Two notices from the label writes and one from the first PutStringTrunc; its repeat cuts to 15
  // letters before comparing and stays silent.
  EXPECT_EQ(counter.changes, 3);
}

TEST_F(NodProps, PutOperationsConvertClampAndRound) {
  TVODRecord rec;
  MakeValueString(rec, "00FF00");
  std::string color;
  EXPECT_TRUE(owner->PutColor(1, rec, color));
  EXPECT_EQ(color, "#00FF00");
  MakeValueString(rec, "#12345678");
  owner->PutColor(1, rec, color);
  EXPECT_EQ(color, "#123456");

  MakeValueDouble(rec, 3.14159);
  double d = 0;
  EXPECT_TRUE(owner->PutDoubleRounded(1, rec, d, 0, 0, 2));
  EXPECT_DOUBLE_EQ(d, 3.14);
  // The value is clamped to the high limit 3, and the top bit in 0x82 keeps it from being rounded.
  EXPECT_TRUE(owner->PutDoubleRounded(1, rec, d, 3, 0, 0x82));
  EXPECT_DOUBLE_EQ(d, 3.0);
  // The limits are given as high, then low, so 3.14159 is raised to 10.
  EXPECT_TRUE(owner->PutDoubleClamped(1, rec, d, 100, 10));
  EXPECT_DOUBLE_EQ(d, 10.0);

  MakeValueLong(rec, -300);
  int8_t small = 0;
  EXPECT_TRUE(owner->PutSmallClamped(1, rec, small, 100, -100));
  EXPECT_EQ(small, -100);
  int16_t shrt = 0;
  MakeValueLong(rec, 70000);
  EXPECT_TRUE(owner->PutShort(1, rec, shrt));
  EXPECT_EQ(shrt, 32767);

  MakeValueString(rec, "  bad name 1!");
  std::string name;
  EXPECT_TRUE(owner->PutName(1, rec, name));
  EXPECT_EQ(name, "bad_name_1");

  // A moment 366 days and one hour after zero, written in the same format that PutDateText reads,
  // must come back as the same seconds.
  const int32_t when = 366 * 86400 + 3600;
  MakeValueString(rec, FormatSecs(when, 8));
  int32_t secs = 0;
  EXPECT_TRUE(owner->PutDateText(1, rec, secs));
  EXPECT_EQ(secs, when);

  bool flag = false;
  MakeValueString(rec, "True");
  EXPECT_TRUE(owner->PutBoolean(1, rec, flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(owner->PutBoolean(1, rec, flag));
}

TEST_F(NodProps, AssignBLOBCopiesAndCompares) {
  TNod* address = owner->PropertyNode(3);
  address->Subscribe(counter.Method());
  TBuffer data;
  data.AppendStr("payload");
  TVODRecord rec;
  MakeValueBLOB(rec, &data);
  std::unique_ptr<TBuffer> field;
  EXPECT_TRUE(owner->PutBLOB(3, rec, field));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->View(), "payload");
  EXPECT_NE(field.get(), &data);
  // The record points to another buffer than the field, yet equal contents count as no change.
  EXPECT_FALSE(owner->PutBLOB(3, rec, field));
  MakeValueBLOB(rec, nullptr);
  // Clearing empties the buffer but keeps it, so the field can still be asked for its count.
  EXPECT_TRUE(owner->PutBLOB(3, rec, field));
  EXPECT_EQ(field->Count(), 0u);
  EXPECT_FALSE(owner->PutBLOB(3, rec, field));
  // One notice for the copy and one for clearing; both repeats were silent.
  EXPECT_EQ(counter.changes, 2);
}

TEST_F(NodProps, StoreOperationsAnnounceTheProperty) {
  TNod* value = owner->PropertyNode(1);
  value->Subscribe(counter.Method());
  int32_t field = 0;
  EXPECT_TRUE(owner->StoreLong(1, 5, field));
  EXPECT_FALSE(owner->StoreLong(1, 5, field));
  std::string text;
  EXPECT_TRUE(owner->StoreString(1, "abcdef", text, 3));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(owner->StoreString(1, "abcdef", text, 3));  // compared uncut
  EXPECT_TRUE(owner->StoreStringLeft(1, "xyzuvw", text, 3));
  EXPECT_FALSE(owner->StoreStringLeft(1, "xyzuvw", text, 3));
  // One notice from StoreLong, two from StoreString, which compares uncut, and one from
  // StoreStringLeft, which compares the cut text.
  EXPECT_EQ(counter.changes, 4);
}

TEST_F(NodProps, GuardedAccessFollowsTheFlags) {
  TNod* value = owner->PropertyNode(1);
  owner->SetChildLong(1, 7);
  TVODRecord rec;
  EXPECT_TRUE(value->GetValueIfReadable(rec));
  owner->SetValueSettable(1, false);
  // Taking away the settable flag does not affect reading as long as no save is running.
  EXPECT_TRUE(value->GetValueIfReadable(rec));
  MakeValueLong(rec, 9);
  EXPECT_FALSE(value->SetValueIfSettable(rec));
  EXPECT_EQ(owner->level, 7);
  // While saving, a readable value that cannot be restored is not written.
  root->SetSaving(true);
  EXPECT_FALSE(value->GetValueIfReadable(rec));
  root->SetSaving(false);
  EXPECT_EQ(value->ValueSize(), 4u);
  // Without the readable flag the value reports a size of 0, where it was 4 bytes before.
  value->SetFlags(value->RawFlags() & ~kNodReadable);
  EXPECT_EQ(value->ValueSize(), 0u);
  EXPECT_TRUE(root->AccessByPath(":Owner", rec, false) == false);
}

TEST_F(NodProps, TypedAccessOnAPlainCarrier) {
  TNod* text = Add<TNodPlainString>(root.get(), "Text");
  text->ApplyAction(kActStart);
  EXPECT_TRUE(text->SetDouble(2.5));
  // The text node converts the number on writing, with a decimal comma; the reads below convert
  // that text back.
  EXPECT_EQ(text->AsText(), "2,5");
  EXPECT_DOUBLE_EQ(text->AsDouble(), 2.5);
  EXPECT_EQ(text->AsLong(), 2);
  TBuffer* blob = text->AsBLOB();
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->View(), "2,5");
  TVODRecord rec;
  MakeValueString(rec, "set by path");
  EXPECT_TRUE(root->AccessByPath(":Text", rec, true));
  // The path is matched without regard to case: :text finds the node named Text.
  EXPECT_TRUE(root->AccessByPath(":text", rec, false));
  EXPECT_EQ(rec.Text(), "set by path");
  EXPECT_FALSE(root->AccessByPath(":Missing", rec, false));
  EXPECT_FALSE(owner->AsBoolean());  // a folder has no value
}

}  // namespace
}  // namespace core_test
