/*
 * Keeps fixed-size records in one zeroed block used as a ring. Push writes at FWriteIndex and
 * moves it on, and the other methods work out the oldest and newest slots from that index and
 * FFilled. A walk is set up by IterStart or IterRange, read with IterCurrent and moved by IterBack
 * or IterForward, all through the same walk fields. Without a block, pushes, reads and walks are
 * refused.
 */
#include "kernel/lib/fifo.h"

#include <cstring>
#include <new>

#include "kernel/lib/mem_hooks.h"

TFIFO::TFIFO(int32_t record_size, uint32_t capacity)
    : FCapacity(capacity), FRecordSize(record_size) {
  // The product is taken in 64 bits, as 32 could wrap to a small size that passes the limit. A
  // negative record size counts as 0.
  const uint64_t bytes = uint64_t{capacity} * static_cast<uint64_t>(record_size > 0 ? record_size : 0);
  if (bytes > 0 && bytes <= kHostMemMax) {
    FAllocSize = HostMemRound(bytes);
    FRecords = static_cast<uint8_t*>(HostMemAlloc(FAllocSize));
    FAllocated = FRecords != nullptr;
  }
  if (!FAllocated) FAllocSize = 0;
  TFIFO::Clear();
}

TFIFO::~TFIFO() {
  if (FRecords != nullptr) HostMemFree(FRecords);
}

// Null means the object itself got no memory; if only its record block was refused, the result has
// Allocated() false.
std::unique_ptr<TFIFO> TFIFO::NewFIFO(int32_t record_size, uint32_t capacity) const {
  return std::unique_ptr<TFIFO>(new (std::nothrow) TFIFO(record_size, capacity));
}

// The walk fields stay, but a running walk ends at the next IterCurrent, as no cursor is below
// FFilled = 0.
void TFIFO::Clear() {
  FFilled = 0;
  FWriteIndex = 0;
  if (FAllocated) std::memset(FRecords, 0, FAllocSize);
}

bool TFIFO::Push(const void* record) {
  if (!FAllocated) return false;
  std::memcpy(FRecords + FWriteIndex * static_cast<uint32_t>(FRecordSize), record,
              static_cast<uint32_t>(FRecordSize));
  // An allocated block implies a capacity of at least 1, so LastSlot() cannot wrap.
  FWriteIndex = FWriteIndex == LastSlot() ? 0 : FWriteIndex + 1;
  if (static_cast<uint32_t>(FFilled) < FCapacity) ++FFilled;
  return true;
}

bool TFIFO::Get(void* record, uint32_t slot) const {
  // Slot FFilled itself is allowed: it is the next one to be written while the ring is not full.
  if (!FAllocated || slot > static_cast<uint32_t>(FFilled) || slot >= FCapacity) return false;
  std::memcpy(record, FRecords + slot * static_cast<uint32_t>(FRecordSize),
              static_cast<uint32_t>(FRecordSize));
  return true;
}

uint8_t* TFIFO::RecordAt(uint32_t slot) {
  if (slot > static_cast<uint32_t>(FFilled)) return nullptr;
  return SlotAt(slot);
}

uint8_t* TFIFO::SlotAt(uint32_t slot) {
  if (!FAllocated || slot >= FCapacity) return nullptr;
  return FRecords + slot * static_cast<uint32_t>(FRecordSize);
}

bool TFIFO::NewestIndex(uint32_t& slot) const {
  if (Full()) {
    slot = FWriteIndex == 0 ? LastSlot() : FWriteIndex - 1;
    return true;
  }
  if (FWriteIndex == 0) {
    slot = 0;
    return false;
  }
  slot = FWriteIndex - 1;
  return true;
}

bool TFIFO::NextIndex(uint32_t& slot) const {
  // 64 bits keep the highest slot number from wrapping to 0.
  uint64_t candidate = uint64_t{slot} + 1;
  if (Full()) {
    if (candidate >= FCapacity) candidate = 0;
    // After the newest comes the oldest, at the write index.
    if (candidate == FWriteIndex) return false;
  } else if (candidate >= static_cast<uint32_t>(FFilled)) {
    return false;
  }
  slot = static_cast<uint32_t>(candidate);
  return true;
}

bool TFIFO::IterStart(bool newest_first) {
  // Without records (no area, or capacity 0) the walk ends at once.
  if (!FAllocated || FFilled == 0) {
    FWalkFirst = 0;
    FWalkLast = 0;
    FWalkCursor = 0;
    FWalking = false;
    return false;
  }
  FWalking = true;
  if (Full()) {
    const uint32_t last = FWriteIndex == 0 ? LastSlot() : FWriteIndex - 1;
    FWalkLast = static_cast<int32_t>(last);
    FWalkFirst = last == LastSlot() ? 0 : last + 1;
  } else {
    FWalkFirst = 0;
    FWalkLast = static_cast<int32_t>(FWriteIndex) - 1;
  }
  FWalkCursor = newest_first ? static_cast<uint32_t>(FWalkLast) : FWalkFirst;
  return FWalking;
}

bool TFIFO::IterRange(uint32_t first, uint32_t last, bool start_at_last) {
  FWalking = FAllocated && first < FCapacity && last < FCapacity;
  if (!FWalking) return false;
  FWalkFirst = first;
  FWalkLast = static_cast<int32_t>(last);
  FWalkCursor = start_at_last ? last : first;
  return true;
}

uint8_t* TFIFO::IterCurrent() {
  if (!FWalking) return nullptr;
  uint8_t* record = RecordAt(FWalkCursor);
  // Stricter than RecordAt, which also accepts slot FFilled.
  if (record == nullptr || FWalkCursor >= static_cast<uint32_t>(FFilled)) {
    FWalking = false;
    return nullptr;
  }
  return record;
}

bool TFIFO::IterBack() {
  if (!FWalking) return false;
  // Tested before moving, so the bound's own record is still delivered; equality is used because a
  // range may wrap.
  if (FWalkCursor == FWalkFirst) {
    FWalking = false;
    return false;
  }
  FWalkCursor = FWalkCursor == 0 ? LastSlot() : FWalkCursor - 1;
  return true;
}

bool TFIFO::IterForward() {
  if (!FWalking) return false;
  if (FWalkCursor == static_cast<uint32_t>(FWalkLast)) {
    FWalking = false;
    return false;
  }
  FWalkCursor = FWalkCursor == LastSlot() ? 0 : FWalkCursor + 1;
  return true;
}
