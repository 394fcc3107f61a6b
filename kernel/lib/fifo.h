// TFIFO: a ring of a fixed number of equal-size records. Pushing into a full
// ring overwrites the oldest record. The owner walks the records from the
// oldest or from the newest.
//
// Slots are the physical positions 0 .. Capacity-1. While the ring is not
// full the records are slots 0 .. Filled-1 in the order written; once full,
// the oldest is at WriteIndex and the newest just before it (wrapping).
//
// A walk's state lives in the FIFO: one walk at a time. Pushing during a walk
// does not move the walk's bounds. To change the record size or capacity the
// owner makes a new FIFO.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/lib/obj_queue.h"

class TFIFO : public TObjQueue {
 public:
  // Allocates the rounding of record_size x capacity through the memory
  // hooks when both are above 0; without that area the FIFO holds nothing.
  TFIFO(int32_t record_size, uint32_t capacity);
  ~TFIFO() override;

  // --- virtual operations ---
  // Class-level factory: a new FIFO of this class.
  virtual std::unique_ptr<TFIFO> NewFIFO(int32_t record_size, uint32_t capacity) const;
  // Empties the ring and zeroes every slot.
  virtual void Clear();

  uint32_t Capacity() const { return FCapacity; }
  int32_t Filled() const { return FFilled; }
  int32_t RecordSize() const { return FRecordSize; }
  uint32_t WriteIndex() const { return FWriteIndex; }
  uint32_t AllocSize() const { return FAllocSize; }
  bool Allocated() const { return FAllocated; }
  bool Walking() const { return FWalking; }

  // Copies RecordSize bytes into the next slot; false without a record area.
  bool Push(const void* record);
  // Copies a slot's record out; false when the slot is above Filled or past
  // the capacity.
  bool Get(void* record, uint32_t slot) const;
  // Address of a slot's record (slot at most Filled and below the capacity).
  uint8_t* RecordAt(uint32_t slot);
  // Address of any slot below the capacity.
  uint8_t* SlotAt(uint32_t slot);
  // Slot of the newest record; false (slot 0) when the ring is empty.
  bool NewestIndex(uint32_t& slot) const;
  // Moves slot one record towards the newest; false when already there.
  bool NextIndex(uint32_t& slot) const;

  // Prepares a walk over all records, the cursor on the newest or the
  // oldest; false when the ring is empty.
  bool IterStart(bool newest_first);
  // Prepares a walk over the slots first .. last (following the ring).
  bool IterRange(uint32_t first, uint32_t last, bool start_at_last);
  // Record under the cursor; nil, ending the walk, when none.
  uint8_t* IterCurrent();
  // Cursor one slot towards the oldest; false (walk over) past WalkFirst.
  bool IterBack();
  // Cursor one slot towards the newest; false (walk over) past WalkLast.
  bool IterForward();

 protected:
  uint8_t* FRecords = nullptr;
  uint32_t FCapacity = 0;
  int32_t FFilled = 0;
  int32_t FRecordSize = 0;
  uint32_t FWriteIndex = 0;
  uint32_t FAllocSize = 0;
  bool FAllocated = false;
  uint32_t FWalkFirst = 0;
  int32_t FWalkLast = 0;
  uint32_t FWalkCursor = 0;
  bool FWalking = false;

 private:
  bool Full() const { return FFilled > 0 && static_cast<uint32_t>(FFilled) == FCapacity; }
  uint32_t LastSlot() const { return FCapacity - 1; }
};
