/*
 * Turns the text of /proc/meminfo into byte counts, reports the allocator's own figures, and gives
 * the kernel two paging hints. HostMemoryStatus reads the file and hands its text to ParseMemInfo,
 * which touches nothing but its arguments and so can be run on made-up text. The two hint
 * functions work on a caller's block and drop madvise's result, so a kernel that refuses the
 * advice goes unnoticed.
 */
#include "kernel/host/host_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "kernel/host/host_files.h"

namespace {

// "Name:   123 kB" → 123 * 1024; false when the line holds no number.
bool ReadKb(std::string_view line, uint64_t& out) {
  size_t i = line.find(':');
  if (i == std::string_view::npos) return false;
  ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  uint64_t value = 0;
  size_t digits = 0;
  // Nineteen digits stay below 10^19, which a uint64_t holds, so the sum here cannot wrap.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 19; ++i, ++digits) {
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  if (digits == 0) return false;
  out = value * 1024;
  return true;
}

}  // namespace

bool ParseMemInfo(std::string_view text, THostMemoryStatus& out) {
  out = {};
  uint64_t committed = 0;
  uint64_t free = 0;
  bool have_total = false;
  bool have_avail = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline empties the text, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view name = line.substr(0, line.find(':'));
    uint64_t value = 0;
    if (!ReadKb(line, value)) continue;
    if (name == "MemTotal") {
      out.TotalPhys = value;
      have_total = true;
    } else if (name == "MemAvailable") {
      out.AvailPhys = value;
      have_avail = true;
    } else if (name == "MemFree") {
      free = value;
    } else if (name == "SwapTotal") {
      out.TotalSwap = value;
    } else if (name == "SwapFree") {
      out.AvailSwap = value;
    } else if (name == "CommitLimit") {
      out.CommitLimit = value;
    } else if (name == "Committed_AS") {
      committed = value;
    }
  }
  // The fallbacks and derived figures wait until all lines are read, so the order of the lines
  // does not matter.
  if (!have_avail) out.AvailPhys = free;
  // The cap keeps the unsigned subtraction for MemoryLoad from wrapping.
  if (out.AvailPhys > out.TotalPhys) out.AvailPhys = out.TotalPhys;
  out.CommitAvail = out.CommitLimit > committed ? out.CommitLimit - committed : 0;
  if (out.TotalPhys > 0) {
    // 1000 kB in all with 250 kB available gives 750 * 100 / 1000 = 75 percent.
    out.MemoryLoad =
        static_cast<uint32_t>((out.TotalPhys - out.AvailPhys) * 100 / out.TotalPhys);
  }
  // MemTotal alone is required; other figures not found stay as the reset left them.
  return have_total;
}

bool HostMemoryStatus(THostMemoryStatus& out, THostError* error) {
  std::string text;
  if (!HostReadFileText("/proc/meminfo", text, 65536, error)) return false;
  if (!ParseMemInfo(text, out)) return HostFailWith("meminfo", EINVAL, error);
  return true;
}

THostHeapStatus HostHeapStatus() {
  const struct mallinfo2 m = mallinfo2();
  THostHeapStatus s;
  s.Arena = m.arena;
  s.Mapped = m.hblkhd;
  // glibc keeps blocks served by mmap out of uordblks, so they are added here.
  s.Allocated = m.uordblks + m.hblkhd;
  s.Free = m.fordblks;
  s.FreeBlocks = m.ordblks;
  s.TopReleasable = m.keepcost;
  return s;
}

void HostMemPreferLargePages(void* block, uint64_t size) {
  constexpr uint64_t kLargePage = 2u << 20;
  if (block == nullptr || size < kLargePage) return;
  // madvise takes whole pages: the part of the block that they cover.
  const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down: with 4096-byte pages, block 0x1001 of size 0x3000
  // gives 0x2000 to 0x4000.
  const uint64_t start = (reinterpret_cast<uint64_t>(block) + page - 1) & ~(page - 1);
  const uint64_t end = (reinterpret_cast<uint64_t>(block) + size) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void HostMemPopulate(void* block, uint64_t size) {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;
#endif
  if (block == nullptr || size == 0) return;
  const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  const uint64_t start = (reinterpret_cast<uint64_t>(block) + page - 1) & ~(page - 1);
  const uint64_t end = (reinterpret_cast<uint64_t>(block) + size) & ~(page - 1);
  // This advice faults the pages in for writing now, so that first writes later need not.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
