// Test helper: every test must leave the buffer registry and the memory
// hooks' live block count as it found them.
//
// Including this header in a test program installs a GoogleTest listener that
// notes both counts when each test starts and fails the test when they differ
// at its end. A test that deliberately creates a process-wide buffer (a
// singleton made on first use) calls BufferRegistryCheck::Rebase() after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/lib/buffer.h"
#include "kernel/lib/mem_hooks.h"

// Number of live buffers in the registry.
inline uint32_t LiveBufferCount() {
  uint32_t count = 0;
  uint64_t net = 0;
  uint64_t gross = 0;
  TBufferStats(count, net, gross);
  return count;
}

// Number of live blocks of the memory hooks.
inline uint64_t LiveBlockCount() {
  THostMemStats stats;
  HostMemStats(stats);
  return stats.BlockCount;
}

class BufferRegistryCheck : public ::testing::EmptyTestEventListener {
 public:
  static void Rebase() {
    Baseline().buffers = LiveBufferCount();
    Baseline().blocks = LiveBlockCount();
  }

  void OnTestStart(const ::testing::TestInfo&) override { Rebase(); }

  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(LiveBufferCount(), Baseline().buffers) << "the test left buffers alive";
    EXPECT_EQ(LiveBlockCount(), Baseline().blocks) << "the test left memory blocks alive";
  }

  static bool Install() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new BufferRegistryCheck);
    return true;
  }

 private:
  struct Counts {
    uint32_t buffers = 0;
    uint64_t blocks = 0;
  };
  static Counts& Baseline() {
    static Counts counts;
    return counts;
  }
};

inline const bool kBufferRegistryCheckInstalled = BufferRegistryCheck::Install();
