#include "kernel/host/host_erased_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process's anonymous (private, written) memory, bytes.
uint64_t AnonymousBytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string name;
  uint64_t kb = 0;
  while (in >> name) {
    if (name == "Anonymous:" && in >> kb) return kb * 1024;
  }
  return 0;
}

// Writes and erases across page and pattern boundaries, each checked
// against a plain copy: the page rounding of an erase must neither leave
// stale bytes at its ends nor wipe a neighbour's.
TEST(HostErasedBlock, ReadsLikeMemoryFilledWithFFThroughWritesAndErases) {
  const uint64_t size = (3u << 20) + 123;  // past a pattern's end, not whole pages
  THostErasedBlock block;
  ASSERT_TRUE(block.Create(size));
  EXPECT_TRUE(block.Shared()) << "this host has in-memory files";
  std::vector<uint8_t> want(size, 0xFF);
  ASSERT_EQ(0, std::memcmp(block.Data(), want.data(), size));

  struct TStep {
    bool Write;
    uint64_t Offset;
    uint64_t Length;
  };
  const TStep steps[] = {
      {true, 0, size},                   // everything written
      {false, 4096, 65536},              // whole pages
      {false, 10, 100},                  // inside one page
      {false, 4000, 5000},               // ends inside two pages
      {false, (1u << 20) - 8192, 16384}, // across a pattern's end
      {true, 5000, 300000},              // written again over erased pages
      {false, size - 200, 1000},         // the last, partial page; clamped
      {false, size - 5000, 5000},        // to the end, from inside a page
      {true, size - 1, 1},
      {false, size, 10},                 // outside: nothing
      {false, 0, 0},
      {false, 0, size},                  // all
  };
  uint8_t value = 0;
  for (const TStep& s : steps) {
    const uint64_t end = std::min(size, s.Offset + s.Length);
    if (s.Write) {
      for (uint64_t i = s.Offset; i < end; ++i) want[i] = block.Data()[i] = uint8_t(value + i * 7);
      ++value;
    } else {
      block.Erase(s.Offset, s.Length);
      for (uint64_t i = s.Offset; i < end; ++i) want[i] = 0xFF;
    }
    ASSERT_EQ(0, std::memcmp(block.Data(), want.data(), size))
        << (s.Write ? "write" : "erase") << " at " << s.Offset << " of " << s.Length;
  }
}

TEST(HostErasedBlock, UntouchedPagesCostNoMemoryAndErasedOnesAreGivenBack) {
  const uint64_t size = 64u << 20;
  const uint64_t before = AnonymousBytes();
  THostErasedBlock block;
  ASSERT_TRUE(block.Create(size));
  uint64_t sum = 0;
  for (uint64_t i = 0; i < size; i += 4096) sum += block.Data()[i];
  EXPECT_EQ(sum, 0xFFu * (size / 4096));
  EXPECT_LT(AnonymousBytes(), before + (16u << 20)) << "made and read without copies";

  std::memset(block.Data() + (8u << 20), 0x00, 32u << 20);
  EXPECT_GE(AnonymousBytes(), before + (32u << 20)) << "written pages are the block's own";
  block.Erase(8u << 20, 32u << 20);
  EXPECT_LT(AnonymousBytes(), before + (16u << 20)) << "erased pages go back";
  EXPECT_EQ(block.Data()[12u << 20], 0xFF);

  block.Free();
  EXPECT_EQ(block.Data(), nullptr);
  EXPECT_FALSE(block.Create(0));
}

}  // namespace
