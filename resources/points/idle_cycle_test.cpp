// An idle point's cycle and the resource folder's pass allocate nothing:
// while no value changes they only compare fields and second timers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "resources/points/points_test_fixture.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// GCC cannot see that these replace the global pair together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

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
    const uint64_t before = g_allocations.load();
    for (int i = 0; i < 200; ++i) p->RunCycle();
    EXPECT_EQ(g_allocations.load() - before, 0u) << p->ClassID();
  }
  const uint64_t before = g_allocations.load();
  for (int i = 0; i < 200; ++i) folder->Pass();
  EXPECT_EQ(g_allocations.load() - before, 0u);
}

}  // namespace
