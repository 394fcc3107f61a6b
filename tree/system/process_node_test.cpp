/*
 * Checks the process node's children, options, reload and lifetime on a real tree. All tests but
 * one use the fixture's root and process, and those that need a second tree reset root and call
 * BuildTree. The remaining one builds its own root around a subclass to see where the hook runs.
 * The expected names are kept in declaration order and serve both the order test and the reload
 * test.
 */
#include "tree/system/process_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/core/class_registry.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_test_fixture.h"

namespace {

using system_test::SystemFixture;

// Follows the sibling chain, so comparing the result checks the order as well as the names.
std::vector<std::string> ChildNames(const TNod* node) {
  std::vector<std::string> names;
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    names.push_back(c->GetName().Str());
  }
  return names;
}

const std::vector<std::string> kOptionNames = {"VumoNet",        "VNProtocol", "VNTrsIILF",
                                               "SIATransInUser", "LockKeyBox", "ReverseLedDI"};
const std::vector<std::string> kFolderNames = {
    "Explore",   "LINK",      "EKey",        "JRNL", "GRAPH",     "RIA",
    "RESS",      "Set",       "SYN",         "Dashboard", "VOPExport", "VOPImport",
    "Telegestion", "LIB",     "VEPServer",   "VDCServer", "GUI"};

// Takes a by value and appends to that copy, so the shared lists stay unchanged.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using ProcessNodeTest = SystemFixture;

TEST_F(ProcessNodeTest, OptionsThenStandardFoldersInOrder) {
  EXPECT_EQ(ChildNames(process), Joined(kOptionNames, kFolderNames));
  // Declaration order, not numeric order: 38 comes before 26, and 14 and 15 before 13. The 23
  // entries are 6 options and 17 folders.
  const int32_t indexes[] = {1,  2,  3,  4,  38, 26, 5,  6,  7,  14, 15, 13,
                             16, 17, 18, 19, 21, 22, 23, 27, 32, 33, 40};
  int i = 0;
  for (TNod* c = process->FirstChild(); c != nullptr; c = c->NextSibling(), ++i) {
    EXPECT_EQ(c->PropertyIndex(), indexes[i]) << c->GetName().Str();
    EXPECT_EQ(c->State(), kNodRunning) << c->GetName().Str();
  }
  EXPECT_EQ(process->GetName().Str(), "brix");
  EXPECT_EQ(ProcessNode(), process);
}

TEST_F(ProcessNodeTest, FolderClassesAndFlags) {
  // Classes are compared by address, since each has one class object.
  EXPECT_EQ(&process->LinkChooser()->Class(), &TNodFolderLink::StaticClass());
  EXPECT_EQ(process->LinkChooser()->GetName().Str(), "LINK");
  EXPECT_EQ(&process->Library()->Class(), &TNodFolder::StaticClass());
  EXPECT_EQ(process->Journal()->GetName().Str(), "JRNL");
  // "LINK" and "GRAPH" are declared with the hidden flags, 135, and "RESS" with the stored flags,
  // 183.
  EXPECT_EQ(process->LinkChooser()->RawFlags(), 135);
  EXPECT_EQ(process->ChildByName("GRAPH")->RawFlags(), 135);
  EXPECT_EQ(process->ChildByName("RESS")->RawFlags(), 183);
  // Folders of subsystems not built here are plain folders, fixed in place.
  EXPECT_EQ(&process->ChildByName("GUI")->Class(), &TNodFolder::StaticClass());
  EXPECT_TRUE(process->ChildByName("GUI")->IsFixed());
}

TEST_F(ProcessNodeTest, DescriptorLevelsAndClassId) {
  EXPECT_EQ(process->ClassID(), 12);
  EXPECT_EQ(&NodClassByID(12), &TNodProcess::StaticClass());
  EXPECT_EQ(&NodClassByID(80), &TNodSystem::StaticClass());
  EXPECT_EQ(process->ViewLevel(), 1);
  EXPECT_EQ(process->EditLevel(), 3);
  EXPECT_EQ(process->ChildByName("RESS")->EditLevel(), 3);  // inherited
}

TEST_F(ProcessNodeTest, OptionsAreIndependentBooleans) {
  for (int32_t index : {1, 2, 3, 4, 26, 38}) EXPECT_FALSE(process->ChildBoolean(index));
  process->SetChildBoolean(kProcOptLockKeyBox, true);
  EXPECT_TRUE(process->ChildBoolean(kProcOptLockKeyBox));
  EXPECT_TRUE(process->Option(kProcOptLockKeyBox));
  for (int32_t index : {1, 2, 3, 4, 26}) EXPECT_FALSE(process->ChildBoolean(index)) << index;
  // 5 is the index of the "Explore" folder, so Option answers false for it.
  EXPECT_FALSE(process->Option(5));

  process->PropertyNode(kProcOptReverseLedDI)->Subscribe(log.Method());
  // The text turns the option from false to true and is announced; setting true again changes
  // nothing, so the log holds one entry.
  process->SetChildText(kProcOptReverseLedDI, "True");
  process->SetChildBoolean(kProcOptReverseLedDI, true);
  EXPECT_EQ(log.got, (std::vector<std::string>{"ReverseLedDI"}));
}

TEST_F(ProcessNodeTest, OptionsSurviveTheStructureFile) {
  process->SetChildBoolean(kProcOptVumoNet, true);
  // A child added under "LIB" shows that folder content is saved along with the options.
  process->ChildByName("LIB")->AddChild(TNodFolder::StaticClass(), "Pumps", true);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  BuildTree();
  // The new tree starts from false, which proves that the true seen after loading comes from the
  // file.
  EXPECT_FALSE(process->Option(kProcOptVumoNet));
  ASSERT_TRUE(root->LoadStructure());
  EXPECT_TRUE(process->Option(kProcOptVumoNet));
  ASSERT_NE(process->Library()->ChildByName("Pumps"), nullptr);
  // Loading must fill the declared children, not add them twice or reorder them.
  EXPECT_EQ(ChildNames(process), Joined(kOptionNames, kFolderNames));
}

TEST_F(ProcessNodeTest, SingletonClearedWhenTheTreeGoes) {
  // Dropping the root takes the process node down with it, which must withdraw the global pointer.
  root.reset();
  EXPECT_EQ(ProcessNode(), nullptr);
}

// A process node whose hook adds a folder: it stands between "VDCServer"
// and "GUI".
class TNodHookedProcess : public TNodProcess {
  BRIXY_NOD_CLASS(TNodHookedProcess)

 public:
  // 34 is not used by an option or a standard folder; 183 is the flag byte of the stored folders.
  void CreateHook() override { DeclareNamedChild(34, TNodFolder::StaticClass(), 183, "HOOK"); }

 protected:
  TNodHookedProcess() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodHookedProcess, TNodProcess)

TEST(ProcessNodeHook, RunsBeforeTheGuiFolder) {
  // There is no fixture here, so the test registers the tree classes itself before making the
  // root.
  RegisterTreeSystemClasses();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* process =
      root->DeclareNamedChild(4, TNodHookedProcess::StaticClass(), 0x87, kProcessNodeName);
  ASSERT_NE(process, nullptr);
  const std::vector<std::string> names = ChildNames(process);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 3], "VDCServer");
  EXPECT_EQ(names[names.size() - 2], "HOOK");
  EXPECT_EQ(names.back(), "GUI");
  root.reset();
  EXPECT_EQ(ProcessNode(), nullptr);
}

// A stand-in journal class, known by the name the standard classes ask for.
class TNodStandInJournal : public TNodFolder {
 public:
  // The local static is made on the first call and keeps its address, on which both the registry's
  // pointer and the comparison in the test rely.
  static const TNodClass& StaticClass() {
    static const TNodClass cls("TNodJrnlRAM", &TNodFolder::StaticClass(),
                               []() -> TNod* { return new TNodStandInJournal(); },
                               &TNodFolder::Describe);
    return cls;
  }
  const TNodClass& Class() const override { return StaticClass(); }
};

TEST_F(ProcessNodeTest, RegisteredJournalClassIsUsed) {
  RegisterStandardNodeClass(TNodStandInJournal::StaticClass());
  // The fixture's tree was built before the registration, and its journal keeps the class it was
  // made with, so a new tree is needed.
  root.reset();
  BuildTree();
  EXPECT_EQ(&process->Journal()->Class(), &TNodStandInJournal::StaticClass());
  ClearStandardNodeClasses();
}

}  // namespace
