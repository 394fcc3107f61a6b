// THostErasedBlock: a block of memory that reads 0xFF everywhere (the state
// of erased flash) and costs the host nothing until it is written.
//
// Its bytes are plain memory: read and write them through Data(). Pages
// never written share a few host pages of 0xFF; a write copies the one page
// it lands on. Erase returns a range to 0xFF: the whole pages in it go back
// to the shared ones (their memory is given back), the ends are filled.
// So making a 64 MB flash image, or erasing a sector of it, touches no more
// memory than the bytes really stored.
//
// A host without the means gets an ordinary block filled with 0xFF; the
// bytes read the same either way.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_erased_block.cpp.
#pragma once

#include <cstdint>

class THostErasedBlock {
 public:
  THostErasedBlock() = default;
  ~THostErasedBlock();
  THostErasedBlock(const THostErasedBlock&) = delete;
  THostErasedBlock& operator=(const THostErasedBlock&) = delete;

  // Drops the present block and makes one of size bytes, all 0xFF; false
  // (no block) when the host refuses the memory.
  bool Create(uint64_t size);
  void Free();

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  uint64_t Size() const { return size_; }
  // The untouched pages are shared, not the block's own copies.
  bool Shared() const { return pattern_fd_ >= 0; }

  // The bytes from offset on, clamped to the block, read 0xFF again.
  void Erase(uint64_t offset, uint64_t length);

 private:
  // Maps the shared 0xFF pages over whole pages [from, to) of the block.
  bool MapErased(uint64_t from, uint64_t to);

  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t mapped_ = 0;       // size_ rounded up to whole pages
  int pattern_fd_ = -1;       // the host's file of 0xFF pages, shared
  uint64_t pattern_size_ = 0;
};
