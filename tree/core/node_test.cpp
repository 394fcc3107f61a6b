/*
 * Exercises the life of tree nodes: creation, start and stop, delegation, deferred deletion,
 * notices to subscribers, the change log, publishing and levels. Each test builds a small tree
 * below the fixture's root and drives it by actions, by direct calls or by root->RunTasks()
 * followed by Pass(). The outcome is read from two traces, the fixture's Log() of what the test
 * nodes ran and the got list of a TListener, besides the nodes' own state. Both traces only grow,
 * so a test clears them before the step it wants to check alone.
 */
#include "tree/core/node.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "tree/core/core_test_nodes.h"

namespace core_test {
namespace {

using Strings = std::vector<std::string>;

// Records every notice it gets as "notice node-name".
class TListener : public TObject {
 public:
  void OnNotice(TNod* node, int notice) {
    // Recorded before the hook runs, so the entry is there even when the hook unsubscribes or
    // announces again. A change of node A gives "2 A".
    got.push_back(std::to_string(notice) + " " + node->GetName().Str());
    if (on_notice) on_notice(node, notice);
  }
  // Each call builds a new method value, but two of them for the same listener count as the same
  // subscriber. That is why tests can pass l.Method() again to unsubscribe.
  TMethode Method() { return NodNoticeMethod<&TListener::OnNotice>(this); }

  Strings got;
  // Optional; lets a test act from inside a notice, which is where reentrant calls are checked.
  std::function<void(TNod*, int)> on_notice;
};

// Listeners outlive the tree: the tree tells them when it goes.
class NodLife : public TreeFixture {
 protected:
  TListener l, first, second, third, plain, node_listener, parent_listener;
};

TEST_F(NodLife, CreateBuildsAndLinksLast) {
  TTestNode* a = Add(root.get(), "A");
  ASSERT_TRUE(a->Subscribe(parent_listener.Method()));
  TTestNode* b = Add(a, "B");
  TTestNode* c = Add(a, "C");
  EXPECT_EQ(b->State(), kNodBuilt);
  EXPECT_EQ(a->FirstChild(), b);
  EXPECT_EQ(a->LastChild(), c);
  EXPECT_EQ(b->NextSibling(), c);
  EXPECT_EQ(b->Root(), root.get());
  EXPECT_EQ(b->Flags(), 0xB5);
  EXPECT_EQ(b->PropertyIndex(), -1);
  // Before the first load the next id is 1: nodes get no id yet.
  EXPECT_EQ(b->NodId(), 0);
  // The first entry answers the subscription itself, then one notice 3 comes for each child made.
  // The notices name A, the node subscribed to, not the new child.
  EXPECT_EQ(parent_listener.got, (Strings{"0 A", "3 A", "3 A"}));
  EXPECT_EQ(Log(), (Strings{"create A", "create B", "create C"}));
  // The root counts as live too: root, A, B and C make 4.
  EXPECT_EQ(root->LiveNodes(), 4u);
}

TEST_F(NodLife, IdsComeFromTheRootOnceNumberingHasBegun) {
  root->SetNextNodId(10);
  EXPECT_EQ(Add(root.get(), "A")->NodId(), 10);
  EXPECT_EQ(Add(root.get(), "B")->NodId(), 11);
  // A node made while loading gets id 0 and uses up no number. After 10 and 11 the counter must
  // therefore still stand at 12.
  root->SetLoading(true);
  EXPECT_EQ(Add(root.get(), "C")->NodId(), 0);
  root->SetLoading(false);
  EXPECT_EQ(root->NextNodId(), 12);
}

TEST_F(NodLife, StartRunsParentFirstAndStopRunsChildrenFirst) {
  TTestNode* a = Add(root.get(), "A");
  Add(a, "A1");
  Add(a, "A2");
  Log().clear();
  a->ApplyAction(kActStart);
  EXPECT_EQ(Log(), (Strings{"start A", "start A1", "start A2"}));
  EXPECT_EQ(a->State(), kNodRunning);
  Log().clear();
  a->ApplyAction(kActStop);
  EXPECT_EQ(Log(), (Strings{"stop A1", "stop A2", "stop A"}));
  EXPECT_EQ(a->State(), kNodStopped);
  // Actions that do not fit the state are ignored.
  Log().clear();
  // A is already stopped here, so a second stop, a create and a cycle must all leave the log
  // empty.
  a->ApplyAction(kActStop);
  a->ApplyAction(kActCreate);
  a->ApplyAction(kActCycle);
  EXPECT_TRUE(Log().empty());
}

TEST_F(NodLife, NodeMadeBelowRunningParentWaitsForTheNextStart) {
  TTestNode* a = Add(root.get(), "A");
  root->ApplyAction(kActStart);
  TTestNode* late = Add(a, "Late");
  EXPECT_EQ(late->State(), kNodBuilt);
  Log().clear();
  // The root and A are running already, yet the action has to travel through them to reach Late.
  // Only Late's own start code may appear in the log.
  root->ApplyAction(kActStart);
  // The running nodes pass the start on without running their own again.
  EXPECT_EQ(Log(), (Strings{"start Late"}));
  EXPECT_EQ(late->State(), kNodRunning);
}

TEST_F(NodLife, DelegatedSubtreeStartsButNeverCycles) {
  TTestNode* d = Add(root.get(), "D");
  TTestNode* child = Add(d, "Child");
  // Makes the child ask for a cycle when it starts. Without this the zero cycle count below would
  // prove nothing about delegation.
  child->schedule_on_start = true;
  d->ApplyAction(kActDelegate);
  EXPECT_EQ(d->State(), kNodDelegated);
  EXPECT_EQ(child->State(), kNodDelegated);
  EXPECT_TRUE(child->IsDelegated());
  // A child added later becomes delegated when started.
  TTestNode* later = Add(d, "Later");
  later->ApplyAction(kActStart);
  EXPECT_EQ(later->State(), kNodDelegated);
  // For an ordinary node that schedules itself, RunTasks and one Pass are enough to cycle, as the
  // self-deletion test shows. The second Pass gives a late cycle a chance to appear.
  root->RunTasks();
  Pass();
  Pass();
  EXPECT_EQ(child->CycleCount(), 0u);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "cycle Child"), 0);
}

TEST_F(NodLife, DelegatedNodesReportToTheEventCallback) {
  std::vector<std::pair<int, TNod*>> events;
  root->SetEventCallback([&](const TNodEvent& e) { events.emplace_back(e.Code, e.Node); });
  TTestNode* d = Add(root.get(), "D");
  d->ApplyAction(kActDelegate);
  EXPECT_TRUE(d->NotifyChange());
  // On a delegated node the request goes out as an event and the published bit stays clear, hence
  // the false answer. The later SetPublic(false) is reported as well, although the node was never
  // marked published.
  EXPECT_FALSE(d->SetPublic(true));
  EXPECT_FALSE(d->IsPublished());
  d->SetPublic(false);
  // The callback holds a reference to the local events vector, so it is taken off before the
  // assertion that may leave the test early.
  root->SetEventCallback(nullptr);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], std::make_pair(int(kNodEventChanged), static_cast<TNod*>(d)));
  EXPECT_EQ(events[1].first, kNodEventPublish);
  EXPECT_EQ(events[2].first, kNodEventUnpublish);
}

TEST_F(NodLife, FreeingStopsNotifiesAndReleasesInOrder) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* b = Add(a, "B");
  Add(b, "B1");
  root->ApplyAction(kActStart);
  ASSERT_TRUE(b->Subscribe(node_listener.Method()));
  ASSERT_TRUE(a->Subscribe(parent_listener.Method()));
  // Writes the farewell notice into the same log as the nodes' stop and release entries, so that
  // one comparison checks the order of all of them.
  node_listener.on_notice = [&](TNod*, int notice) {
    if (notice == kNoticeUnsubscribed) Log().push_back("notice 1, children: " +
                                                      std::to_string(b->CountChildren()));
  };
  parent_listener.got.clear();
  Log().clear();
  EXPECT_TRUE(a->DeleteChild(b));
  // The whole subtree stops first, children before parents. Subscribers are told next, while B
  // still has its child B1, and only then are the nodes released, again the child first.
  EXPECT_EQ(Log(), (Strings{"stop B1", "stop B", "notice 1, children: 1", "release B1",
                            "release B"}));
  EXPECT_EQ(parent_listener.got, (Strings{"4 A"}));
  EXPECT_EQ(a->FirstChild(), nullptr);
  EXPECT_EQ(root->LiveNodes(), 2u);
}

TEST_F(NodLife, DeleteChildRefusesStrangersAndEmptiesWholeLists) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* b = Add(root.get(), "B");
  Add(a, "A1");
  Add(a, "A2");
  // B is a child of the root, not of A, so A must refuse it and leave it in place. A null
  // argument, below, means all children.
  EXPECT_FALSE(a->DeleteChild(b));
  EXPECT_EQ(b->Parent(), root.get());
  EXPECT_TRUE(a->DeleteChild(nullptr));
  EXPECT_EQ(a->FirstChild(), nullptr);
  EXPECT_EQ(a->LastChild(), nullptr);
}

TEST_F(NodLife, DeleteChildrenOfClassKeepsTheOthers) {
  TTestNode* a = Add(root.get(), "A");
  Add(a, "T1");
  a->AddChild(TNodFolder::StaticClass(), "F1", false);
  Add(a, "T2");
  a->AddChild(TNodFolder::StaticClass(), "F2", false);
  // The list is T1, F1, T2, F2, so matching nodes lie between kept ones and the links must be
  // closed around them. A second call finds nothing to delete and answers false.
  EXPECT_TRUE(a->DeleteChildrenOfClass(TTestNode::StaticClass()));
  EXPECT_EQ(a->CountChildren(), 2);
  EXPECT_EQ(a->FirstChild()->GetName().View(), "F1");
  EXPECT_FALSE(a->DeleteChildrenOfClass(TTestNode::StaticClass()));
}

TEST_F(NodLife, NodeFreeingItselfInItsOwnCycleGoesAtTheNextPass) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* victim = Add(a, "Victim");
  victim->schedule_on_start = true;
  bool alive_after = false;
  victim->on_cycle = [&](TTestNode* self) {
    // Freeing the node at once would destroy the object, and the on_cycle function being run,
    // under its own feet. The call therefore only marks the node, and the next Pass frees it.
    self->Parent()->DeleteChild(self);
    // Still here: the node's own code runs.
    alive_after = self->Parent() == a && self->DeletePending();
  };
  root->RunTasks();  // starts the tree
  Pass();            // the victim's cycle asks for its own deletion
  EXPECT_TRUE(alive_after);
  EXPECT_EQ(a->ChildByName("Victim"), victim);
  Pass();
  EXPECT_EQ(a->ChildByName("Victim"), nullptr);
}

TEST_F(NodLife, ParentFreedFromAChildsCycleIsDeferredToo) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* child = Add(a, "Child");
  child->schedule_on_start = true;
  // The node being deleted is not the one cycling but its parent. Freeing A would take the running
  // child with it, so the deletion has to wait here too.
  child->on_cycle = [](TTestNode* self) { self->Root()->DeleteChild(self->Parent()); };
  root->RunTasks();
  Pass();
  EXPECT_NE(root->ChildByName("A"), nullptr);
  EXPECT_TRUE(a->DeletePending());
  Pass();
  EXPECT_EQ(root->ChildByName("A"), nullptr);
}

// The deletion must not depend on the node running: A is stopped before it asks, and one RunTasks
// and Pass still remove it.
TEST_F(NodLife, DeleteLaterOnAStoppedNodeStillFreesIt) {
  TTestNode* a = Add(root.get(), "A");
  root->ApplyAction(kActStart);
  a->ApplyAction(kActStop);
  a->DeleteLater(true);
  root->RunTasks();
  Pass();
  EXPECT_EQ(root->ChildByName("A"), nullptr);
}

TEST_F(NodLife, SubscribersAreToldOfChangesOnlyWhileRunning) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* b = Add(a, "B");
  EXPECT_TRUE(b->Subscribe(l.Method()));
  EXPECT_FALSE(b->Subscribe(l.Method()));  // already there
  EXPECT_FALSE(b->Subscribe(TMethode{}));
  // Refused without a notice; the list checked further down holds only "0 B" from subscribing and
  // "2 B" from the change made while running.
  EXPECT_FALSE(b->NotifyChange());  // built, not running
  root->ApplyAction(kActStart);
  // The clock is moved on first, so that the change stamp is compared with a refreshed local time.
  clock.Advance(5000);
  ClockTick();
  root->RefreshClock();
  EXPECT_TRUE(b->NotifyChange());
  EXPECT_EQ(l.got, (Strings{"0 B", "2 B"}));
  EXPECT_EQ(b->ChangeStamp(), root->LocalTime());
  // The node's own Changed with itself, then the parent's with the node.
  EXPECT_EQ(b->changed, (std::vector<TNod*>{b}));
  EXPECT_EQ(a->changed, (std::vector<TNod*>{b}));
  b->MuteNotify(true);
  EXPECT_FALSE(b->NotifyChange());
  b->MuteNotify(false);
  EXPECT_TRUE(b->Unsubscribe(l.Method()));
  EXPECT_FALSE(b->Unsubscribe(l.Method()));
  EXPECT_EQ(l.got.back(), "1 B");
  EXPECT_EQ(b->SubscriberCount(), 0);
  b->ApplyAction(kActStop);
  // A stopped node takes no new subscribers, whereas B accepted one above when it was built but
  // not yet started.
  EXPECT_FALSE(b->Subscribe(l.Method()));
}

TEST_F(NodLife, ChangeFromWithinANoticeIsNotAnnouncedAgainUnlessAsked) {
  TTestNode* a = Add(root.get(), "A");
  root->ApplyAction(kActStart);
  a->Subscribe(l.Method());
  int rounds = 0;
  bool again = false;
  l.on_notice = [&](TNod* node, int notice) {
    // The notice is tested first, so only change notices are counted. The fourth one raises rounds
    // to 4 and returns without asking again, which ends the loop.
    if (notice != kNoticeChanged || ++rounds > 3) return;
    // A plain NotifyChange from inside a notice is refused, so the first part stays at one round.
    // Only NotifyChangeAgain causes another.
    EXPECT_EQ(node->NotifyChange(), false);
    if (again) node->NotifyChangeAgain();
  };
  a->NotifyChange();
  EXPECT_EQ(rounds, 1);
  rounds = 0;
  again = true;
  a->NotifyChange();
  EXPECT_EQ(rounds, 4);  // the re-announced rounds, stopped by the listener
}

TEST_F(NodLife, UnsubscribingDuringNoticesKeepsTheOthersCalled) {
  TTestNode* a = Add(root.get(), "A");
  root->ApplyAction(kActStart);
  a->Subscribe(first.Method());
  a->Subscribe(second.Method());
  a->Subscribe(third.Method());
  // The first listener removes itself and the one after it in the middle of the announcement. The
  // second must then not be called, and the third must not be skipped as the list shrinks.
  first.on_notice = [&](TNod* node, int notice) {
    if (notice == kNoticeChanged) {
      node->Unsubscribe(first.Method());
      node->Unsubscribe(second.Method());
    }
  };
  a->NotifyChange();
  EXPECT_EQ(third.got.back(), "2 A");
  EXPECT_EQ(std::count(second.got.begin(), second.got.end(), "2 A"), 0);
  EXPECT_EQ(a->SubscriberCount(), 1);
  // Subscriber positions count from 1 and close up after removals, so the one left is at 1.
  EXPECT_TRUE(SameMethod(a->SubscriberAt(1), third.Method()));
}

TEST_F(NodLife, NextSubscriberOfClassWalksNodeOwners) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* watcher = Add(root.get(), "W");
  TNod* folder = root->AddChild(TNodFolder::StaticClass(), "F", false);
  auto proc = [](void*, TNod*, int) {};
  // The owner of this method is a TObject but not a node, so the scan by node class has to pass
  // over it.
  a->Subscribe(plain.Method());
  a->Subscribe(NodNoticeProc(proc, folder));
  a->Subscribe(NodNoticeProc(proc, watcher));
  a->RestartSubscriberScan();
  TMethode m;
  ASSERT_TRUE(a->NextSubscriberOfClass(TTestNode::StaticClass(), m));
  EXPECT_EQ(MethodData(m), static_cast<void*>(static_cast<TObject*>(watcher)));
  // The scan goes on from where the last call stopped, and the watcher was the only match.
  // RestartSubscriberScan is needed before looking for another class.
  EXPECT_FALSE(a->NextSubscriberOfClass(TTestNode::StaticClass(), m));
  a->RestartSubscriberScan();
  ASSERT_TRUE(a->NextSubscriberOfClass(TNodFolder::StaticClass(), m));
  EXPECT_EQ(MethodData(m), static_cast<void*>(static_cast<TObject*>(folder)));
}

TEST_F(NodLife, ChangeLogSeesMadeNodesAndEveryChange) {
  Strings log;
  root->SetChangeLog([&](TNod* n, int code) { log.push_back(std::to_string(code) + n->GetName().Str()); });
  TTestNode* made = Add(root.get(), "Made");
  TNod* fixed = root->AddFixedChild(TTestNode::StaticClass(), "Fixed", false, 1);
  root->ApplyAction(kActStart);
  made->NotifyChange();
  fixed->NotifyChange();
  root->DeleteChild(made);
  root->DeleteChild(fixed);
  // The root, made by its creator, counts as a made node.
  EXPECT_EQ(log, (Strings{"1:", "1Made", "9Made", "9Fixed", "2Made"}));
  // The log function refers to the local list, which ends with the test while the root lives on.
  root->SetChangeLog(nullptr);
}

TEST_F(NodLife, PublishedBitFollowsTheNeverPublishedBit) {
  TTestNode* a = Add(root.get(), "A");
  EXPECT_TRUE(a->SetPublic(true));
  // The answer tells whether the bit changed, so publishing a second time gives false.
  EXPECT_FALSE(a->SetPublic(true));
  EXPECT_EQ(a->Flags() & kNodPublished, kNodPublished);
  EXPECT_TRUE(a->SetPublic(false));
  a->SetNeverPublished(true);
  EXPECT_FALSE(a->SetPublic(true));
  a->MarkNotSaved();
  EXPECT_FALSE(a->IsSaved());
}

TEST_F(NodLife, LevelsInheritFromTheParentAndStopAtFour) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* b = Add(a, "B");
  // With no level set on B or above it, the result is 4.
  EXPECT_EQ(b->ViewLevel(), 4);
  a->SetViewLevel(2);
  a->SetEditLevel(3);
  EXPECT_EQ(b->ViewLevel(), 2);
  EXPECT_EQ(b->EditLevel(), 3);
  // Zero is a level of its own and not a mark for "inherit": B now answers 0 in spite of A's 2.
  b->SetViewLevel(0);
  EXPECT_EQ(b->ViewLevel(), 0);
}

TEST_F(NodLife, FolderDescriptorAndClassHelpers) {
  TNod* f = root->AddChild(TNodFolder::StaticClass(), "F", false);
  EXPECT_EQ(f->ClassID(), 2);
  EXPECT_EQ(f->IconID(), kIconFolder);
  EXPECT_EQ(f->LabelID(), kTextFolder);
  EXPECT_EQ(GetDictText(kTextFolder), "Dossier");
  EXPECT_EQ(NodClassID(TNodRoot::StaticClass()), 1);
  EXPECT_EQ(root->ClassID(), 1);
  EXPECT_EQ(root->GetName().View(), ":");
  EXPECT_EQ(&f->PersistentClass(), &TNodFolder::StaticClass());
  EXPECT_TRUE(NodClassLabel(TNod::StaticClass()).empty());
  EXPECT_FALSE(NodClassLabel(TNodFolder::StaticClass()).empty());
  EXPECT_FALSE(f->IsFixed());
  EXPECT_TRUE(root->AddFixedChild(TNodFolder::StaticClass(), "G", false, -1)->IsFixed());
  // A root cannot be made below another node, and a folder cannot be made without a parent; both
  // give null.
  EXPECT_EQ(TNod::Create(TNodRoot::StaticClass(), "R", f), nullptr);
  EXPECT_EQ(TNod::Create(TNodFolder::StaticClass(), "R", nullptr), nullptr);
}

TEST_F(NodLife, ClockChangeReachesRunningNodesOnly) {
  TTestNode* a = Add(root.get(), "A");
  TTestNode* b = Add(a, "B");
  root->ApplyAction(kActStart);
  // B is stopped below a running A, so the clock action must reach A and leave B out.
  b->ApplyAction(kActStop);
  Log().clear();
  root->ApplyAction(kActClockChanged);
  EXPECT_EQ(Log(), (Strings{"clock A"}));
}

}  // namespace
}  // namespace core_test
