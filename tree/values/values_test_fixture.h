// A tree on a manual clock for the tests of tree/values.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

namespace values_test {

// Records every notice it gets as "notice name".
class TNoticeLog : public TObject {
 public:
  void OnNotice(TNod* node, int notice) {
    got.push_back(std::to_string(notice) + " " + node->GetName().Str());
  }
  TMethode Method() { return NodNoticeMethod<&TNoticeLog::OnNotice>(this); }
  int Count(int notice) const {
    int n = 0;
    for (const std::string& s : got) n += s.rfind(std::to_string(notice) + " ", 0) == 0;
    return n;
  }

  std::vector<std::string> got;
};

// A class's descriptor as a test expects it.
struct TDescriptorRow {
  const TNodClass& cls;
  int32_t id;
  uint8_t type;
  uint32_t icon;
  uint32_t label;
};

// Checks the class id, value type, icon and label of one row's class.
inline void ExpectDescriptor(const TDescriptorRow& r) {
  const TNodDescriptor& d = r.cls.Descriptor();
  EXPECT_EQ(d.ClassId, r.id);
  EXPECT_EQ(d.ValueType, r.type);
  EXPECT_EQ(d.Icon, r.icon);
  EXPECT_EQ(d.Label, r.label);
}

// Checks every row's descriptor, and that the factory makes the class back
// from its id.
inline void ExpectDescriptorsAndFactory(std::span<const TDescriptorRow> rows) {
  for (const TDescriptorRow& r : rows) {
    SCOPED_TRACE(std::string(r.cls.Name()));
    ExpectDescriptor(r);
    EXPECT_EQ(&NodClassByID(r.id), &r.cls);
  }
}

// Remembers the nodes its Changed saw, and their values as text then.
class TChangeWatch : public TNodFolder {
  BRIXY_NOD_CLASS(TChangeWatch)

 public:
  void Changed(TNod* node) override {
    changed.push_back(node);
    values.push_back(node->AsText());
  }
  std::vector<TNod*> changed;
  std::vector<std::string> values;

 protected:
  TChangeWatch() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TChangeWatch, TNodFolder)

    class ValuesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTreeValuesClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
    Pass();  // the first pass starts the tree
  }
  void TearDown() override {
    root.reset();
    KernelClock().SetSource(nullptr);
  }
  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
    }
  }
  // A child of the class, started when its parent runs.
  template <class T>
  T* Add(TNod* parent, std::string_view name) {
    return static_cast<T*>(
        parent->AddChild(T::StaticClass(), name, parent->State() == kNodRunning));
  }

  TManualClockSource clock;
  TNodRootPtr root;
};

}  // namespace values_test
