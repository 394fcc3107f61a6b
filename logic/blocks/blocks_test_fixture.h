// The resource test tree with the block classes registered and one running
// resource whose FNCT folder takes the blocks under test.
#pragma once

#include <string>
#include <string_view>

#include "logic/blocks/blocks_registry.h"
#include "logic/blocks/fnct_base.h"
#include "resources/ress_test_fixture.h"

namespace blocks_test {

class BlocksFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterLogicBlocksClasses();
    RessFixture::SetUp();
    ress = NewRess();
    ASSERT_NE(ress, nullptr);
    ASSERT_NE(ress->FnctFolder(), nullptr);
  }

  // A started block of the class in the resource's FNCT folder.
  template <class T = TNodFnct>
  T* Add(const TNodClass& cls, std::string_view name = {}) {
    TNod* fnct = ress->FnctFolder();
    const std::string n = name.empty() ? fnct->NumberedChildName("F", 4) : std::string(name);
    return NodCast<T>(fnct->AddChild(cls, n, true));
  }
  template <class T>
  T* Add(std::string_view name = {}) {
    return Add<T>(T::StaticClass(), name);
  }

  static void SetD(TNod* node, int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    Put(node, index, rec);
  }
  static void SetB(TNod* node, int32_t index, bool value) {
    TVODRecord rec;
    MakeValueBoolean(rec, value);
    Put(node, index, rec);
  }
  static void SetS(TNod* node, int32_t index, std::string_view value) { SetText(node, index, value); }
  static double D(TNod* node, int32_t index) { return node->ChildDouble(index); }
  static bool B(TNod* node, int32_t index) { return node->ChildBoolean(index); }

  // One resource cycle (100 ms).
  void Cycle() { Pass(100); }
  // Resource cycles for ms milliseconds.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) Pass(100);
  }

  ress_test::TTestRess* ress = nullptr;
};

}  // namespace blocks_test
