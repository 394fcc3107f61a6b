// A station tree for the tests of tree/system: the root on a manual clock
// with the System node (child 2) and the process node "brix" (child 4), an
// in-memory hardware object and an in-memory structure store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/system/memory_hard_for_tests.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_children.h"
#include "tree/system/system_node.h"
#include "tree/system/system_registry.h"

namespace system_test {


// Records every notice it gets as the name of the node.
class TNoticeLog : public TObject {
 public:
  void OnNotice(TNod* node, int notice) {
    if (notice == kNoticeChanged) got.push_back(node->GetName().Str());
  }
  TMethode Method() { return NodNoticeMethod<&TNoticeLog::OnNotice>(this); }
  std::vector<std::string> got;
};

// The structure file in memory.
class TMemoryStructureStore : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override {
    if (file.empty()) return false;
    buffer.Clear();
    return buffer.AppendStr(file);
  }
  bool SaveConfig(TBuffer& buffer) override {
    file.assign(buffer.View());
    ++saves;
    return true;
  }
  void SetConfigState(TComResult state) override { this->state = state; }

  std::string file;
  int saves = 0;
  TComResult state = kComOk;
};

class SystemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTreeSystemClasses();
    StationTexts().ResetAll();
    WebPreferences() = TWebPreferences{};
    CancelStationRestart();
    KernelClock().SetSource(&clock);
    hard = THard::Create<TMemoryHard>();
    ClockTick();
    BuildTree();
  }
  void TearDown() override {
    root.reset();
    hard.reset();
    CancelStationRestart();
    SetStationHardwareSource(nullptr);
    SetKernelResetHook(nullptr);
    SetLanguage(kLangFrench);
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
    KernelClock().SetSource(nullptr);
    ClearKernelRunning();
  }

  // The skeleton as the bootstrap makes it, started by a first pass.
  void BuildTree() {
    root = TNodRoot::CreateRoot();
    root->SetStructureStore(&store);
    system = static_cast<TNodSystem*>(
        root->DeclareProperty(2, TNodSystem::StaticClass(), 0xB7, kTextNameSystem));
    BuildBeforeStart();
    process = static_cast<TNodProcess*>(
        root->DeclareNamedChild(4, TNodProcess::StaticClass(), 0x87, kProcessNodeName));
    Pass();  // the first pass starts the tree
  }
  // Hook for fixtures that add nodes before the tree starts.
  virtual void BuildBeforeStart() {}

  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
    }
  }
  TNod* Sys(int32_t index) const { return system->PropertyNode(index); }

  TManualClockSource clock;
  // Outlives the tree: nodes call their subscribers as they go.
  TNoticeLog log;
  THardPtr<TMemoryHard> hard;
  TMemoryStructureStore store;
  TNodRootPtr root;
  TNodSystem* system = nullptr;
  TNodProcess* process = nullptr;
};

}  // namespace system_test
