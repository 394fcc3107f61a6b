// Memory figures of the host and of the program's heap, for the console's
// memory report (/proc/meminfo and the C library's allocator).
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_memory.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/host/host_error.h"

// Bytes. Commit figures play the part of the page file: what the host can
// still promise to programs.
struct THostMemoryStatus {
  uint32_t MemoryLoad = 0;      // percent of physical memory in use, 0..100
  uint64_t TotalPhys = 0;       // MemTotal
  uint64_t AvailPhys = 0;       // MemAvailable (MemFree on old kernels)
  uint64_t TotalSwap = 0;       // SwapTotal
  uint64_t AvailSwap = 0;       // SwapFree
  uint64_t CommitLimit = 0;     // CommitLimit
  uint64_t CommitAvail = 0;     // CommitLimit - Committed_AS, not below 0
};

// Reads /proc/meminfo.
bool HostMemoryStatus(THostMemoryStatus& out, THostError* error = nullptr);
// The figures of a /proc/meminfo text ("Name:  123 kB" lines); false when
// MemTotal is missing. Bounded: unknown and malformed lines are skipped.
bool ParseMemInfo(std::string_view text, THostMemoryStatus& out);

// The allocator's figures (mallinfo2), bytes.
struct THostHeapStatus {
  uint64_t Arena = 0;      // heap obtained with brk
  uint64_t Mapped = 0;     // blocks obtained with mmap
  uint64_t Allocated = 0;  // in use
  uint64_t Free = 0;       // free within the heap
  uint64_t FreeBlocks = 0;
  uint64_t TopReleasable = 0;
};
THostHeapStatus HostHeapStatus();

// Asks the host to back a large block with large pages where it can (a hint:
// filling a block of many megabytes then costs a few page faults instead of
// one per 4 KB). Blocks under 2 MB, and hosts without the feature, are left
// as they are.
void HostMemPreferLargePages(void* block, uint64_t size);
// Has the host back every page of the block now, in one call, rather than
// one page fault per 4 KB as it is first written (a hint: hosts without the
// feature are left as they are). Unlike large pages, it never waits for the
// host to compact its memory, which under memory pressure took seconds.
void HostMemPopulate(void* block, uint64_t size);
