// An idle point's cycle and the resource folder's pass allocate nothing:
// while no value changes they only compare fields and second timers.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/lib/alloc_count_test_support.h"
#include "resources/points/points_test_fixture.h"

namespace {

using alloc_count::AllocationCount;
using points_test::PointsFixture;

TEST_F(PointsFixture, IdleCyclesAndTheFolderPassAllocateNothing) {
  auto* a = Make<TNodRessAnalog>();
  auto* d = Make<TNodRessDigital>();
  auto* t = Make<TNodRessString>();
  ASSERT_TRUE(a && d && t);
  SetText(a, kAnaPropUnit, "kWh");
  Set(a, kRessPropWAlarm, 1);
  Set(a, kRessPropJrnl, 3);
  Set(a, kRessPropWInterfDelay, 60);
  a->InLink()->SetDouble(12.5);
  d->InLink()->SetBoolean(true);
  Set(d, kDigPropOutUpDelay, 2);
  // A text longer than a short-string buffer.
  t->InLink()->SetText("A text well past the short string buffer of std::string");
  Seconds(5);  // settled: the changes are behind
  ASSERT_TRUE(a->Running() && d->Running() && t->Running());
  ASSERT_TRUE(d->Output());
  TNodRess* const points[] = {a, d, t};
  for (TNodRess* p : points) {
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 200; ++i) p->RunCycle();
    EXPECT_EQ(AllocationCount() - before, 0u) << p->ClassID();
  }
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 200; ++i) folder->Pass();
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
