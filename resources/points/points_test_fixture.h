// The resource test tree with the basic point classes registered.
#pragma once

#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/point_ids.h"
#include "resources/points/points_registry.h"
#include "resources/points/text_point.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace points_test {

class PointsFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The classes must be known before the base fixture builds its tree and a test asks for a
    // point.
    RegisterResourcesPointsClasses();
    RessFixture::SetUp();
  }
  template <class T>
  T* Make() {
    // NodCast gives null when the node is not a T, hence the ASSERT_NE that tests put after Make.
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  }
  static void SetDouble(TNod* node, int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    Put(node, index, rec);
  }
  // One resource cycle.
  void Cycle() { Pass(100); }
};

}  // namespace points_test
