// Helpers shared by the buffer tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/mem_hooks.h"

namespace buffer_test {

inline std::string Str(const TBuffer& b) {
  return std::string(b.View());
}

// A buffer holding text with the read position moved off 0, so tests see
// whether an operation touched it.
struct Loaded {
  explicit Loaded(std::string_view text, uint32_t position = 1) {
    EXPECT_TRUE(b.SetStr(text));
    b.Seek(position);
  }
  TBuffer b{16, 16};
};

// Refuses every block while alive, so growing operations fail.
class RefuseMemory {
 public:
  RefuseMemory() : previous_(SetHostMemGate([](size_t) { return false; })) {}
  ~RefuseMemory() { SetHostMemGate(previous_); }
  RefuseMemory(const RefuseMemory&) = delete;
  RefuseMemory& operator=(const RefuseMemory&) = delete;

 private:
  HostMemGate previous_;
};

// A descendant that overrides the class-level factory, as the page writer does.
class TaggedBuffer : public TBuffer {
 public:
  using TBuffer::TBuffer;
  std::unique_ptr<TBuffer> NewBuffer(uint32_t min_capacity, uint32_t granule) const override {
    return std::make_unique<TaggedBuffer>(min_capacity, granule);
  }
};

}  // namespace buffer_test
