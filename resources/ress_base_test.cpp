/*
 * Exercises the behaviour a resource has before any subclass adds its own: defaults,
 * option-dependent properties, clamping, numbering, copying, optional children, access rights,
 * address queries and storage. The tests create resources through the fixture, write properties by
 * index as numbers or text, then read back both the accessors and the property nodes, because the
 * two must agree. Two small classes stand in for the point-exchange and sprite layers; a child of
 * either kind appears only once its class is registered, so registration comes before the property
 * write or creation that needs it. Tests that delete a resource run a folder pass before checking
 * that it has gone.
 */
#include "resources/ress_base.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod.h"
#include "resources/ress_info.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

using ress_test::RessFixture;
using ress_test::TTestRess;

using RessBase = RessFixture;

// Checks the state right after creation, with no cycle asked for. The fields start as unregistered
// and disabled, so Registered, Running and the inactive state show that the folder has already
// taken the resource in.
TEST_F(RessBase, NewResourceDefaults) {
  TTestRess* r = NewRess();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetName().View(), "R00001");
  EXPECT_TRUE(r->Enabled());
  EXPECT_TRUE(r->Registered());
  EXPECT_TRUE(r->Running());
  EXPECT_TRUE(r->WAck());
  EXPECT_FALSE(r->WAlarm());  // made outside loading
  EXPECT_EQ(r->Equipment(), -1);
  EXPECT_EQ(r->ClassNumber(), -1);
  EXPECT_EQ(r->VNNumber(), -1);
  EXPECT_EQ(r->StatusID(), kRessStateInactive);
  EXPECT_EQ(r->GetCaption(), "R00001");
  EXPECT_EQ(Text(r, kRessPropVNVarLabel), "");
  // The text is padded to exactly 16 characters: the three letters of OFF and 13 blanks. Mode 0 of
  // StatusLetter puts the active character and a TAB before the same padded text.
  EXPECT_EQ(r->ValueText16(), "OFF             ");
  EXPECT_EQ(r->StatusLetter(1), "I");
  EXPECT_EQ(r->StatusLetter(0), ".\tOFF             ");
  // The base's children.
  EXPECT_NE(r->FnctFolder(), nullptr);
  EXPECT_NE(r->GroupProperty(), nullptr);
  EXPECT_NE(r->ZoneAlias(), nullptr);
  ASSERT_NE(r->Info(), nullptr);
  EXPECT_TRUE(r->Info()->LinkEnabled());
  EXPECT_NE(r->Info()->PropertyNode(kRessInfoPropNote), nullptr);
  EXPECT_EQ(r->Info()->GetName().View(), "Info");
  EXPECT_EQ(r->SpriteChild(), nullptr);
  EXPECT_EQ(r->PropertyNode(kRessPropView), nullptr);  // no view class yet
}

// The default is chosen at creation from the root's loading flag, so the flag has to be up while
// the resource is made; clearing it afterwards does not change the result.
TEST_F(RessBase, WAlarmDefaultsOnWhileLoading) {
  root->SetLoading(true);
  TTestRess* r = NewRess();
  root->SetLoading(false);
  EXPECT_TRUE(r->WAlarm());
}

TEST_F(RessBase, OptionBitsDecideTheWitnessProperties) {
  struct Case {
    uint16_t options;
    bool witness, delays, wmode;
  };
  // Removing the witness removes its alarm and delay properties with it, while removing the delays
  // leaves the witness and alarm in place. StatusID is present in each case.
  const Case cases[] = {
      {0, true, true, false},
      {kRessOptNoWitness, false, false, false},
      {kRessOptNoWitnessDelays, true, false, false},
      {kRessOptWMode, true, true, true},
  };
  for (const Case& c : cases) {
    // The options must be set before NewRess, since the create action uses them to decide which
    // properties to declare.
    TTestRess::next_options = c.options;
    TTestRess* r = NewRess();
    EXPECT_EQ(r->PropertyNode(kRessPropWitness) != nullptr, c.witness) << c.options;
    EXPECT_EQ(r->PropertyNode(kRessPropWAlarm) != nullptr, c.witness) << c.options;
    for (int32_t p : {kRessPropWUpDelay, kRessPropWDownDelay, kRessPropWInterfDelay}) {
      EXPECT_EQ(r->PropertyNode(p) != nullptr, c.delays) << c.options << " " << p;
    }
    EXPECT_EQ(r->PropertyNode(kRessPropWMode) != nullptr, c.wmode) << c.options;
    EXPECT_NE(r->PropertyNode(kRessPropStatusID), nullptr);
    if (c.wmode) {
      // No mode has been added yet, so the count is still the marker 255 and not 0.
      EXPECT_EQ(r->WitnessModeCount(), kRessWitnessModesNone);
    }
  }
}

TEST_F(RessBase, PinsOfTheBase) {
  TTestRess* r = NewRess();
  auto* witness = NodCast<TNodPropIO>(r->PropertyNode(kRessPropWitness));
  auto* status = NodCast<TNodPropIO>(r->PropertyNode(kRessPropStatusID));
  auto* fault = NodCast<TNodPropIO>(r->PropertyNode(kRessPropFault));
  ASSERT_TRUE(witness && status && fault);
  EXPECT_TRUE(witness->Enabled());
  EXPECT_FALSE(NodIsPublic(witness));
  EXPECT_EQ(witness->Position(), 1);
  EXPECT_FALSE(status->Enabled());
  EXPECT_TRUE(NodIsPublic(status));
  EXPECT_EQ(status->Position(), 4);
  EXPECT_EQ(fault->Position(), 17);
  // Served values.
  r->SetFault(true);
  // The fault and status pins follow SetFault at once, without a cycle, because their values are
  // served from the resource's fields.
  EXPECT_TRUE(fault->AsBoolean());
  EXPECT_EQ(status->AsLong(), kRessStateFault);
}

TEST_F(RessBase, PropertiesAreClampedAndReported) {
  TTestRess* r = NewRess();
  struct Case {
    int32_t index;
    int32_t written;
    int32_t read;
  };
  // Equipment and class go down to -1, which means none, while the journal zone and the delays
  // stop at 0. A value out of range is pulled to the nearest limit and not refused: class 12 is
  // stored as 9.
  const Case cases[] = {
      {kRessPropEquipmentNo, 1500, 999}, {kRessPropEquipmentNo, -5, -1},
      {kRessPropClassNo, 12, 9},         {kRessPropJrnl, 9, 5},
      {kRessPropJrnlZone, -1, 0},        {kRessPropWUpDelay, 40000000, kRessDelayMax},
      {kRessPropWInterfDelay, -3, 0},
  };
  for (const Case& c : cases) {
    Set(r, c.index, c.written);
    TVODRecord rec;
    ASSERT_TRUE(r->GetProperty(c.index, rec));
    EXPECT_EQ(ValueAsLong(rec), c.read) << c.index;
  }
  // Witness, WAck and StatusID are not written.
  TVODRecord rec;
  MakeValueBoolean(rec, true);
  // A refused write returns false and leaves the field as it was.
  EXPECT_FALSE(r->SetProperty(kRessPropWitness, rec));
  EXPECT_FALSE(r->SetProperty(kRessPropStatusID, rec));
  EXPECT_FALSE(r->Witness());
  const std::string long_title(80, 'x');
  SetText(r, kRessPropTitle, long_title);
  EXPECT_EQ(r->Title().size(), kRessTitleMax);
  EXPECT_EQ(r->GetCaption(), long_title.substr(0, kRessTitleMax));
  EXPECT_EQ(r->PropertyCaption(kRessPropJrnl), r->GetCaption() + ".Jrnl");
}

// Class n is kept in the Group set as member 10 + n, and at most one of members 10 to 19 remains
// after a change. Writing class 3 therefore removes 11 and 17 and adds 13, while group 3, outside
// that range, is untouched.
TEST_F(RessBase, ClassMirrorsTheClassGroups) {
  TTestRess* r = NewRess();
  TAttribSet set;
  AttribSetInclude(set, 3, true);
  AttribSetInclude(set, 11, true);
  AttribSetInclude(set, 17, true);
  r->GroupProperty()->StoreSet(set);
  Set(r, kRessPropClassNo, 3);
  r->GetGroupSet(set);
  for (int32_t m = 10; m <= 19; ++m) EXPECT_EQ(AttribSetHas(set, m), m == 13) << m;
  EXPECT_TRUE(AttribSetHas(set, 3));  // other groups stay
  // Class -1 has no member of its own, so the whole range 10 to 19 is emptied.
  Set(r, kRessPropClassNo, -1);
  r->GetGroupSet(set);
  for (int32_t m = 10; m <= 19; ++m) EXPECT_FALSE(AttribSetHas(set, m)) << m;
  // The reverse: the first class group present gives the class.
  AttribSetInclude(set, 16, true);
  AttribSetInclude(set, 18, true);
  r->GroupProperty()->StoreSet(set);
  // With 16 and 18 both present the lower one wins, giving class 16 - 10 = 6. The set is then
  // rewritten to match, which drops 18.
  r->GroupSetToClass();
  EXPECT_EQ(r->ClassNumber(), 6);
  r->GetGroupSet(set);
  EXPECT_FALSE(AttribSetHas(set, 18));
}

TEST_F(RessBase, VumNetNumbersAreUnique) {
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  // The leading R and the zeros are optional on input, but the label reads back as R and three
  // digits.
  SetText(a, kRessPropVNVarLabel, "R007");
  EXPECT_EQ(a->VNNumber(), 7);
  EXPECT_EQ(Text(a, kRessPropVNVarLabel), "R007");
  // The number 7 is held by the first resource, so the request is refused and the second one keeps
  // no number; the holder is not displaced.
  SetText(b, kRessPropVNVarLabel, "7");
  EXPECT_EQ(b->VNNumber(), -1);
  EXPECT_EQ(Text(b, kRessPropVNVarLabel), "");
  EXPECT_EQ(folder->FindByVNNumber(7), a);
  SetText(b, kRessPropVNVarLabel, "1000");  // out of range: clamped to 999
  EXPECT_EQ(b->VNNumber(), 999);
  // An empty label releases 7, which lets the other resource take it below. Moving from 999 to 7
  // must also release 999.
  SetText(a, kRessPropVNVarLabel, "");
  EXPECT_EQ(a->VNNumber(), -1);
  SetText(b, kRessPropVNVarLabel, "R7");
  EXPECT_EQ(b->VNNumber(), 7);
  EXPECT_EQ(folder->VNHolder(999), nullptr);
  // A freed resource gives its number back.
  folder->DeleteChild(b);
  Pass();
  EXPECT_EQ(folder->VNHolder(7), nullptr);
  SetText(a, kRessPropVNVarLabel, "7");
  EXPECT_EQ(a->VNNumber(), 7);
}

// The copy takes the source's settings but marks its title with a plus, and it is inserted between
// its source and the next sibling, not at the end of the folder.
TEST_F(RessBase, CopyGetsTheTitleWithAPlusRightAfterItsSource) {
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  SetText(a, kRessPropTitle, "Pump");
  Set(a, kRessPropJrnl, 3);
  auto* copy = NodCast<TTestRess>(a->Duplicate("R00009"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Title(), "Pump+");
  EXPECT_EQ(copy->JrnlMode(), 3);
  EXPECT_EQ(a->NextSibling(), copy);
  EXPECT_EQ(copy->NextSibling(), b);
  EXPECT_TRUE(copy->Registered());
}

TEST_F(RessBase, PointExchangeClassMustBeAccepted) {
  TTestRess* r = NewRess();
  Set(r, kRessPropPTClass, 720);  // a digital image: not for this class
  EXPECT_EQ(r->PTClass(), 0);
  // The accepted id is kept even though no class is registered to build the object, so PTClass can
  // be set while PTChild is nil.
  Set(r, kRessPropPTClass, kClassIdPTCState);  // every class takes the state image
  EXPECT_EQ(r->PTClass(), kClassIdPTCState);
  EXPECT_EQ(r->PTChild(), nullptr);  // no point-exchange layer yet
}

// A point-exchange layer: its state image stands under the state image's id.
class TFakePTC : public TRecordingPointExchange {
  BRIXY_NOD_CLASS(TFakePTC)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdPTCState); }

 protected:
  TFakePTC() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFakePTC, TRecordingPointExchange)

TEST_F(RessBase, StateImageIsRefreshedEveryTenSeconds) {
  // Registration must come before PTClass is written, because that write is what makes the child.
  RegisterNodClassAs(kClassIdPTCState, TFakePTC::StaticClass(), true);
  TTestRess* r = NewRess();
  Set(r, kRessPropPTClass, kClassIdPTCState);
  auto* ptc = NodCast<TFakePTC>(r->PTChild());
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->GetName().View(), "PT");
  EXPECT_EQ(ptc->State(), kNodRunning);
  EXPECT_EQ(ptc->marks, 1);
  SetText(r, kRessPropTitle, "T");
  // A title change marks the state image as changed, in addition to the mark it got when it was
  // made.
  EXPECT_EQ(ptc->marks, 2);
  // Uptime starts at 3 here, so the pushes at 11 and 21 are counted and the one at 31 is still to
  // come.
  Seconds(25);  // uptime 28
  EXPECT_EQ(ptc->updates, 2);
  EXPECT_EQ(ptc->kind, 1);
  EXPECT_EQ(ptc->status, "OFF");
  // Every 10 s from the first, not 11: uptime 11, 21, 31, 41, 51, 61.
  Seconds(33);  // uptime 61
  // The push due at 61 is included. A step of 11 s would give 11, 22, 33, 44 and 55, only five.
  EXPECT_EQ(ptc->updates, 6);
  Set(r, kRessPropPTClass, 0);
  EXPECT_EQ(r->PTChild(), nullptr);
}

// A class with a sprite of its own (the digital sprite slot's class).
class TSpriteRess : public TTestRess {
  BRIXY_NOD_CLASS(TSpriteRess)

 public:
  // The slot is looked up on each call, so the class registered at that moment decides whether a
  // sprite can be made.
  const TNodClass* SpriteClass() const override {
    return RessClass(TRessClassSlot::SpriteDigital);
  }

 protected:
  TSpriteRess() = default;
};
BRIXY_NOD_CLASS_DEFINE(TSpriteRess, TTestRess)

TEST_F(RessBase, SpriteChildFollowsSpriteEnabled) {
  TTestRess* plain = NewRess(TSpriteRess::StaticClass());
  EXPECT_EQ(Text(plain, kRessPropSpriteEnabled), "False");  // no sprite layer
  EXPECT_EQ(plain->SpriteChild(), nullptr);
  // The guard fills the slot before the second resource is made; the same resource class now
  // starts with SpriteEnabled on and a child in place.
  TRessClassSlotGuard sprites(TRessClassSlot::SpriteDigital, TRecordingSprite::StaticClass());
  TTestRess* r = NewRess(TSpriteRess::StaticClass());
  EXPECT_EQ(Text(r, kRessPropSpriteEnabled), "True");
  ASSERT_NE(r->SpriteChild(), nullptr);
  EXPECT_EQ(r->SpriteChild()->GetName().View(), "Sprite");
  EXPECT_EQ(r->SpriteChild()->PropertyIndex(), kRessPropSprite);
  // Switching off must clear the resource's pointer and also take the node out of the tree.
  Set(r, kRessPropSpriteEnabled, 0);
  EXPECT_EQ(r->SpriteChild(), nullptr);
  EXPECT_EQ(r->ChildByName("Sprite"), nullptr);
  Set(r, kRessPropSpriteEnabled, 1);
  ASSERT_NE(r->SpriteChild(), nullptr);
  // A child made after its resource has started must be brought to the running state too.
  EXPECT_EQ(r->SpriteChild()->State(), kNodRunning);
}

// The new user shares no group with the resource's set {5}, so only the level can grant access: 3
// and 4 pass even without a matching group, or without a user, and lower levels fail.
TEST_F(RessBase, MayViewAndMayCommand) {
  TTestRess* r = NewRess();
  TAttribSet set = AttribSetOnly(5);
  r->GroupProperty()->StoreSet(set);
  TNod* users = root->AddChild(TNodFolder::StaticClass(), "Users", true);
  auto* u = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), "U1", true));
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(r->MayView(3, nullptr));
  EXPECT_FALSE(r->MayView(1, nullptr));
  EXPECT_FALSE(r->MayView(1, u));  // no viewing group in common
  EXPECT_TRUE(r->MayCommand(4, u));
  EXPECT_FALSE(r->MayCommand(2, u));
  EXPECT_FALSE(r->MayCommand(1, u));
}

TEST_F(RessBase, NodeQueries) {
  TTestRess* r = NewRess();
  SetText(r, kRessPropTitle, "Pump");
  SetText(r, kRessPropVNVarLabel, "12");
  const std::string query = BuildNodeQuery(r, 42, "Label");
  EXPECT_EQ(query, "http://st/brix/RESS/R00001?42&Label");
  TNodRess* found = nullptr;
  int32_t number = 0;
  std::string label;
  ASSERT_TRUE(ParseNodeQuery(root.get(), query, found, number, label));
  EXPECT_EQ(found, r);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(label, "Label");
  // Without a query the number falls back to the VumNet number and the label to the caption. The
  // station prefix is optional in the address.
  ASSERT_TRUE(ParseNodeQuery(root.get(), "/brix/RESS/R00001", found, number, label));
  EXPECT_EQ(number, 12);
  EXPECT_EQ(label, "Pump");
  // 5000 is limited to 999, the same number a failed search gives, so callers must test the return
  // value and not the number.
  EXPECT_TRUE(ParseNodeQuery(root.get(), "/brix/RESS/R00001?5000&x", found, number, label));
  EXPECT_EQ(number, 999);
  EXPECT_FALSE(ParseNodeQuery(root.get(), "/brix/RESS/R00077", found, number, label));
  EXPECT_EQ(number, 999);
  // A failed search overwrites the outputs, so the label of the previous call does not survive.
  EXPECT_EQ(label, "");
  EXPECT_EQ(BuildNodeQuery(nullptr, 1, "x"), "");
}

TEST_F(RessBase, StoredAndReadBackThroughAStream) {
  TTestRess* r = NewRess();
  SetText(r, kRessPropTitle, "Valve");
  Set(r, kRessPropWUpDelay, 12);
  Set(r, kRessPropWAlarm, 1);
  Set(r, kRessPropJrnl, 4);
  Set(r, kRessPropEquipmentNo, 3);
  TVOD stream(4096, 4096);
  root->SetSaving(true);
  ASSERT_TRUE(folder->WriteRecords(stream, true));
  root->SetSaving(false);
  folder->DeleteChild(r);
  Pass();
  // The old node must be gone first; otherwise the lookup after loading could find it instead of
  // the one read from the stream.
  ASSERT_EQ(folder->ChildByName("R00001"), nullptr);
  // Writing leaves the position after the records, so the stream is rewound before loading.
  stream.Seek(0);
  root->SetLoading(true);
  ASSERT_TRUE(folder->LoadFromStream(stream));
  root->SetLoading(false);
  Pass();
  auto* back = NodCast<TTestRess>(folder->ChildByName("R00001"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Title(), "Valve");
  EXPECT_EQ(back->WUpDelay(), 12);
  EXPECT_TRUE(back->WAlarm());
  EXPECT_EQ(back->JrnlMode(), 4);
  EXPECT_EQ(back->Equipment(), 3);
  EXPECT_TRUE(back->WAck());
  EXPECT_TRUE(back->Registered());
}

// Needs no resource tree, only the dictionary. A missing text is reported by its id.
TEST(RessTexts, EveryTextIdIsInTheDictionary) {
  for (uint32_t id : kRessTextIds) EXPECT_FALSE(GetDictText(id).empty()) << id;
  EXPECT_EQ(GetDictText(kTextRessWitness), "Witness");
}

}  // namespace
