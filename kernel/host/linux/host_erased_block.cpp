#include "kernel/host/host_erased_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The shared 0xFF bytes: the block maps them over and over, so a larger
// file means fewer mappings and a little more memory held once.
constexpr uint64_t kPatternBytes = 1u << 20;

uint64_t PageSize() {
  static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  return page;
}

// An in-memory file of n bytes of 0xFF, sealed so nothing can change it;
// -1 when the host has no such files.
int MakePattern(uint64_t n) {
  const int fd = memfd_create("erased", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // Written, not stored through a mapping: one page fault per page of it
  // cost a start tens of milliseconds on a busy virtual machine.
  uint8_t chunk[16384];
  std::memset(chunk, 0xFF, sizeof chunk);
  for (uint64_t at = 0; at < n;) {
    const ssize_t done = pwrite(fd, chunk, std::min<uint64_t>(sizeof chunk, n - at), off_t(at));
    if (done <= 0) {
      close(fd);
      return -1;
    }
    at += uint64_t(done);
  }
  // Private copies of its pages stay writable; the file itself no longer.
  fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  return fd;
}

}  // namespace

THostErasedBlock::~THostErasedBlock() { Free(); }

void THostErasedBlock::Free() {
  if (data_ != nullptr) munmap(data_, mapped_);
  if (pattern_fd_ >= 0) close(pattern_fd_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
  pattern_fd_ = -1;
  pattern_size_ = 0;
}

bool THostErasedBlock::Create(uint64_t size) {
  Free();
  if (size == 0) return false;
  const uint64_t page = PageSize();
  const uint64_t mapped = (size + page - 1) & ~(page - 1);
  // The address range first; its pages are replaced by the shared ones.
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  mapped_ = mapped;
  pattern_size_ = std::min(kPatternBytes, mapped);
  pattern_fd_ = MakePattern(pattern_size_);
  if (pattern_fd_ >= 0 && MapErased(0, mapped_)) return true;
  // Without shared pages: the block's own, had in one call, then filled.
  if (pattern_fd_ >= 0) close(pattern_fd_);
  pattern_fd_ = -1;
  munmap(data_, mapped_);
  p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
           -1, 0);
  if (p == MAP_FAILED) {
    data_ = nullptr;
    size_ = mapped_ = pattern_size_ = 0;
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  std::memset(data_, 0xFF, mapped_);
  return true;
}

bool THostErasedBlock::MapErased(uint64_t from, uint64_t to) {
  // Each piece maps the pattern at the same offset the piece has within
  // its stretch of pattern_size_ bytes, so later erases can simply drop
  // private pages (see Erase).
  for (uint64_t at = from; at < to;) {
    const uint64_t within = at % pattern_size_;
    const uint64_t n = std::min(to - at, pattern_size_ - within);
    void* p = mmap(data_ + at, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, pattern_fd_,
                   off_t(within));
    if (p == MAP_FAILED) return false;
    at += n;
  }
  return true;
}

void THostErasedBlock::Erase(uint64_t offset, uint64_t length) {
  if (data_ == nullptr || offset >= size_) return;
  length = std::min(length, size_ - offset);
  const uint64_t end = offset + length;
  if (pattern_fd_ >= 0) {
    const uint64_t page = PageSize();
    const uint64_t from = (offset + page - 1) & ~(page - 1);
    // The block's last page is all ours, past size_ too.
    const uint64_t to = end == size_ ? mapped_ : end & ~(page - 1);
    // Dropping a private copy of a page brings back the shared 0xFF page
    // under it: the memory goes back to the host and nothing is written.
    if (from < to && madvise(data_ + from, to - from, MADV_DONTNEED) == 0) {
      std::memset(data_ + offset, 0xFF, from - offset);
      if (end > to) std::memset(data_ + to, 0xFF, end - to);
      return;
    }
  }
  std::memset(data_ + offset, 0xFF, length);
}
