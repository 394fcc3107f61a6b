// Memory hooks of the PC host: calloc/free with live block and byte counts.
//
// No allocator tuning here: the web server's 64 KB+ page buffers are not
// mapped afresh per request, as glibc's dynamic mmap threshold keeps them on
// the heap after the first ones (measured: bench/README.md, "Web server
// memory"), and a process-wide setting would reach every other allocation.
#include "kernel/lib/mem_hooks.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block is preceded by a header that records its requested size, so
// the byte count goes down by exactly what went up. The header keeps the
// block aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

struct MemCounters {
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  HostMemGate gate = nullptr;
  LoopHookProc loop_hook = nullptr;
};

MemCounters& Counters() {
  static MemCounters counters;
  return counters;
}

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                        sizeof(BlockHeader));
}

}  // namespace

namespace {

void* NewBlock(size_t size, bool clear) {
  MemCounters& c = Counters();
  if (c.gate != nullptr && !c.gate(size)) return nullptr;
  if (size > kHostMemMax) return nullptr;
  // One extra zero byte past the block, as the station's blocks always had.
  void* raw = clear ? std::calloc(1, sizeof(BlockHeader) + size + 1)
                    : std::malloc(sizeof(BlockHeader) + size + 1);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  reinterpret_cast<char*>(header + 1)[size] = 0;
  ++c.blocks;
  c.bytes += size;
  return header + 1;
}

}  // namespace

void* HostMemAlloc(size_t size) { return NewBlock(size, true); }

void* HostMemAllocUncleared(size_t size) { return NewBlock(size, false); }

namespace {

void* ResizeBlock(void* block, size_t size, bool clear) {
  if (block == nullptr) return NewBlock(size, clear);
  MemCounters& c = Counters();
  if (c.gate != nullptr && !c.gate(size)) return nullptr;
  if (size > kHostMemMax) return nullptr;
  const size_t old_size = HeaderOf(block)->size;
  void* raw = std::realloc(HeaderOf(block), sizeof(BlockHeader) + size + 1);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  auto* bytes = reinterpret_cast<char*>(header + 1);
  // Zero from the old end (its extra byte included) through the new extra byte.
  if (clear && size > old_size) std::memset(bytes + old_size, 0, size - old_size + 1);
  bytes[size] = 0;
  c.bytes = c.bytes - old_size + size;
  return bytes;
}

}  // namespace

void* HostMemRealloc(void* block, size_t size) { return ResizeBlock(block, size, true); }

void* HostMemReallocUncleared(void* block, size_t size) { return ResizeBlock(block, size, false); }

bool HostMemFree(void* block) {
  if (block == nullptr) return false;
  MemCounters& c = Counters();
  BlockHeader* header = HeaderOf(block);
  const size_t size = header->size;
  std::free(header);
  if (c.blocks > 0) --c.blocks;
  c.bytes = c.bytes >= size ? c.bytes - size : 0;
  return true;
}

size_t HostMemSize(const void* block) { return block == nullptr ? 0 : HeaderOf(block)->size; }

uint32_t HostMemRound(uint64_t size) {
  if (size >= kHostMemMax) return kHostMemMax;
  const uint64_t rounded = size % 16 == 0 ? size : size + 16;
  return rounded > kHostMemMax ? kHostMemMax : static_cast<uint32_t>(rounded);
}

void HostMemStats(THostMemStats& stats) {
  stats = THostMemStats{};
  stats.Marker = 2000000000u;
  stats.BlockCount = Counters().blocks;
  stats.ByteCount = Counters().bytes;
}

HostMemGate SetHostMemGate(HostMemGate gate) {
  HostMemGate previous = Counters().gate;
  Counters().gate = gate;
  return previous;
}

void LoopHook() {
  if (LoopHookProc proc = Counters().loop_hook) proc();
}

LoopHookProc SetLoopHook(LoopHookProc proc) {
  LoopHookProc previous = Counters().loop_hook;
  Counters().loop_hook = proc;
  return previous;
}
