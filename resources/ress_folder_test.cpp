/*
 * Exercises the resource folder from outside, as the rest of the tree would use it: names,
 * creation, counts, VumNet numbers, equipment service, selections, trace backup and reports. The
 * tests make resources in the fixture's folder, set their properties and then move time on by hand
 * with Pass() or Seconds(). The sets by state, the equipment verdicts and the backup walk advance
 * with the passes, so the steps between a change and its expectation matter as much as the values.
 * An extended fixture adds five pieces of equipment, all switched on at the start.
 */
#include "resources/ress_folder.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"

#include "kernel/lib/buffer.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/node_set.h"
#include "tree/values/pins.h"

namespace {

using ress_test::RessFixture;
using ress_test::TTestRess;

// Writing true to the property node is the push, so the button tests go through the folder's
// property handling and not through a direct call.
class RessFolder : public RessFixture {
 protected:
  // Pushes one of the folder's buttons.
  void Fire(int32_t index) { folder->PropertyNode(index)->SetBoolean(true); }
};

// The counter is where the name search resumes, not a count of resources. Three resources leave it
// at 3, and taking one out sends it back to 0 so that the hole can be found.
TEST_F(RessFolder, NamesReuseTheLowestFreeNumberAfterAnUnregistration) {
  TTestRess* r1 = NewRess();
  TTestRess* r2 = NewRess();
  TTestRess* r3 = NewRess();
  ASSERT_EQ(r3->GetName().View(), "R00003");
  EXPECT_EQ(folder->NameCounter(), 3u);
  folder->DeleteChild(r2);
  EXPECT_EQ(folder->NameCounter(), 0u);
  // From 0 the search meets R00001, still held by r1, and stops at R00002, the name the deleted
  // resource gave up.
  EXPECT_EQ(folder->NextRessourceName(), "R00002");
  folder->SetNameCounter(3);
  // The search starts after the counter, so 3 gives R00004 although R00002 is still free. A lower
  // number comes back only when the counter is set back.
  EXPECT_EQ(folder->NextRessourceName(), "R00004");
  // A child of the folder that is not registered still holds its name.
  folder->AddChild(TNodFolder::StaticClass(), "R00005", true);
  // Asking for a name moves the counter even when nothing is created with it. R00004 was handed
  // out and left unused, yet the search goes on at 5, finds that name held and gives R00006; the
  // sub-folder made next therefore becomes R00007.
  EXPECT_EQ(folder->NextRessourceName(), "R00006");
  // Names in sub-folders count once registered; other spellings do not.
  TNodRessFolder* sub = folder->CreateFolder(nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetName().View(), "R00007");
  folder->SetNameCounter(0);
  EXPECT_EQ(folder->NextRessourceName(), "R00002");
  EXPECT_NE(r1, nullptr);
}

// The name alone does not decide: a child of the right class is handed back as it is, one of
// another class gives way to a new node under the same name, and an empty name creates nothing.
TEST_F(RessFolder, ChildOfAnotherClassIsReplaced) {
  folder->AddChild(TNodFolder::StaticClass(), "Pump", true);
  TNod* r = folder->GetOrCreateChild(TTestRess::StaticClass(), nullptr, "Pump");
  ASSERT_NE(NodCast<TTestRess>(r), nullptr);
  EXPECT_EQ(folder->ChildByName("Pump"), r);
  EXPECT_EQ(folder->GetOrCreateChild(TTestRess::StaticClass(), nullptr, "Pump"), r);
  EXPECT_EQ(folder->GetOrCreateChild(TTestRess::StaticClass(), nullptr, ""), nullptr);
}

// A class that takes one instance only.
class TOnlyOne : public TTestRess {
  BRIXY_NOD_CLASS(TOnlyOne)

 public:
  // The candidate is already in the count when it is asked, hence 1 and not 0 as the limit: the
  // first instance sees 1 and stays, the second sees 2 and is refused.
  bool CanCreate() override {
    return TNodFolderRessource::Instance()->CountOfClass(TOnlyOne::StaticClass()) <= 1;
  }

 protected:
  TOnlyOne() = default;
};
BRIXY_NOD_CLASS_DEFINE(TOnlyOne, TTestRess)

TEST_F(RessFolder, CreationByClassIdNameAndRefusal) {
  EXPECT_NE(NodCast<TTestRess>(folder->CreateByClassID(990, nullptr)), nullptr);
  EXPECT_NE(NodCast<TNodRessFolder>(folder->CreateByClassID(kClassIdRessFolder, nullptr)),
            nullptr);
  EXPECT_EQ(folder->CreateByClassID(2, nullptr), nullptr);  // a plain folder
  TNod* named = folder->CreateNamedRessource(TTestRess::StaticClass(), nullptr, 7, "");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetName().View(), "RO0007");
  EXPECT_EQ(named->CreationMark(), 7);
  EXPECT_EQ(named->State(), kNodRunning);
  EXPECT_NE(folder->CreateRessource(TOnlyOne::StaticClass(), nullptr), nullptr);
  // Taken with the first TOnlyOne in place. The comparison waits for a pass, by which time the
  // refused second node must have left no child behind.
  const int32_t children = folder->CountChildren();
  EXPECT_EQ(folder->CreateRessource(TOnlyOne::StaticClass(), nullptr), nullptr);
  Pass();
  EXPECT_EQ(folder->CountChildren(), children);
}

// A site raises both the resource and the site counter, while a script raises neither and enters
// through the total: 2 resources + 1 site + 1 script = 4.
TEST_F(RessFolder, CountsOfSitesScriptsAndResources) {
  NewRess();
  EXPECT_EQ(folder->ResourceCount(), 1u);
  NewRess(ress_test::TTestSite::StaticClass());
  EXPECT_EQ(folder->ResourceCount(), 2u);
  EXPECT_EQ(folder->SiteCount(), 1u);
  EXPECT_TRUE(folder->HasSites());
  EXPECT_EQ(folder->TotalCount(), 3u);  // the site counts twice
  NewRess(ress_test::TTestScript::StaticClass());
  EXPECT_EQ(folder->ResourceCount(), 2u);
  EXPECT_EQ(folder->CountScripts(), 1);
  EXPECT_EQ(folder->TotalCount(), 4u);
  TTestRess* net = NewRess(ress_test::TTestBXSNet::StaticClass());
  EXPECT_EQ(folder->ResourceCount(), 3u);
  EXPECT_EQ(folder->SiteCount(), 1u);
  // The two site figures differ on purpose here: CountSites takes the network resource in and
  // gives 2, SiteCount does not and stays at 1. Its deletion must therefore lower the resource
  // counter alone.
  EXPECT_EQ(folder->CountSites(), 2);
  folder->DeleteChild(net);
  EXPECT_EQ(folder->ResourceCount(), 2u);
  EXPECT_EQ(folder->SiteCount(), 1u);
  // The journal learns that there are sites.
  EXPECT_TRUE(links.HasRemoteSites());
}

// The second folder is a live node, but it must not displace the first one, neither as Instance()
// nor as the folder the groups ask.
TEST_F(RessFolder, ASecondFolderRegistersNothing) {
  auto* second = NodCast<TNodFolderRessource>(
      brix->AddChild(TNodFolderRessource::StaticClass(), "RESS2", true));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TNodFolderRessource::Instance(), folder);
  EXPECT_FALSE(second->Register(brix));
  EXPECT_EQ(second->NextRessourceName(), "");
  EXPECT_EQ(second->CreateRessource(TTestRess::StaticClass(), nullptr), nullptr);
  EXPECT_EQ(GroupsResourcesFolder(), folder);
}

// A number has one holder. Claiming it again is harmless for the holder and refused to others, and
// a release counts only when it comes from the holder. Numbers outside 0..999 are refused, and a
// lookup of -1 must answer nil instead of reaching outside the table.
TEST_F(RessFolder, VumNetClaims) {
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  EXPECT_TRUE(folder->ClaimVNNumber(a, 5));
  EXPECT_TRUE(folder->ClaimVNNumber(a, 5));
  EXPECT_FALSE(folder->ClaimVNNumber(b, 5));
  EXPECT_FALSE(folder->ReleaseVNNumber(b, 5));
  EXPECT_TRUE(folder->ReleaseVNNumber(a, 5));
  EXPECT_TRUE(folder->ClaimVNNumber(b, 5));
  EXPECT_FALSE(folder->ClaimVNNumber(a, 1000));
  EXPECT_FALSE(folder->ClaimVNNumber(a, -1));
  EXPECT_EQ(folder->FindByVNNumber(-1), nullptr);
}

class RessFolderEquipment : public RessFolder {
 protected:
  // Writing the number 5 to the equipment node gives it five members, 0 to 4. All are switched on
  // so that a test takes out of service just the one it names.
  void SetUp() override {
    RessFolder::SetUp();
    TVODRecord rec;
    MakeValueLong(rec, 5);
    Equipment()->SetValue(rec);
    ASSERT_EQ(Equipment()->MemberCount(), 5);
    for (int32_t e = 0; e < 5; ++e) SetEquipment(e, true);
  }
  void SetEquipment(int32_t e, bool on) { AttribMemberNode(Equipment(), e)->SetBoolean(on); }
};

TEST_F(RessFolderEquipment, EquipmentOutOfServiceStopsItsResources) {
  TTestRess* r = NewRess();
  Set(r, kRessPropEquipmentNo, 2);
  Set(r, kRessPropWEquipment, 1);
  Pass();
  EXPECT_TRUE(r->Running());
  EXPECT_TRUE(AttribSetHas(folder->EquipmentsByState(kRessStateInactive), 2));
  // The first pass still gathers the resource as inactive and then tells it that equipment 2 is
  // off; the second gathers it as disabled. After a single pass the disabled set would not hold 2
  // yet.
  SetEquipment(2, false);
  Pass();  // the sets of a pass are made before the verdicts
  Pass();
  EXPECT_FALSE(r->EquipmentInService());
  EXPECT_FALSE(r->Running());
  EXPECT_EQ(r->StatusID(), kRessStateDisabled);
  EXPECT_TRUE(AttribSetHas(folder->EquipmentsByState(kRessStateDisabled), 2));
  // A disabled resource runs no cycles: the count must stand still for a whole second and grow
  // again once the equipment is back.
  const int cycles = r->cycles;
  Seconds(1);
  EXPECT_EQ(r->cycles, cycles);
  SetEquipment(2, true);
  Seconds(1);
  EXPECT_TRUE(r->Running());
  EXPECT_GT(r->cycles, cycles);
  // The groups read the same sets.
  TAttribSet groups;
  TAttribSet equipment;
  ASSERT_NE(GroupsResources(), nullptr);
  GroupsResources()->StateSets(kRessStateInactive, groups, equipment);
  EXPECT_TRUE(AttribSetHas(equipment, 2));
}

// With members 0 to 4, number 5 is the first one past the end. It has no switch that could be off,
// so the resource keeps running, and no state set may name it.
TEST_F(RessFolderEquipment, EquipmentBeyondTheCountCountsAsOn) {
  TTestRess* r = NewRess();
  Set(r, kRessPropEquipmentNo, 5);
  Set(r, kRessPropWEquipment, 1);
  Pass();
  EXPECT_TRUE(r->Running());
  for (int s = 0; s < kRessStateCount; ++s) {
    EXPECT_TRUE(AttribSetIsEmpty(folder->EquipmentsByState(s))) << s;
  }
}

TEST_F(RessFolder, GroupsByState) {
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  a->GroupProperty()->StoreSet(AttribSetOnly(7));
  b->GroupProperty()->StoreSet(AttribSetOnly(8));
  Set(a, kRessPropWGroup, 1);
  Set(a, kRessPropWAlarm, 1);
  a->condition = true;
  Seconds(1);
  EXPECT_TRUE(AttribSetHas(folder->GroupsByState(kRessStateActive), 7));
  EXPECT_FALSE(AttribSetHas(folder->GroupsByState(kRessStateInactive), 8));  // no WGroup
  a->Acknowledge();
  Pass();
  EXPECT_TRUE(AttribSetHas(folder->GroupsByState(kRessStateActiveAck), 7));
  // The sets are made anew and not added to: once acknowledged, group 7 must leave the active set
  // as well as enter the acknowledged one.
  EXPECT_FALSE(AttribSetHas(folder->GroupsByState(kRessStateActive), 7));
}

TEST_F(RessFolder, SelectionOfTheWholeFolder) {
  // The captions in the user's language: English here, French at the end.
  SetLanguage(kLangEnglish);
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  NewRess()->GroupProperty()->StoreSet(TAttribSet{});  // no group: not listed
  TNodRessFolder* sub = folder->CreateFolder(nullptr);
  TTestRess* c = NewRess(TTestRess::StaticClass(), sub);
  for (TTestRess* r : {a, b, c}) r->GroupProperty()->StoreSet(AttribSetOnly(1));
  TRessSelection sel;
  sel.Root = folder;
  AttribSetFill(sel.Groups);
  std::unique_ptr<TObjList> list;
  EXPECT_EQ(folder->SelectRessources(list, sel), "All status (3)");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 3);
  // Direct children only.
  list.reset();
  sel.DirectChildren = true;
  EXPECT_EQ(folder->SelectRessources(list, sel), "Status root (2)");
  // Folders too, when the class is a common ancestor.
  list.reset();
  sel.DirectChildren = false;
  sel.ClassId = 0;  // TNod
  // The three resources and the sub-folder make 4; the resource without groups stays out even with
  // the widest class.
  EXPECT_EQ(folder->SelectRessources(list, sel), "All status (4)");
  list.reset();
  sel.Filter = kSelectNoFolders;
  EXPECT_EQ(folder->SelectRessources(list, sel), "All status (3)");
  // Below another root.
  list.reset();
  sel = TRessSelection{};
  sel.Root = sub;
  AttribSetFill(sel.Groups);
  sub->SetText("Pumps");
  EXPECT_EQ(folder->SelectRessources(list, sel), "Status of \"Pumps\" (1)");
  // Items count from 1. The list keeps TObject pointers as void pointers, so the expected node
  // must be converted to TObject first; a direct conversion could give another address.
  EXPECT_EQ(list->Item(1), static_cast<void*>(static_cast<TObject*>(c)));
  // Nothing selected: no count.
  list.reset();
  // Each bit rejects, so two opposite bits together leave nothing: one drops the resources that
  // run, the other those that do not.
  sel.Filter = kSelectRunning | kSelectNotRunning;
  EXPECT_EQ(folder->SelectRessources(list, sel), "Status of \"Pumps\"");
  list.reset();
  sel = TRessSelection{};
  sel.Root = folder;
  AttribSetFill(sel.Groups);
  SetLanguage(kLangFrench);
  EXPECT_EQ(folder->SelectRessources(list, sel), "Tous les \xE9tats (3)");
}

TEST_F(RessFolder, SelectionFilters) {
  TTestRess* on = NewRess();
  TTestRess* off = NewRess();
  TTestRess* fault = NewRess();
  for (TTestRess* r : {on, off, fault}) {
    r->GroupProperty()->StoreSet(AttribSetOnly(2));
    Set(r, kRessPropWAlarm, 1);
  }
  on->condition = true;
  fault->SetFault(true);
  Seconds(1);
  off->SetBoolean(false);
  struct Case {
    uint16_t filter;
    int count;
  };
  // The counts are what is left of three. Two run and one is stopped, so rejecting the running
  // ones leaves 1 and rejecting the stopped one leaves 2. Rejecting states 0 and 3 removes nobody,
  // and rejecting 1 and 2 removes one: the faulty and the stopped resource are in neither pair.
  const Case cases[] = {
      {0, 3},
      {kSelectNotRunning, 1},
      {kSelectRunning, 2},
      {kSelectWitnessOff, 2},
      {kSelectWitnessOn, 1},
      {kSelectNoFault, 2},
      {kSelectFault, 1},
      {kSelectNoActive, 2},
      {kSelectNoInactive, 3},
      {kSelectNoWAlarm, 0},
  };
  for (const Case& c : cases) {
    TRessSelection sel;
    sel.Root = folder;
    sel.Filter = c.filter;
    sel.Groups = AttribSetOnly(2);
    std::unique_ptr<TObjList> list;
    folder->SelectRessources(list, sel);
    EXPECT_EQ(list->Count(), c.count) << c.filter;
  }
  // Equipment and groups.
  TRessSelection sel;
  sel.Root = folder;
  sel.Groups = AttribSetOnly(3);
  std::unique_ptr<TObjList> list;
  folder->SelectRessources(list, sel);
  EXPECT_EQ(list->Count(), 0);
  // Group 2 matches all three resources again, so it is the equipment number alone that empties
  // the selection.
  sel.Groups = AttribSetOnly(2);
  sel.Equipment = 4;
  folder->SelectRessources(list, sel);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(RessFolder, SelectionOfASetAndOfOneNode) {
  SetLanguage(kLangEnglish);
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  a->GroupProperty()->StoreSet(AttribSetOnly(1));
  b->GroupProperty()->StoreSet(AttribSetOnly(1));
  auto* set = NodCast<TNodSet>(root->AddChild(TNodSet::StaticClass(), "S", true));
  ASSERT_NE(set, nullptr);
  // Both resources share group 1, but b alone is a member, so the set and not the group limits the
  // result.
  set->AddMember(b);
  TRessSelection sel;
  sel.Root = set;
  AttribSetFill(sel.Groups);
  std::unique_ptr<TObjList> list;
  const std::string caption = folder->SelectRessources(list, sel);
  EXPECT_EQ(caption, "Set \"" + set->GetCaption() + "\" (1)");
  EXPECT_EQ(list->Item(1), static_cast<void*>(static_cast<TObject*>(b)));
  list.reset();
  sel = TRessSelection{};
  sel.Root = a;
  sel.Single = true;
  AttribSetFill(sel.Groups);
  // A single node gets no descriptive words, which leaves the count with its leading blank.
  EXPECT_EQ(folder->SelectRessources(list, sel), " (1)");
}

// Trace blocks as the trends make them.
using TFakeTrace = TRecordingTrace;

// The push only arms the walk. The next pass looks up the first trace and keeps its path without
// saving; each later pass saves the trace at that path and moves on to the next, or goes idle
// after the last. Two traces thus take three passes.
TEST_F(RessFolder, TraceBackupSavesOneTracePerPass) {
  TTestRess* a = NewRess();
  TTestRess* b = NewRess();
  // Without trace blocks the walk ends at once.
  Fire(kRessFolderPropTraceBackUp);
  EXPECT_EQ(folder->TraceBackupStep(), kTraceBackupStart);
  Pass();
  EXPECT_EQ(folder->TraceBackupStep(), kTraceBackupIdle);

  auto* t1 = NodCast<TFakeTrace>(a->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0001", true));
  auto* t2 = NodCast<TFakeTrace>(b->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0001", true));
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  Fire(kRessFolderPropTraceBackUp);
  Pass();
  EXPECT_EQ(folder->TraceBackupStep(), kTraceBackupWalk);
  EXPECT_EQ(folder->TraceBackupPath(), t1->FullPath());
  EXPECT_EQ(t1->saves + t2->saves, 0);
  Pass();
  EXPECT_EQ(t1->saves, 1);
  EXPECT_EQ(t2->saves, 0);
  EXPECT_EQ(folder->TraceBackupPath(), t2->FullPath());
  Pass();
  EXPECT_EQ(t1->saves, 1);
  EXPECT_EQ(t2->saves, 1);
  EXPECT_EQ(folder->TraceBackupStep(), kTraceBackupIdle);
  // A trace block that goes meanwhile ends the walk quietly.
  Fire(kRessFolderPropTraceBackUp);
  Pass();
  // The walk holds the path of t1 at this moment. With the block gone the path leads nowhere, and
  // the walk stops there without going on to t2, whose save count stays at 1.
  a->FnctFolder()->DeleteChild(t1);
  Pass();
  EXPECT_EQ(folder->TraceBackupStep(), kTraceBackupIdle);
  EXPECT_EQ(t2->saves, 1);
}

// Three outcomes are covered: one trace and a number, one trace without a number, and more than
// one trace, which gets no number at all.
TEST_F(RessFolder, TraceNumberingReport) {
  TTestRess* numbered = NewRess();
  TTestRess* plain = NewRess();
  TTestRess* twice = NewRess();
  NewRess();  // no trace: no line
  SetText(numbered, kRessPropTitle, "A very long caption");
  SetText(numbered, kRessPropVNVarLabel, "R012");
  auto* trace =
      NodCast<TFakeTrace>(numbered->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0001", true));
  ASSERT_NE(trace, nullptr);
  plain->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0001", true);
  twice->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0001", true);
  twice->FnctFolder()->AddChild(TFakeTrace::StaticClass(), "F0002", true);
  TBuffer report;
  ASSERT_TRUE(folder->TraceNumberingReport(report));
  // The title of 19 characters appears as its first 12 and three dots. The literal is split before
  // the final "e" because that letter is a hex digit and would be read as part of the escape
  // before it. Lines end with a carriage return alone.
  EXPECT_EQ(report.View(),
            "La trace de la ressource A very long ... a bien \xE9t\xE9 num\xE9rot\xE9" "e\r"
            "La ressource R00002 n'a pas de num\xE9ro VumNet\r"
            "La ressource R00003 a plus d'une trace\r");
  // The label "R012" yields 12, and the comparison with the whole list also proves that the number
  // was given exactly once.
  EXPECT_EQ(trace->numbers, std::vector<int16_t>{12});
}

TEST_F(RessFolder, SubFolderLabelAndCopy) {
  TNodRessFolder* sub = folder->CreateFolder(nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(folder->IsRegistered(sub));
  sub->SetText("Pumps");
  EXPECT_EQ(sub->GetCaption(), "Pumps");
  TNodRessFolder* other = folder->CreateFolder(nullptr);
  auto* copy = NodCast<TNodRessFolder>(sub->Duplicate("R00009"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCaption(), "Pumps+");
  // The copy must slip in between its source and the sub-folder made after it, not go to the end
  // of the children.
  EXPECT_EQ(sub->NextSibling(), copy);
  EXPECT_EQ(copy->NextSibling(), other);
  folder->DeleteChild(sub);
  // The Index holds plain pointers, so an entry left behind would outlive its node.
  EXPECT_FALSE(folder->IsRegistered(sub));
}

TEST_F(RessFolder, ClearIOLibDropsPinLabels) {
  TTestRess* r = NewRess();
  auto* pin = NodCast<TNodPropIO>(r->PropertyNode(kRessPropFault));
  ASSERT_NE(pin, nullptr);
  NodSetPinLabel(pin, true, "Alarm");
  // Read back first, so that the empty text after the push shows a label removed and not one that
  // was never set.
  ASSERT_EQ(NodPinLabelText(pin), "Alarm");
  Fire(kRessFolderPropClearIOLib);
  EXPECT_EQ(NodPinLabelText(pin), "");
  EXPECT_EQ(folder->PropertyNode(kRessFolderPropClearIOLib)->GetName().View(), "ClearIOLib");
}

}  // namespace
