// Node classes for the tests of tree/core: a node that logs its actions, an
// owner that declares virtual and stored properties, and a clock fixture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/root.h"

namespace core_test {

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline std::string ActionName(int action) {
  static const char* const names[] = {"?", "create", "start", "cycle", "stop", "release",
                                      "delegate", "clock"};
  return action >= 0 && action <= 7 ? names[action] : "?";
}

// Logs "action name" for every action; on each cycle runs OnCycle.
class TTestNode : public TNodMajor {
  BRIXY_NOD_CLASS(TTestNode)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 990); }
  void Action(int action) override {
    TNodMajor::Action(action);
    Log().push_back(ActionName(action) + " " + GetName().Str());
    if (action == kActCycle && on_cycle) on_cycle(this);
    if (action == kActStart && schedule_on_start) SetScheduled(true);
  }
  void Changed(TNod* node) override { changed.push_back(node); }

  std::function<void(TTestNode*)> on_cycle;
  bool schedule_on_start = false;
  std::vector<TNod*> changed;

 protected:
  TTestNode() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestNode, TNodMajor)

// Virtual properties served by the owner.
class TTestPropVirtualLong : public TNodPropVirtual {
  BRIXY_NOD_CLASS(TTestPropVirtualLong)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 187); }

 protected:
  TTestPropVirtualLong() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestPropVirtualLong, TNodPropVirtual)

class TTestPropVirtualString : public TNodPropVirtual {
  BRIXY_NOD_CLASS(TTestPropVirtualString)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 190); }

 protected:
  TTestPropVirtualString() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestPropVirtualString, TNodPropVirtual)

// A property that keeps its own 32-bit value.
class TTestPropLong : public TTestPropVirtualLong {
  BRIXY_NOD_CLASS(TTestPropLong)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 20); }
  bool GetValue(TVODRecord& rec) override {
    MakeValueLong(rec, value);
    return true;
  }
  bool SetValue(const TVODRecord& rec) override {
    if (ValueAsLong(rec) != value) {
      value = ValueAsLong(rec);
      NotifyChange();
    }
    return true;
  }
  int32_t value = 0;

 protected:
  TTestPropLong() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestPropLong, TTestPropVirtualLong)

// Property names: kTextValue, kTextLabel, kTextAddress, kTextStatus and
// kTextUser of text_ids.h (French first texts of the dictionary).

// Declares 1 "Valeur" (virtual, served from a field, clamped to 0..120),
// 2 "Label" (virtual text of 15 characters) and 3 "Adresse" (stored).
class TTestOwner : public TNodFolder {
  BRIXY_NOD_CLASS(TTestOwner)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 991); }
  void Action(int action) override {
    TNodFolder::Action(action);
    if (action == kActCreate) {
      DeclareProperty(1, TTestPropVirtualLong::StaticClass(), 0xB7, kTextValue);
      DeclareProperty(2, TTestPropVirtualString::StaticClass(), 0xB7, kTextLabel);
      DeclareProperty(3, TTestPropLong::StaticClass(), 0xB7, kTextAddress);
    }
  }
  bool GetProperty(int32_t index, TVODRecord& rec) override {
    if (index == 1) MakeValueLong(rec, level);
    if (index == 2) MakeValueString(rec, label);
    return index == 1 || index == 2;
  }
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (index == 1) PutLongClamped(1, rec, level, 120, 0);
    if (index == 2) PutString(2, rec, label, 15);
    return index == 1 || index == 2;
  }
  void Changed(TNod* node) override { changed.push_back(node); }

  int32_t level = 0;
  std::string label;
  std::vector<TNod*> changed;

 protected:
  TTestOwner() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestOwner, TNodFolder)

inline void RegisterTestClasses() {
  RegisterTreeCoreClasses();
  RegisterNodClassAs(990, TTestNode::StaticClass());
  RegisterNodClassAs(991, TTestOwner::StaticClass());
}

// A root on a manual clock, started by a first pass unless told otherwise.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    RegisterTestClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
  }
  void TearDown() override {
    root.reset();
    KernelClock().SetSource(nullptr);
  }

 public:
  // Advances the clock, then one pass.
  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
  }
  template <class T = TTestNode>
  T* Add(TNod* parent, std::string_view name) {
    return static_cast<T*>(parent->AddChild(T::StaticClass(), name, false));
  }

  TManualClockSource clock;
  TNodRootPtr root;
};

}  // namespace core_test
