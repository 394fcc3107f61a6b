// Test helper: every test must leave the buffer registry and the memory
// hooks' live block count as it found them.
//
// Including this header in a test file installs a GoogleTest listener that
// notes both counts when each test of that file starts and fails the test
// when they differ at its end. Tests of the other files of the same program
// are not watched. A test that deliberately creates a process-wide buffer (a
// singleton made on first use) calls BufferRegistryCheck::Rebase() after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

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

  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (Watched().count(test.file()) == 0) return;
    EXPECT_EQ(LiveBufferCount(), Baseline().buffers) << "the test left buffers alive";
    EXPECT_EQ(LiveBlockCount(), Baseline().blocks) << "the test left memory blocks alive";
  }

  static bool Install() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new BufferRegistryCheck);
    return true;
  }

  // Watches the tests defined in the file of that name (its __FILE__).
  static bool Watch(const char* file) {
    Watched().insert(file);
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
  static std::set<std::string>& Watched() {
    static std::set<std::string> files;
    return files;
  }
};

inline const bool kBufferRegistryCheckInstalled = BufferRegistryCheck::Install();
// One per including file.
[[maybe_unused]] static const bool kBufferRegistryCheckWatched = BufferRegistryCheck::Watch(__FILE__);
