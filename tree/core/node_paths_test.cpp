/*
 * Checks node names, path texts, path lookup, adding, renaming and moving on a small tree that the
 * fixture builds anew for each test. The tests compare the nodes found with the fixture's
 * pointers, and child order with lists of names, so the order in which the fixture adds nodes
 * matters. Path texts are also fed back into the lookup to show that the two agree. A probe class
 * logs the paths its nodes have when told of a move. The count behind UniqueTreeName outlives a
 * test, because it belongs to the process and not to the tree.
 */
#include <gtest/gtest.h>

#include "tree/core/core_test_nodes.h"

namespace core_test {
namespace {

using Strings = std::vector<std::string>;

// Notes each Moved it is told, by the path it then has.
Strings* g_moved = nullptr;
class TMovedProbe : public TNodFolder {
  BRIXY_NOD_CLASS(TMovedProbe)

 public:
  void Moved() override {
    // The path is read inside the call, so the log shows whether the branch was already in its new
    // place. Without a log the probe does nothing.
    if (g_moved != nullptr) g_moved->push_back(FullPath());
  }

 protected:
  TMovedProbe() = default;
};
BRIXY_NOD_CLASS_DEFINE(TMovedProbe, TNodFolder)

// :System (folder) with X (children A, B), Y (child B) and Z~W.
class NodPaths : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    // The only folder among the named nodes; class searches in the tests use this to tell it from
    // the test nodes below.
    system = Add<TNodFolder>(root.get(), "System");
    x = Add(system, "X");
    // Children are expected in the order they are added here, which the walks, the ChildAt numbers
    // and the moves below count on.
    xa = Add(x, "A");
    xb = Add(x, "B");
    y = Add(system, "Y");
    yb = Add(y, "B");
    tilde = Add(system, "Z~W");
  }
  // Copies the pointers by walking from the first child, so the result also shows that the sibling
  // links are whole.
  std::vector<TNod*> Children(TNod* parent) {
    std::vector<TNod*> out;
    for (TNod* c = parent->FirstChild(); c != nullptr; c = c->NextSibling()) out.push_back(c);
    return out;
  }
  Strings Names(TNod* parent) {
    Strings out;
    for (TNod* c : Children(parent)) out.push_back(c->GetName().Str());
    return out;
  }

 public:
  // Public because the case table forms pointers such as &NodPaths::xa: a test body is a member of
  // a derived class, and C++ does not let it form a pointer to a protected member named through
  // the base.
  TNod *system, *x, *xa, *xb, *y, *yb, *tilde;
};

TEST_F(NodPaths, ResolvesPathsFromANode) {
  struct Case {
    const char* path;
    TNod* NodPaths::*expect;  // nullptr member: none
  };
  // All are resolved from X. "Y.A" fails because a bare first name must be X's own, "X." and
  // "X.A." because a path may not end in a lone dot after a name, and ":System.Z.W" because its
  // dot separates two names.
  const Case cases[] = {
      {":System.X.A", &NodPaths::xa},
      {":system.x.a", &NodPaths::xa},
      {".A", &NodPaths::xa},
      {".", &NodPaths::x},
      {"..", &NodPaths::system},
      {"..Y", &NodPaths::y},
      {"..Y.B", &NodPaths::yb},
      {"X.A", &NodPaths::xa},
      {"x.b", &NodPaths::xb},
      {"Y.A", nullptr},
      {"X.", nullptr},
      {"X.A.", nullptr},
      {".C", nullptr},
      {"", nullptr},
      {":System.X.A and more", &NodPaths::xa},
      {":System.Z~W", &NodPaths::tilde},
      {":System.Z.W", nullptr},
  };
  for (const Case& c : cases) {
    TNod* expect = c.expect != nullptr ? this->*c.expect : nullptr;
    EXPECT_EQ(x->FindByPath(c.path), expect) << c.path;
  }
  // ":" leads to the root from any depth.
  EXPECT_EQ(xa->FindByPath(":"), root.get());
  // The root has no parent to climb to, while from A the same three dots pass X and end at System.
  EXPECT_EQ(root->FindByPath("..."), nullptr);
  EXPECT_EQ(xa->FindByPath("..."), system);
  // The path does name A, but A is no folder, so the class test turns the result into null.
  EXPECT_EQ(x->FindByPathOfClass(".A", TNodFolder::StaticClass()), nullptr);
  EXPECT_EQ(x->FindByPathOfClass(".A", TTestNode::StaticClass()), xa);
}

TEST_F(NodPaths, PathTexts) {
  EXPECT_EQ(root->FullPath(), ":");
  EXPECT_EQ(xa->FullPath(), ":System.X.A");
  // The top is left out here and taken in by the next line; neither text starts with ":" as the
  // root is not reached.
  EXPECT_EQ(xa->PathBetween(system, false), "X.A");
  EXPECT_EQ(xa->PathBetween(system, true), "System.X.A");
  EXPECT_EQ(tilde->FullPath(), ":System.Z~W");
  EXPECT_EQ(tilde->DisplayName(), "Z.W");
  // The web path shows the name's "~" as a dot, which the full path keeps.
  EXPECT_EQ(tilde->WebPath(), "/System/Z.W");
  EXPECT_EQ(root->WebPath(), "/");
  root->SetStationURL("http://st");
  EXPECT_EQ(xa->PrefixedWebPath(), "http://st/System/X/A");
  // The caption of a node without a caption node is its path.
  EXPECT_EQ(xa->GetCaption(), ":System.X.A");
}

// Siblings may share a name: a path goes on into the first of them that
// holds the rest of it.
TEST_F(NodPaths, SiblingsOfOneNameAreTriedInTurn) {
  TNod* d1 = Add(system, "D");
  TNod* d2 = Add(system, "D");
  ASSERT_EQ(d2->GetName().Str(), "D");
  TNod* e = Add(d2, "E");
  Add(d2, "F");
  // Added after D2's F, yet the lookup of D.F must give this one, since the order of the two D
  // nodes decides.
  TNod* f1 = Add(d1, "F");
  EXPECT_EQ(x->FindByPath(":System.D"), d1);
  // The first D has no E, so the search must go back and try the second.
  EXPECT_EQ(x->FindByPath(":System.D.E"), e);
  EXPECT_EQ(x->FindByPath(":System.d.f"), f1);
  EXPECT_EQ(x->FindByPath(":System.D.G"), nullptr);
  EXPECT_EQ(x->FindByPath(":System.D."), nullptr);
  EXPECT_EQ(x->FindByPath(":System..D"), nullptr);
  // E is found but has no child Z; running out below a match must give null too.
  EXPECT_EQ(x->FindByPath(":System.D.E.Z"), nullptr);
}

// Paths of nodes at depths around and beyond what a path keeps (127
// characters): every level in its place, the text cut at the end.
TEST_F(NodPaths, PathTextsOfDeepNodes) {
  std::string full = ":System", web = "/System";
  TNod* node = system;
  for (int depth = 1; depth <= 45; ++depth) {
    const std::string name = "N" + std::to_string(depth);
    node = Add(node, name);
    full += "." + name;
    web += "/" + name;
    // The depths surround the 32 nodes a chain keeps on the stack. At depth 31 the full path has
    // 33 nodes with the root and System; the web path passes 32 at depth 32, and the path below
    // System at 33.
    if (depth == 2 || depth == 31 || depth == 32 || depth == 33 || depth == 45) {
      // The full text has 126 characters at depth 32 and 130 at 33, so both sides of the cut are
      // tested.
      EXPECT_EQ(node->FullPath(), full.substr(0, 127)) << depth;
      EXPECT_EQ(node->WebPath(), web.substr(0, 127)) << depth;
      // Skips the 8 characters of ":System.", as the top is excluded.
      EXPECT_EQ(node->PathBetween(system, false), full.substr(8, 127)) << depth;
    }
  }
}

TEST_F(NodPaths, RelativePathsResolveBack) {
  // Covers a node to itself, up to an ancestor, down to a descendant, and across branches.
  const std::pair<TNod*, TNod*> pairs[] = {
      {x, x}, {x, system}, {xa, root.get()}, {x, xa}, {system, xa}, {xa, yb},
      {yb, xb}, {tilde, xa}, {root.get(), yb},
  };
  for (auto [from, to] : pairs) {
    const std::string rel = from->RelativePathTo(to);
    // The real rule: whatever text is made must lead from the same start back to the target. The
    // fixed texts below pin its form.
    EXPECT_EQ(from->FindByPath(rel), to) << from->FullPath() << " -> " << rel;
  }
  EXPECT_EQ(x->RelativePathTo(x), ".");
  // One dot for A itself and one for each of the two levels up.
  EXPECT_EQ(xa->RelativePathTo(system), "...");
  EXPECT_EQ(x->RelativePathTo(xa), ".A");
  // Three dots reach System, the nearest node above both, and the rest goes down to B.
  EXPECT_EQ(xa->RelativePathTo(yb), "...Y.B");
}

TEST_F(NodPaths, ChildLookupsAndWalks) {
  EXPECT_EQ(x->ChildByName("a"), xa);
  EXPECT_EQ(x->ChildByName(""), nullptr);
  EXPECT_EQ(x->ChildByNameAndID("A", 990), xa);
  // The name matches but the class ID does not.
  EXPECT_EQ(x->ChildByNameAndID("A", 2), nullptr);
  EXPECT_EQ(x->ChildAt(0), x);
  EXPECT_EQ(x->ChildAt(2), xb);
  // X has two children, so a third place is past the end.
  EXPECT_EQ(x->ChildAt(3), nullptr);
  EXPECT_EQ(system->NthChildOfClass(3, TTestNode::StaticClass()), tilde);
  EXPECT_EQ(system->CountChildrenOfClass(TTestNode::StaticClass()), 3);
  // X, A, B, Y, Y's B and Z~W; the folder System and the root do not count.
  EXPECT_EQ(root->CountInTreeOfClass(TTestNode::StaticClass()), 6);
  // In pre-order X, A and B come before Y, which makes it the fourth.
  EXPECT_EQ(root->NthInTreeOfClass(TTestNode::StaticClass(), 4), y);
  TNod* cursor = nullptr;
  Strings walked;
  while (system->NextChild(cursor)) walked.push_back(cursor->GetName().Str());
  EXPECT_EQ(walked, (Strings{"X", "Y", "Z~W"}));
  // Null again, so the backward walk starts at the last child.
  cursor = nullptr;
  ASSERT_TRUE(system->PrevChildOfClass(cursor, TTestNode::StaticClass()));
  EXPECT_EQ(cursor, tilde);
  // Pre-order inside a subtree, and never out of it.
  Strings order;
  for (TNod* n = system->NextInTree(system, false); n; n = n->NextInTree(system, false)) {
    order.push_back(n->GetName().Str());
  }
  EXPECT_EQ(order, (Strings{"X", "A", "B", "Y", "B", "Z~W"}));
  // With X's children skipped the next node is X's sibling, not A.
  EXPECT_EQ(x->NextInTree(system, true), y);
  EXPECT_TRUE(xa->IsWithin(system));
  EXPECT_TRUE(xa->IsWithin(xa));
  EXPECT_FALSE(system->IsWithin(xa));
  EXPECT_FALSE(xa->IsWithin(nullptr));
  EXPECT_EQ(xa->AncestorOfClass(TNodFolder::StaticClass()), system);
  EXPECT_EQ(xa->LevelsBelow(system), 2);
  // Y is not above A, and that also gives 0.
  EXPECT_EQ(xa->LevelsBelow(y), 0);
  EXPECT_EQ(y->FirstSiblingOfClass(TTestNode::StaticClass()), x);
  EXPECT_EQ(y->NextSiblingOfClass(TTestNode::StaticClass()), tilde);
}

TEST_F(NodPaths, AddChildTakesExistingAndRefusesOtherClasses) {
  // The name is matched without regard to case and the existing child is returned, not a second
  // one made.
  EXPECT_EQ(x->AddChild(TTestNode::StaticClass(), "a", false), xa);
  // Leading blanks are dropped in cleaning, so nothing is left of this name.
  EXPECT_EQ(x->AddChild(TTestNode::StaticClass(), "  ", false), nullptr);
  // A name held by a child of another class gives none and leaves the child.
  root->SetPendingCreationMark(-1);
  EXPECT_EQ(x->AddChild(TNodFolder::StaticClass(), "A", false), nullptr);
  // The refused call must not pass the pending -1 on to the existing child.
  EXPECT_EQ(xa->CreationMark(), 0);
  // The mark is used up even though nothing was made, so it cannot reach a later child.
  EXPECT_EQ(root->PendingCreationMark(), 0);
  // Names are cleaned: a blank becomes "_", other signs go.
  TNod* made = x->AddChild(TNodFolder::StaticClass(), "new item-2", false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName().View(), "new_item2");
  // The parent must have left the built state, or AddFixedChild would not start the new child.
  root->ApplyAction(kActStart);
  TNod* fixed = x->AddFixedChild(TNodFolder::StaticClass(), "Fixed", true, 7);
  EXPECT_EQ(fixed->CreationMark(), 7);
  EXPECT_EQ(fixed->State(), kNodRunning);
}

TEST_F(NodPaths, ForcePathMakesWhatIsMissing) {
  // New and Deep do not exist and are made as folders; only Leaf gets the class asked for.
  TNod* leaf = x->ForcePath(":System.New.Deep.Leaf", TTestNode::StaticClass());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->FullPath(), ":System.New.Deep.Leaf");
  EXPECT_TRUE(leaf->IsA(TTestNode::StaticClass()));
  EXPECT_TRUE(leaf->Parent()->IsA(TNodFolder::StaticClass()));
  EXPECT_EQ(x->ForcePath(".A", TTestNode::StaticClass()), xa);
  // A exists as a test node, so asking for a folder of that name gives none.
  EXPECT_EQ(x->ForcePath(".A", TNodFolder::StaticClass()), nullptr);
  // The empty name between the two dots ends the walk.
  EXPECT_EQ(x->ForcePath(".A..B", TNodFolder::StaticClass()), nullptr);
}

TEST_F(NodPaths, RenameRefusesSiblingNames) {
  // B is a sibling's name in another case. The next line checks that the name taken away during
  // the search was put back.
  EXPECT_FALSE(xa->Rename("b"));
  EXPECT_EQ(xa->GetName().View(), "A");
  EXPECT_FALSE(xa->Rename(""));
  EXPECT_TRUE(xa->Rename("a"));  // its own name in another case
  EXPECT_TRUE(xa->Rename("C 2"));
  // The blank in "C 2" was cleaned to "_" when the name was set.
  EXPECT_EQ(x->ChildByName("C_2"), xa);
}

TEST_F(NodPaths, GeneratedNames) {
  EXPECT_EQ(x->UniqueChildName("A"), "A1");
  Add(x, "A1");
  EXPECT_EQ(x->UniqueChildName("A"), "A2");
  // A prefix of 19 characters gives way to the number.
  EXPECT_EQ(x->UniqueChildName("ABCDEFGHIJKLMNOPQRS"), "ABCDEFGHIJKLMNOPQR1");
  // Fills T01 to T99, so that two digits have no free name left while three digits still do.
  for (int i = 1; i <= 99; ++i) Add(y, "T" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  EXPECT_EQ(y->NumberedChildName("T", 2), "");
  // "T001" and "T01" are different names, as the zeros count in the comparison.
  EXPECT_EQ(y->NumberedChildName("T", 3), "T001");
  int32_t counter = 5;
  // The search begins above the given 5, though N1 to N5 are free.
  EXPECT_EQ(x->NumberedChildName("N", 1, counter), "N6");
  EXPECT_EQ(counter, 6);
  // The memory goes on from the last number, used or not.
  EXPECT_EQ(system->UniqueTreeName("B", 0, true, TNod::StaticClass()), "B1");
  EXPECT_EQ(system->UniqueTreeName("B", 0, false, TNod::StaticClass()), "B2");
  Add(xa, "Q01");
  // Q01 sits below A, two levels under System, so a search of System's direct children alone would
  // wrongly give "Q01".
  EXPECT_EQ(system->UniqueTreeName("Q", 2, true, TNod::StaticClass()), "Q02");
}

TEST_F(NodPaths, MovingAmongSiblings) {
  TNod* c = Add(x, "C");
  TNod* d = Add(x, "D");
  EXPECT_TRUE(d->MoveAmongSiblings(0));
  EXPECT_EQ(Names(x), (Strings{"D", "A", "B", "C"}));
  EXPECT_TRUE(d->MoveAmongSiblings(2));
  EXPECT_EQ(Names(x), (Strings{"A", "D", "B", "C"}));
  EXPECT_TRUE(d->MoveAmongSiblings(3));
  EXPECT_EQ(Names(x), (Strings{"A", "B", "C", "D"}));
  EXPECT_EQ(x->LastChild(), d);
  // D is already the last, so there is no sibling to change places with.
  EXPECT_FALSE(d->MoveAmongSiblings(2));
  // Two steps up, from behind C to behind A.
  EXPECT_TRUE(d->MoveAmongSiblingsTimes(1, 2));
  EXPECT_EQ(Names(x), (Strings{"A", "D", "B", "C"}));
  // Declared leading siblings keep their place.
  xa->SetFlags(xa->RawFlags() | kNodDeclared);
  // The only sibling ahead of D is now declared, and that blocks the step.
  EXPECT_FALSE(d->MoveAmongSiblings(1));
  EXPECT_TRUE(c->MoveAmongSiblings(0));
  // C went to the first place after the declared A.
  EXPECT_EQ(Names(x), (Strings{"A", "C", "D", "B"}));
  // A declared node does not move itself, and the root has no siblings.
  EXPECT_FALSE(xa->MoveAmongSiblings(3));
  EXPECT_FALSE(root->MoveAmongSiblings(3));
}

TEST_F(NodPaths, MoveToPositionAndAfter) {
  TNod* c = Add(x, "C");
  TNod* d = Add(x, "D");
  EXPECT_TRUE(d->MoveToPositionOf(xb));
  EXPECT_EQ(Names(x), (Strings{"A", "D", "B", "C"}));
  EXPECT_TRUE(xa->MoveAfter(xb));  // from ahead of it
  EXPECT_EQ(Names(x), (Strings{"D", "B", "A", "C"}));
  EXPECT_TRUE(c->MoveAfter(d));  // from behind it
  EXPECT_EQ(Names(x), (Strings{"D", "C", "B", "A"}));
  EXPECT_FALSE(c->MoveAfter(c));
  // That B is a child of Y, and a place is only taken among siblings.
  EXPECT_FALSE(c->MoveAfter(yb));
  // The moves changed both ends of the list, so the parent's first and last pointers are checked
  // apart from the names.
  EXPECT_EQ(x->FirstChild(), d);
  EXPECT_EQ(x->LastChild(), xa);
}

TEST_F(NodPaths, MoveToParent) {
  EXPECT_FALSE(x->MoveToParent(xa, false, ""));  // into its own child
  EXPECT_FALSE(x->MoveToParent(nullptr, false, ""));
  // B clashes with Y's child B: renamed from its first letter.
  EXPECT_TRUE(xb->MoveToParent(y, true, ""));
  EXPECT_EQ(xb->Parent(), y);
  // The number is 1 only if the process-wide count holds nothing for the prefix B. GeneratedNames
  // ends with a search for Q, so the count starts again here.
  EXPECT_EQ(xb->GetName().View(), "B1");
  EXPECT_EQ(Names(y), (Strings{"B", "B1"}));
  EXPECT_TRUE(xa->MoveToParent(y, false, ""));
  // Without keep_place the node goes to the front instead of the end.
  EXPECT_EQ(Names(y), (Strings{"A", "B", "B1"}));
  // X has lost both children, so both ends of its list must be null.
  EXPECT_EQ(x->FirstChild(), nullptr);
  EXPECT_EQ(x->LastChild(), nullptr);
  EXPECT_TRUE(root->MoveByPath(":System.Y.A", ":System.X", true));
  EXPECT_EQ(xa->Parent(), x);
  xb->SetFlags(xb->RawFlags() | kNodDeclared);
  EXPECT_FALSE(xb->MoveToParent(x, true, ""));
}

// Every node of a branch moved to another parent is told, top first, once
// the branch is in place; moves among siblings and refused moves tell no one.
TEST_F(NodPaths, MoveToParentTellsTheMovedBranchTopFirst) {
  Strings log;
  // Set before the probes are added, so the exact log below also shows that adding a node tells no
  // Moved.
  g_moved = &log;
  TNod* top = Add<TMovedProbe>(x, "P");
  Add<TMovedProbe>(top, "Q");
  Add<TMovedProbe>(y, "R");
  ASSERT_TRUE(top->MoveToParent(y, false, ""));
  // R was in Y before and is not told; only P and the Q it carries are, and with their new paths.
  EXPECT_EQ(log, (Strings{":System.Y.P", ":System.Y.P.Q"}));
  log.clear();
  EXPECT_FALSE(top->MoveToParent(top->FirstChild(), false, ""));
  EXPECT_TRUE(top->MoveAfter(yb));
  EXPECT_TRUE(log.empty());
  // The log is a local of this test, so the pointer must not outlast it.
  g_moved = nullptr;
}

// A name that holds blanks (a property's dictionary text) is found by its
// full path, blanks and all; a path whose part before the blank names a node
// still finds that node.
TEST_F(NodPaths, NamesWithBlanksResolveByTheirFullPath) {
  TNod* counts = Add(x, "Count");
  // SetName keeps the text as given, while Rename would clean the blank and the apostrophe out of
  // it.
  counts->SetName("Nombre d'entiers");
  TNod* inner = Add(counts, "In");
  TNod* two = Add(system, "Two");
  two->SetName("Two  blanks");
  ASSERT_EQ(counts->FullPath(), ":System.X.Nombre d'entiers");
  struct Case {
    const char* path;
    TNod* expect;
  };
  // A path whose part before the blank names a node is settled by the first try; the others need
  // the whole text. "Nombre_dentiers" matches because names are compared in cleaned form, and "
  // :System.X" fails because nothing stands before its blank.
  const Case cases[] = {
      {":System.X.Nombre d'entiers", counts},
      {":system.x.NOMBRE D'ENTIERS", counts},
      {":System.X.Nombre_dentiers", counts},
      {".Nombre d'entiers", counts},
      {":System.X.Nombre d'entiers.In", inner},
      {":System.Two  blanks", two},
      {":System.X.A trailing words", xa},
      {":System.X.A ", xa},
      {":System.X.Nombre d'autres", nullptr},
      {":System.X.Nombre", nullptr},
      {":System.X.Nombre d'entiers.", nullptr},
      {" :System.X", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(x->FindByPath(c.path), c.expect) << c.path;
  // The whole path does find the node, but the class test still applies to the second try.
  EXPECT_EQ(x->FindByPathOfClass(":System.X.Nombre d'entiers", TNodFolder::StaticClass()),
            nullptr);
}

TEST_F(NodPaths, PropertyNamesWithBlanksAreFoundByTheirCleanedName) {
  // A name as the dictionary gives it may hold a blank.
  EXPECT_TRUE(SameNodName("Text Printer", "text_printer"));
  // A leading digit is dropped in cleaning.
  EXPECT_TRUE(SameNodName("1Abc", "abc"));
  EXPECT_FALSE(SameNodName("Abc", "Abd"));
  EXPECT_FALSE(SameNodName("Abc", "Abcd"));
  // Only the first 19 kept characters are compared, so "xyz" after them makes no difference.
  EXPECT_TRUE(SameNodName("ABCDEFGHIJKLMNOPQRSxyz", "abcdefghijklmnopqrs"));
  // The first kept character decides early, whatever stands before it.
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The last two cases stand at the limit: a difference in the 20th character is ignored, one in
  // the 19th is not.
  for (const Case& c : {Case{"web", "WEB", true}, Case{"Web", "Xeb", false},
                        Case{"_x", "~x", false}, Case{"~Gif", "~GIF", true},
                        Case{" abc", "abc", true}, Case{"-abc", "Abc", true},
                        Case{"9abc", "abc", true}, Case{"9abc", "xbc", false},
                        Case{"", "a", false}, Case{"", "", true}, Case{"1", "", true},
                        Case{"abc", "ab", false}, Case{"ab c", "AB_C", true},
                        Case{"ab-c", "abc", true}, Case{"ab", "ab1", false},
                        Case{"ABCDEFGHIJKLMNOPQRSx", "abcdefghijklmnopqrsy", true},
                        Case{"ABCDEFGHIJKLMNOPQRx", "abcdefghijklmnopqry", false}}) {
    EXPECT_EQ(SameNodName(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The comparison must give the same answer with its arguments exchanged.
    EXPECT_EQ(SameNodName(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_EQ(NodNameKey("a b-c"), "A_BC");
  // Names that count as the same must have the same hash, or a search by hash would miss them.
  EXPECT_EQ(NodNameHash("a b"), NodNameHash("A_B"));
}

}  // namespace
}  // namespace core_test
