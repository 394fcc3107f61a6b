/*
 * Checks that the host memory functions round sizes, hand out zeroed or uncleared blocks, keep the
 * block and byte counts in step, and obey a gate that can refuse a request. Counts, gate and loop
 * hook outlive a single test, so the tests that check counts compare them with a snapshot taken at
 * their start, and a replaced gate or hook is put back before the test ends. A test that left a
 * block, gate or hook behind could disturb the ones that run after it.
 */
#include "kernel/lib/mem_hooks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A multiple of 16 stays as it is; another size goes up to the next multiple plus one, so 17 gives
// 32 + 1 = 33. Results stop at 2147483647, which 2147483640 already reaches because its next
// multiple is 2147483648.
TEST(HostMemRound, Table) {
  struct Case {
    uint64_t size;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 0},           {1, 17},          {16, 16},         {17, 33},
      {32, 32},         {2147483632, 2147483632},           {2147483640, 2147483647},
      {2147483647, 2147483647},           {4294967295u, 2147483647}, {1ull << 40, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(HostMemRound(c.size), c.want) << c.size;
}

TEST(HostMem, AllocGivesZeroedBlocksAndCountsComeBack) {
  THostMemStats before;
  HostMemStats(before);
  EXPECT_EQ(before.Marker, 2000000000u);
  auto* block = static_cast<uint8_t*>(HostMemAlloc(100));
  ASSERT_NE(block, nullptr);
  // The bound is inclusive: index 100 is the extra byte past the 100 requested, which HostMemSize
  // leaves out.
  for (int i = 0; i <= 100; ++i) ASSERT_EQ(block[i], 0) << "byte " << i << " incl. the extra one";
  EXPECT_EQ(HostMemSize(block), 100u);
  THostMemStats during;
  HostMemStats(during);
  EXPECT_EQ(during.BlockCount, before.BlockCount + 1);
  EXPECT_EQ(during.ByteCount, before.ByteCount + 100);
  EXPECT_TRUE(HostMemFree(block));
  THostMemStats after;
  HostMemStats(after);
  EXPECT_EQ(after.BlockCount, before.BlockCount);
  EXPECT_EQ(after.ByteCount, before.ByteCount);
  EXPECT_FALSE(HostMemFree(nullptr));
}

TEST(HostMem, ReallocKeepsBytesZeroesTheAddedOnesAndCounts) {
  THostMemStats before;
  HostMemStats(before);
  auto* block = static_cast<uint8_t*>(HostMemAlloc(10));
  std::memset(block, 'a', 10);
  block = static_cast<uint8_t*>(HostMemRealloc(block, 5000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[9], 'a');
  for (int i = 10; i <= 5000; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
  block = static_cast<uint8_t*>(HostMemRealloc(block, 4));
  EXPECT_EQ(block[3], 'a');
  EXPECT_EQ(block[4], 0) << "the extra byte";
  THostMemStats during;
  HostMemStats(during);
  EXPECT_EQ(during.BlockCount, before.BlockCount + 1);
  EXPECT_EQ(during.ByteCount, before.ByteCount + 4);
  HostMemGate previous = SetHostMemGate([](size_t) { return false; });
  // The result is not stored in block: the refused call returns null, and the old pointer is still
  // needed for the check and the free below.
  EXPECT_EQ(HostMemRealloc(block, 100), nullptr);
  SetHostMemGate(previous);
  EXPECT_EQ(block[0], 'a') << "a refused resize leaves the block";
  HostMemFree(block);
  THostMemStats after;
  HostMemStats(after);
  EXPECT_EQ(after.ByteCount, before.ByteCount);
}

TEST(HostMem, UnclearedBlocksAreCountedGatedAndEndInAZeroByte) {
  THostMemStats before;
  HostMemStats(before);
  auto* block = static_cast<uint8_t*>(HostMemAllocUncleared(100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[100], 0) << "the extra byte";
  std::memset(block, 'a', 100);
  block = static_cast<uint8_t*>(HostMemReallocUncleared(block, 3000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[99], 'a');
  EXPECT_EQ(block[3000], 0) << "the extra byte";
  EXPECT_EQ(HostMemSize(block), 3000u);
  THostMemStats during;
  HostMemStats(during);
  EXPECT_EQ(during.BlockCount, before.BlockCount + 1);
  EXPECT_EQ(during.ByteCount, before.ByteCount + 3000);
  HostMemGate previous = SetHostMemGate([](size_t) { return false; });
  EXPECT_EQ(HostMemAllocUncleared(10), nullptr);
  EXPECT_EQ(HostMemReallocUncleared(block, 10), nullptr);
  SetHostMemGate(previous);
  HostMemFree(block);
  THostMemStats after;
  HostMemStats(after);
  EXPECT_EQ(after.BlockCount, before.BlockCount);
  EXPECT_EQ(after.ByteCount, before.ByteCount);
}

TEST(HostMem, GateRefusesBlocks) {
  // The gate gets a size and returns true to allow it; the comparison is strict, so 50 is refused.
  HostMemGate previous = SetHostMemGate([](size_t size) { return size < 50; });
  void* small = HostMemAlloc(10);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(HostMemAlloc(50), nullptr);
  HostMemFree(small);
  SetHostMemGate(previous);
}

int hook_calls = 0;

TEST(LoopHook, CallsTheInstalledProcedure) {
  LoopHook();  // nothing installed: does nothing
  LoopHookProc previous = SetLoopHook([] { ++hook_calls; });
  LoopHook();
  LoopHook();
  SetLoopHook(previous);
  LoopHook();
  EXPECT_EQ(hook_calls, 2);
}

}  // namespace
