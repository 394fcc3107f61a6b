// The resources' plug-in seams: slots refuse a class of the wrong family,
// the class-id lookup checks the base, abstract classes make no node, and a
// resource makes its children only of classes that derive from their
// abstract class.
#include "resources/ress_plugin_classes.h"

#include <gtest/gtest.h>

#include "resources/ress_test_fixture.h"
#include "resources/ress_view.h"

namespace {

using ress_test::TTestRess;

class RessPluginSeams : public ress_test::RessFixture {};

// A value that is no point-exchange object, under a test id.
class TNotExchange : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNotExchange)

 public:
  // Carries the state image's class id while deriving straight from TNodVarBoolean, so only the
  // base check can tell it from a real point-exchange class.
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdPTCState); }

 protected:
  TNotExchange() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNotExchange, TNodVarBoolean)

// A record table that notes how it was linked.
class TFakeRecordTable : public TRessRecordTable {
  BRIXY_NOD_CLASS(TFakeRecordTable)

 public:
  // Keeps both arguments, so a test can see which resource made the table and whether option bit
  // 12 reached it.
  void Link(TNodRess* resource, bool option12) override {
    linked_to = resource;
    flag = option12;
  }
  // Counted rather than flagged, so a test can tell one call from several.
  void ResetTransfer() override { ++transfers; }
  void ResetCounters() override { ++counters; }

  TNodRess* linked_to = nullptr;
  bool flag = false;
  int transfers = 0;
  int counters = 0;

 protected:
  TFakeRecordTable() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFakeRecordTable, TRessRecordTable)

TEST(RessPluginClasses, ASlotRefusesAClassOfAnotherFamily) {
  const TRessClassSlot slots[] = {
      TRessClassSlot::View,        TRessClassSlot::SpriteDigital,   TRessClassSlot::SpriteAnalog,
      TRessClassSlot::SpriteText,  TRessClassSlot::RecordTable,     TRessClassSlot::StatusGridPrefs,
      TRessClassSlot::ShareResource, TRessClassSlot::SpriteDigitalSetPoint,
      TRessClassSlot::SpriteAnalogSetPoint, TRessClassSlot::SpriteTextSetPoint,
      TRessClassSlot::SpriteFlow, TRessClassSlot::SpriteCounter,
      TRessClassSlot::SpritePlanningAction};
  for (TRessClassSlot slot : slots) {
    SCOPED_TRACE(int(slot));
    // A folder class derives from none of the slot bases, so one class serves to test all the
    // slots listed.
    EXPECT_FALSE(RegisterRessClass(slot, TNodFolder::StaticClass()));
    EXPECT_EQ(RessClass(slot), nullptr);
  }
  // A refused class leaves the slot's class in place.
  TRessClassSlotGuard sprites(TRessClassSlot::SpriteText, TRecordingSprite::StaticClass());
  // The slot must really hold the sprite class first, or the comparison after the refusal would
  // prove nothing.
  ASSERT_TRUE(sprites.Registered());
  // A record table is valid in its own slot, which shows that the check depends on the slot and
  // not just on the class.
  EXPECT_FALSE(RegisterRessClass(TRessClassSlot::SpriteText, TFakeRecordTable::StaticClass()));
  EXPECT_EQ(RessClass(TRessClassSlot::SpriteText), &TRecordingSprite::StaticClass());
}

TEST(RessPluginClasses, AClassByIdMustDeriveFromTheBase) {
  EXPECT_EQ(RessClassById(kClassIdVEPCustomerRess, TNodRess::StaticClass()), nullptr);
  RegisterNodClassAs(993, TNotExchange::StaticClass(), true);
  // The same id gives nil or the class depending on the base asked for: TNotExchange is a
  // TNodVarBoolean but not a TRessPointExchange.
  EXPECT_EQ(RessClassById(993, TRessPointExchange::StaticClass()), nullptr);
  EXPECT_EQ(RessClassById(993, TNodVarBoolean::StaticClass()), &TNotExchange::StaticClass());
}

TEST_F(RessPluginSeams, AbstractClassesMakeNoNode) {
  const TNodClass* abstract[] = {&TRessSprite::StaticClass(), &TRessPointExchange::StaticClass(),
                                 &TRessRecordTable::StaticClass(), &TRessView::StaticClass(),
                                 &TRessFunctionBlock::StaticClass()};
  for (const TNodClass* cls : abstract) {
    EXPECT_EQ(root->AddChild(*cls, "X", false), nullptr) << cls->Name();
    // Looks in the tree as well, since a nil result alone would not show that no child was left
    // under the root.
    EXPECT_EQ(root->ChildByName("X"), nullptr) << cls->Name();
  }
}

TEST_F(RessPluginSeams, APointExchangeClassOfAnotherFamilyMakesNoChild) {
  // Puts the wrong class under the very id that the resource is given as its PTClass below, so the
  // lookup succeeds and only the family is wrong.
  RegisterNodClassAs(kClassIdPTCState, TNotExchange::StaticClass(), true);
  TTestRess* r = NewRess();
  Set(r, kRessPropPTClass, kClassIdPTCState);
  EXPECT_EQ(r->PTClass(), kClassIdPTCState);  // kept, as without the exchange layer
  // Checked through the accessor and then by name, so a child that was made but not taken up would
  // also be found.
  EXPECT_EQ(r->PTChild(), nullptr);
  EXPECT_EQ(r->ChildByName("PT"), nullptr);
}

TEST_F(RessPluginSeams, TheRecordTableIsMadeOfTheSlotsClassAndLinked) {
  // Bits 11 and 12 together, 0x1800: the first lets the resource have a table, the second is the
  // flag handed to Link.
  TTestRess::next_options = kRessOptVCA | kRessOptVCALinkFlag;
  TTestRess* plain = NewRess();
  Set(plain, kRessPropVCAEnabled, 1);
  EXPECT_EQ(plain->VCAChild(), nullptr);  // no record-table layer
  // The property was set to 1 but reads False, because no table could be made.
  EXPECT_EQ(Text(plain, kRessPropVCAEnabled), "False");

  TRessClassSlotGuard tables(TRessClassSlot::RecordTable, TFakeRecordTable::StaticClass());
  // A second resource, made once the slot is filled, so the first one's refused attempt has no
  // part in the result.
  TTestRess* r = NewRess();
  Set(r, kRessPropVCAEnabled, 1);
  auto* table = NodCast<TFakeRecordTable>(r->VCAChild());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetName().View(), "VCA");
  EXPECT_EQ(table->linked_to, r);
  EXPECT_TRUE(table->flag);
  SetText(r, kRessPropTitle, "T");
  // Exactly one: the title change resets the counters, while making and linking the table did not.
  EXPECT_EQ(table->counters, 1);
  // The options are static and outlive this test, so they are cleared for resources made later.
  TTestRess::next_options = 0;
}

}  // namespace
