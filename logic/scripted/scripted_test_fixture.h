// Test trees for the script, mail and printer resources: the attribute
// folder, the journal ":brix.JRNL" and the resource folder ":brix.RESS"
// under a root, with every class these resources need registered.
// ScriptedFixture runs on a manual clock without host loop; the LAN fixture
// of the link layer gives the real loop and sockets (ScriptedLanFixture).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel/lib/clock.h"
#include "links/core/lan_test_support.h"
#include "logic/blocks/blocks_registry.h"
#include "logic/blocks/script_node.h"
#include "logic/formula/function_table.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "logic/scripted/scripted_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace scripted_test {

inline void RegisterAll() {
  RegisterTreeValuesClasses();
  RegisterUserClasses();
  RegisterTreeGroupsClasses();
  RegisterTreeJournalClasses();
  RegisterResourcesCoreClasses();
  RegisterAllEvalFunctions();
  RegisterLogicBlocksClasses();
  RegisterScriptNodeClasses();
  RegisterLogicScriptedClasses();
}

// The folders every resource needs, under root.
struct TResourceTree {
  TNod* brix = nullptr;
  TNodJrnlRAM* jrnl = nullptr;
  TNodFolderRessource* folder = nullptr;
  void Build(TNodRoot& root) {
    root.AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    brix = root.AddChild(TNodFolder::StaticClass(), "brix", true);
    jrnl = NodCast<TNodJrnlRAM>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    root.AssignMissingIDs();
  }
  template <class T>
  T* New() {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  }
};

// Property helpers: writes go through the property's node, as a page's do.
inline void Put(TNod* node, int32_t index, const TVODRecord& rec) {
  TNod* property = node->PropertyNode(index);
  if (property != nullptr && property != node) {
    property->SetValue(rec);
  } else {
    node->SetProperty(index, rec);
  }
}
inline void SetB(TNod* node, int32_t index, bool value) {
  TVODRecord rec;
  MakeValueBoolean(rec, value);
  Put(node, index, rec);
}
inline void SetL(TNod* node, int32_t index, int32_t value) {
  TVODRecord rec;
  MakeValueLong(rec, value);
  Put(node, index, rec);
}
inline void SetS(TNod* node, int32_t index, std::string_view value) {
  TVODRecord rec;
  MakeValueString(rec, value);
  Put(node, index, rec);
}
inline std::string Text(TNod* node, int32_t index) {
  TVODRecord rec;
  if (!node->GetProperty(index, rec)) return "?";
  return ValueAsText(rec);
}
// A task's script from its source.
inline void SetScript(TNodScriptTsk* task, std::string_view source) {
  TBuffer text;
  text.AppendStr(source);
  task->SetChildBLOB(1, &text);
}

class ScriptedFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    SetJrnlLinks(&links);
    root = TNodRoot::CreateRoot();
    tree.Build(*root);
    root->RunTasks();
  }
  void TearDown() override {
    root.reset();
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
  }
  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
  }
  // Resource cycles (100 ms each) for ms milliseconds.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) Pass(100);
  }

  TManualClockSource clock;
  TRessJrnlLinks links;
  TNodRootPtr root;
  TResourceTree tree;
};

class ScriptedLanFixture : public links_test::LanFixture {
 protected:
  void SetUp() override {
    RegisterAll();
    LanFixture::SetUp();
    SetJrnlLinks(&links);
    tree.Build(*root);
    // Past the first seconds in which resources and scripts wait.
    for (int i = 0; i < 60; ++i) {
      clock.Advance(100);
      ClockTick();
      root->RunTasks();
    }
  }
  void TearDown() override {
    LanFixture::TearDown();
    SetJrnlLinks(nullptr);
  }

  TRessJrnlLinks links;
  TResourceTree tree;
};

}  // namespace scripted_test
