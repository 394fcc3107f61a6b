#include "tree/groups/node_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/lib/buffer.h"
#include "tree/groups/groups_test_fixture.h"

namespace groups_test {
namespace {

// A clock whose every reading moves it on: a walk then sees time pass
// between its nodes.
class TTickingClock final : public TClockSource {
 public:
  THostClockReading Read() override {
    const THostClockReading r = base.Read();
    base.Advance(step_ms);
    return r;
  }
  TManualClockSource base;
  int64_t step_ms = 0;
};

class NodeSets : public GroupsFixture {
 protected:
  TNodSet* NewSet(std::string_view name = "S1") {
    return NodCast<TNodSet>(sets->AddChild(TNodSet::StaticClass(), name, true));
  }
  // A folder ":Data" holding n variables V0.., each a TNodVarLong.
  TNod* Data(int n) {
    TNod* data = root->AddChild(TNodFolder::StaticClass(), "Data", true);
    for (int i = 0; i < n; ++i) {
      data->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true);
    }
    return data;
  }
  static std::vector<std::string> Names(TNodSet* set) {
    std::vector<std::string> names;
    for (int32_t n = 1; n <= set->MemberCount(); ++n) {
      if (TNod* m = set->Member(n)) names.push_back(m->GetName().Str());
    }
    return names;
  }
  static void Write(TNod* node, int32_t index, int32_t value) { node->SetChildLong(index, value); }
};

using NameList = std::vector<std::string>;

TEST_F(NodeSets, MembersFollowTheirNodes) {
  TNodSet* set = NewSet();
  TNod* data = Data(3);
  TNod* v0 = data->ChildByName("V0");
  TNod* v1 = data->ChildByName("V1");
  EXPECT_FALSE(set->AddMember(nullptr));
  EXPECT_TRUE(set->AddMember(v0));
  EXPECT_TRUE(set->AddMember(v1));
  EXPECT_TRUE(set->AddMember(v0));
  EXPECT_EQ(set->AsLong(), 2);
  EXPECT_TRUE(set->HasMember(v0));
  TNod::Free(v0);  // a freed node leaves every set at once
  EXPECT_EQ(set->AsLong(), 1);
  EXPECT_EQ(Names(set), NameList({"V1"}));
  EXPECT_TRUE(set->RemoveMember(v1));
  EXPECT_EQ(set->MemberCount(), 0);
  EXPECT_EQ(v1->SubscriberCount(), 0);
  EXPECT_EQ(set->ClassID(), kClassIdSet);
  EXPECT_EQ(set->GetCaption(), "S1");
  set->SetChildText(kSetPropTitle, std::string(80, 't'));
  EXPECT_EQ(set->GetCaption(), std::string(63, 't'));
}

TEST_F(NodeSets, NestedSetsGiveTheirMembers) {
  TNodSet* a = NewSet("A");
  TNodSet* b = NewSet("B");
  TNod* data = Data(3);
  b->AddMember(data->ChildByName("V0"));
  b->AddMember(data->ChildByName("V1"));
  a->AddMember(b);
  EXPECT_EQ(Names(a), NameList({"V0", "V1"}));
  b->AddMember(data->ChildByName("V2"));  // not followed
  EXPECT_EQ(a->MemberCount(), 2);
  a->RemoveMember(b);
  EXPECT_EQ(a->MemberCount(), 0);
  // A list of nodes is taken as it is, sets included.
  TPtrList list;
  list.Add(static_cast<TObject*>(b));
  list.Add(static_cast<TObject*>(data->ChildByName("V2")));
  a->AddList(&list);
  EXPECT_EQ(Names(a), NameList({"B", "V2"}));
  a->Clear();
  EXPECT_EQ(a->MemberCount(), 0);
  EXPECT_EQ(b->SubscriberCount(), 0);
}

TEST_F(NodeSets, ListTextIsResolvedAtTheNextCycle) {
  TNodSet* set = NewSet();
  TNod* data = Data(2);
  set->AddMember(data->ChildByName("V1"));
  set->AddMember(data->ChildByName("V0"));
  EXPECT_EQ(std::string(set->ChildBLOB(kSetPropList)->View()), ":Data.V1\r:Data.V0\r");
  TBuffer text;
  text.AppendStr(":Data.V0\tdata of the member\r:Data.Later\r:Nowhere\r\n...Data.V1\r");
  TVODRecord rec;
  MakeValueBLOB(rec, &text);
  set->PropertyNode(kSetPropList)->SetValue(rec);
  EXPECT_EQ(set->MemberCount(), 0);  // emptied, waiting for the rest of the tree
  EXPECT_TRUE(set->HasPendingList());
  data->AddChild(TNodVarLong::StaticClass(), "Later", true);
  Pass();
  EXPECT_FALSE(set->HasPendingList());
  EXPECT_EQ(Names(set), NameList({"V0", "Later", "V1"}));
}

TEST_F(NodeSets, AddSubAndClearByProperty) {
  TNodSet* set = NewSet();
  Data(2);
  set->SetChildText(kSetPropAdd, ":Data.V0");
  set->SetChildText(kSetPropAdd, "....Data.V1");  // from the Add property up to the root
  set->SetChildText(kSetPropAdd, ":Data.Missing");
  EXPECT_EQ(Names(set), NameList({"V0", "V1"}));
  set->SetChildText(kSetPropSub, ":DATA.v0");
  EXPECT_EQ(Names(set), NameList({"V1"}));
  set->SetChildBoolean(kSetPropClear, true);
  EXPECT_EQ(set->MemberCount(), 0);
}

TEST_F(NodeSets, NegativeActionWalksAllAtOnce) {
  TNodSet* set = NewSet();
  TNod* data = Data(30);
  data->AddChild(TNodVarString::StaticClass(), "Text", true);
  set->SetChildText(kSetPropFilterRoot, ":Data");
  Write(set, kSetPropFilterVODClass, 36);  // TNodVarLong
  Write(set, kSetPropAction, -3);
  EXPECT_EQ(set->MemberCount(), 30);
  EXPECT_EQ(set->CurrentAction(), kSetActionIdle);
  EXPECT_FALSE(set->HasMember(data));  // the walk root itself is not visited
  // Removing by the caption.
  set->SetChildText(kSetPropFilterLibelle, "data.v1");
  Write(set, kSetPropAction, -4);
  EXPECT_EQ(set->MemberCount(), 30 - 11);  // V1 and V10..V19
  // 5 and more are ignored; 2 clears.
  Write(set, kSetPropAction, 5);
  EXPECT_EQ(set->MemberCount(), 19);
  Write(set, kSetPropAction, 2);
  EXPECT_EQ(set->MemberCount(), 0);
  EXPECT_EQ(set->CurrentAction(), kSetActionIdle);
}

class SlicedWalks : public NodeSets {
 protected:
  void SetUp() override {
    NodeSets::SetUp();
    KernelClock().SetSource(&ticking);
    ClockTick();
  }
  void Tick() {
    ticking.base.Advance(10);
    ClockTick();
    root->RunTasks();
  }
  TTickingClock ticking;
};

TEST_F(SlicedWalks, SlicesEndAfterTheirFewMillisecondsAndGoOnNextPass) {
  TNodSet* set = NewSet();
  Data(100);
  set->SetChildText(kSetPropFilterRoot, ":Data");
  ticking.step_ms = 1;  // one millisecond per node
  Write(set, kSetPropAction, 3);
  // The first slice runs at once and stops after the node at which its
  // time is over.
  EXPECT_EQ(set->MemberCount(), int32_t(kSetSliceMs));
  EXPECT_EQ(set->CurrentAction(), kSetActionAdd);
  // Writing another action while it runs changes nothing.
  Write(set, kSetPropAction, 4);
  Write(set, kSetPropAction, -2);
  EXPECT_EQ(set->CurrentAction(), kSetActionAdd);
  int passes = 0;
  int32_t before = set->MemberCount();
  while (set->CurrentAction() != kSetActionIdle && passes < 1000) {
    Tick();
    EXPECT_LE(set->MemberCount() - before, int32_t(kSetSliceMs));
    before = set->MemberCount();
    ++passes;
  }
  EXPECT_EQ(set->MemberCount(), 100);
  EXPECT_GE(passes, int(100 / kSetSliceMs) - 1);
}

// A large walk with filters, over many short slices, ends with the members a
// walk at once finds, in the same order; a node added ahead of the walk's
// place between two slices is met as the walk goes on.
TEST_F(SlicedWalks, ManySlicesGiveTheSameMembersAsAWalkAtOnce) {
  TNod* data = Data(1000);
  TNodSet* sliced = NewSet("S1");
  TNodSet* whole = NewSet("S2");
  for (TNodSet* set : {sliced, whole}) {
    set->SetChildText(kSetPropFilterRoot, ":Data");
    set->SetChildLong(kSetPropFilterVODClass, 36);  // Long variables
    set->SetChildText(kSetPropFilterLibelle, "data.v2");
  }
  ticking.step_ms = 0;
  Write(whole, kSetPropAction, -3);
  ticking.step_ms = 1;
  Write(sliced, kSetPropAction, 3);
  int passes = 1;
  bool added = false;
  while (sliced->CurrentAction() != kSetActionIdle && passes < 5000) {
    if (!added && passes == 10) {
      data->AddChild(TNodVarLong::StaticClass(), "V2999", true);
      added = true;
    }
    Tick();
    ++passes;
  }
  EXPECT_EQ(sliced->CurrentAction(), kSetActionIdle);
  EXPECT_GT(passes, 100) << "a walk of 1,000 nodes needs many short slices";
  ticking.step_ms = 0;
  whole->Clear();
  Write(whole, kSetPropAction, -3);
  ASSERT_EQ(whole->MemberCount(), 1 + 10 + 100 + 1);  // V2, V20.., V200.., V2999
  EXPECT_EQ(Names(sliced), Names(whole));
}

TEST_F(SlicedWalks, WalkSurvivesNodesDeletedBetweenSlices) {
  TNodSet* set = NewSet();
  TNod* data = Data(300);
  set->SetChildText(kSetPropFilterRoot, ":Data");
  ticking.step_ms = 1;
  Write(set, kSetPropAction, 3);
  ASSERT_EQ(set->CurrentAction(), kSetActionAdd);
  // Free the node the walk would go on at and the next ones.
  const int32_t done = set->MemberCount();
  for (int i = done; i < done + 5; ++i) TNod::Free(data->ChildByName("V" + std::to_string(i)));
  for (int passes = 0; set->CurrentAction() != kSetActionIdle && passes < 100; ++passes) Tick();
  EXPECT_EQ(set->CurrentAction(), kSetActionIdle);
  EXPECT_EQ(set->MemberCount(), 295);
  // Stopping by hand.
  set->Clear();
  Write(set, kSetPropAction, 3);
  Write(set, kSetPropAction, 0);
  EXPECT_EQ(set->CurrentAction(), kSetActionIdle);
  const int32_t stopped = set->MemberCount();
  Tick();
  EXPECT_EQ(set->MemberCount(), stopped);
}

TEST_F(NodeSets, InvalidResourceFiltersAreRefusedAndCleared) {
  TNodSet* set = NewSet();
  Data(2);
  set->SetChildBoolean(kSetPropFilterRessOnly, true);
  Write(set, kSetPropFilterVODClass, 36);  // no resource class
  Write(set, kSetPropAction, -3);
  EXPECT_EQ(set->CurrentAction(), kSetActionRefused);
  EXPECT_EQ(set->FilterVODClass(), 0);
  set->SetChildText(kSetPropFilterRoot, ":Data");  // outside the resources
  Write(set, kSetPropAction, -3);
  EXPECT_EQ(set->CurrentAction(), kSetActionRefused);
  EXPECT_EQ(set->FilterRoot(), "");
  // A refused action does not block the next one.
  NewRess("R1");
  Write(set, kSetPropAction, -3);
  EXPECT_EQ(set->CurrentAction(), kSetActionIdle);
  EXPECT_EQ(Names(set), NameList({"R1"}));
}

TEST_F(NodeSets, ResourceFiltersTestEnabledGroupsClassesAndEquipment) {
  SetCount(Equipment(), 3);
  TFakeRess* r1 = NewRess("R1");
  TFakeRess* r2 = NewRess("R2");
  TFakeRess* r3 = NewRess("R3");
  r1->SetChildText(kRessPropGroup, "1;30;");  // 30 is no defined group
  r2->SetChildText(kRessPropGroup, "2;");
  r3->SetChildText(kRessPropGroup, "");
  r2->SetBoolean(false);
  r1->SetChildShort(kRessPropClass, 4);
  r3->SetChildShort(kRessPropClass, 5);
  r1->SetChildShort(kRessPropEquipment, 2);
  r1->SetChildText(3, "Pump north");
  TNodSet* set = NewSet();
  set->SetChildBoolean(kSetPropFilterRessOnly, true);
  struct Case {
    int8_t enabled;
    const char* groups;
    const char* classes;
    const char* equipment;
    const char* label;
    NameList members;
  };
  const Case cases[] = {
      {-1, "", "", "", "", {"R1", "R2", "R3"}},
      {1, "", "", "", "", {"R1", "R3"}},
      {0, "", "", "", "", {"R2"}},
      {-1, "1-2;", "", "", "", {"R1", "R2"}},
      {-1, "30;", "", "", "", {"R1", "R2", "R3"}},  // 30 undefined: no group test
      {-1, "", "4-5;", "", "", {"R1", "R3"}},
      {-1, "", "", "2;", "", {"R1"}},
      {-1, "", "", "", "NORTH", {"R1"}},
      {1, "0-19;", "5;", "", "", {}},
  };
  for (const Case& c : cases) {
    set->Clear();
    set->SetChildSmall(kSetPropFilterRessEnabled, c.enabled);
    set->SetChildText(kSetPropFilterGroup, c.groups);
    set->SetChildText(kSetPropFilterClass, c.classes);
    set->SetChildText(kSetPropFilterEquipment, c.equipment);
    set->SetChildText(kSetPropFilterLibelle, c.label);
    Write(set, kSetPropAction, -3);
    EXPECT_EQ(Names(set), c.members) << int(c.enabled) << c.groups << c.classes << c.equipment;
  }
  // Without equipment members there is no equipment test.
  SetCount(Equipment(), 0);
  set->Clear();
  set->SetChildSmall(kSetPropFilterRessEnabled, -1);
  set->SetChildText(kSetPropFilterGroup, "");
  set->SetChildText(kSetPropFilterClass, "");
  set->SetChildText(kSetPropFilterEquipment, "2;");
  set->SetChildText(kSetPropFilterLibelle, "");
  Write(set, kSetPropAction, -3);
  EXPECT_EQ(set->MemberCount(), 3);
  set->SetChildSmall(kSetPropFilterRessEnabled, 7);
  EXPECT_EQ(set->FilterRessEnabled(), 1);
  set->SetChildSmall(kSetPropFilterRessEnabled, -100);
  EXPECT_EQ(set->FilterRessEnabled(), -1);
}

TEST_F(NodeSets, SetFolderCreatesAndDuplicatesSets) {
  EXPECT_EQ(TNodFolderSet::Instance(), sets);
  TNod* data = Data(2);
  TPtrList list;
  list.Add(static_cast<TObject*>(data->ChildByName("V1")));
  TNodSet* set = sets->CreateSet("Copied rows", &list, true);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetName().View(), "SET1");
  EXPECT_TRUE(set->IsPublished());
  EXPECT_TRUE(set->UseIE());
  EXPECT_EQ(set->State(), kNodRunning);
  EXPECT_EQ(Names(set), NameList({"V1"}));
  TNodSet* other = sets->CreateSet("", nullptr, false);
  EXPECT_EQ(other->GetName().View(), "SET2");
  TNodSet* copy = sets->DuplicateSet(set);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName().View(), "SET3");
  EXPECT_EQ(copy->PrevSibling(), set);
  EXPECT_EQ(copy->GetCaption(), "Copied rows+");
  EXPECT_EQ(Names(copy), NameList({"V1"}));
}

TEST_F(NodeSets, MembersAndFiltersSurviveTheStructureFile) {
  TNodSet* set = NewSet();
  TNod* data = Data(50);
  set->SetChildText(kSetPropTitle, "Saved");
  set->AddMember(data->ChildByName("V7"));
  set->SetChildText(kSetPropFilterRoot, ":Data");
  Write(set, kSetPropFilterVODClass, 36);
  set->SetChildText(kSetPropFilterLibelle, "V4");
  std::unique_ptr<TVOD> stream = Save(set);
  TNod::Free(set);
  TNodSet* loaded = NewSet();
  // An action read with the file waits for the whole set (its filters) and
  // the first cyclic run.
  Load(loaded, *stream);
  EXPECT_EQ(loaded->Title(), "Saved");
  EXPECT_EQ(loaded->FilterRoot(), ":Data");
  EXPECT_EQ(loaded->FilterLibelle(), "V4");
  EXPECT_EQ(loaded->MemberCount(), 0);
  Pass();
  EXPECT_EQ(Names(loaded), NameList({"V7"}));
}

TEST_F(NodeSets, ActionReadWithTheFileStartsWithItsFilters) {
  TNodSet* set = NewSet();
  Data(20);
  set->SetChildText(kSetPropFilterRoot, ":Data");
  set->SetChildText(kSetPropFilterLibelle, "V1");
  // While the tree loads an action only waits for the first cyclic run.
  root->SetLoading(true);
  Write(set, kSetPropAction, 3);
  root->SetLoading(false);
  EXPECT_EQ(set->CurrentAction(), kSetActionAdd);
  EXPECT_EQ(set->MemberCount(), 0);
  std::unique_ptr<TVOD> stream = Save(set);
  TNod::Free(set);
  // Saved "adding": Action comes before the filters in the file.
  TNodSet* loaded = NewSet();
  Load(loaded, *stream);
  EXPECT_EQ(loaded->MemberCount(), 0);
  Pass();
  EXPECT_EQ(loaded->CurrentAction(), kSetActionIdle);
  EXPECT_EQ(loaded->MemberCount(), 11);  // V1 and V10..V19
}

TEST_F(NodeSets, FreedSetsLeaveNoSubscription) {
  TNod* data = Data(2);
  TNod* v0 = data->ChildByName("V0");
  TNodSet* set = NewSet();
  set->AddMember(v0);
  TNodSet* never_started =
      NodCast<TNodSet>(sets->AddChild(TNodSet::StaticClass(), "Built", false));
  never_started->AddMember(v0);
  EXPECT_EQ(v0->SubscriberCount(), 2);
  TNod::Free(set);
  TNod::Free(never_started);
  EXPECT_EQ(v0->SubscriberCount(), 0);
  v0->SetLong(5);  // no listener of a freed set is called
}

}  // namespace
}  // namespace groups_test
