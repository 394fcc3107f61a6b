// The resource test tree with the computed resources registered, and the
// writers a test drives their pins and properties with.
#pragma once

#include <string_view>

#include "logic/computed/computed_registry.h"
#include "resources/ress_test_fixture.h"

namespace computed_test {

class ComputedFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterLogicComputedClasses();
    RessFixture::SetUp();
  }
  template <class T>
  T* Make() {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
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
  // One resource cycle (100 ms).
  void Cycle() { Pass(100); }
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
};

}  // namespace computed_test
