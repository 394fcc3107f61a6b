// The kernel's memory hooks: every TBuffer block and every FIFO record area is
// obtained and returned here, so the console's memory report can count them.
//
// Blocks come zero-filled and carry one extra zero byte past their size. The
// counts are of live blocks and of their requested bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest block size (and buffer length) the kernel deals in.
inline constexpr uint32_t kHostMemMax = 2147483647u;

// A zero-filled block of size bytes; nil when memory is refused.
void* HostMemAlloc(size_t size);
// The same block with its bytes left as the heap gives them (the extra byte
// past the end is still zero): for owners that clear what they expose, like
// TBuffer, where clearing a 64 KB page block on every request costs more
// than writing the page.
void* HostMemAllocUncleared(size_t size);
// Resizes a block made by HostMemAlloc (nil: a new block), keeping its
// bytes up to the smaller size; added bytes are zero. Nil, with the block
// untouched, when memory is refused. Growing in place spares a copy.
void* HostMemRealloc(void* block, size_t size);
// The same, with the added bytes left as the heap gives them (the extra byte
// past the end is still zero).
void* HostMemReallocUncleared(void* block, size_t size);
// Returns a block; false for nil.
bool HostMemFree(void* block);
// Requested size of a block made by HostMemAlloc; 0 for nil.
size_t HostMemSize(const void* block);
// The capacity to reserve for a request of size bytes: a multiple of 16
// stays, any other size gets 16 more; never above kHostMemMax.
uint32_t HostMemRound(uint64_t size);

// The kernel's memory-statistics record.
struct THostMemStats {
  uint32_t Marker = 0;        // always 2,000,000,000
  uint64_t BlockCount = 0;    // live blocks
  uint64_t ByteCount = 0;     // live bytes requested
};
void HostMemStats(THostMemStats& stats);

// Test seam: while a gate is set, HostMemAlloc asks it first and refuses the
// block when it answers false. Returns the gate it replaces; nil clears it.
using HostMemGate = bool (*)(size_t size);
HostMemGate SetHostMemGate(HostMemGate gate);

// Called by long loops (sorting, registry walks) every so many steps, so the
// host can keep its own duties going. Does nothing unless the host sets one.
void LoopHook();
using LoopHookProc = void (*)();
LoopHookProc SetLoopHook(LoopHookProc proc);
