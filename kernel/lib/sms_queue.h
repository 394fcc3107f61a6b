// TStackSMS: a bounded queue of SMS records, kept in a TBuffer.
//
// Records are laid out one after the other in fixed slots of
// kSmsRecordSize bytes (state, the caller's 32-bit value little-endian, then
// the number and the text each as a length byte and a fixed field). The
// layout is in memory only. The buffer grows by 8 records and gives its
// memory back when it becomes empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/lib/buffer.h"

inline constexpr size_t kSmsPhoneMax = 47;
inline constexpr size_t kSmsTextMax = 160;
inline constexpr uint32_t kSmsRecordSize = 1 + 4 + (1 + kSmsPhoneMax) + (1 + kSmsTextMax);

struct TSmsRecord {
  uint8_t State = 0;   // sending state, SendStateText; 1 to send
  uint32_t Value = 0;  // carried unchanged
  std::string Phone;   // at most 47
  std::string Text;    // at most 160
};

// Every field zero or empty.
void ClearSMSRecord(TSmsRecord& record);

class TStackSMS : public TBuffer {
 public:
  // At most max_count records (the modem network uses 100).
  explicit TStackSMS(int32_t max_count);

  // Records held (TBuffer::Count gives bytes).
  int32_t Count() const { return static_cast<int32_t>(FCount / kSmsRecordSize); }
  int32_t FreeRoom() const { return FMaxCount - Count(); }
  // Appends a copy (number and text cut to their widths); false when the
  // queue is full or cannot grow.
  bool Push(const TSmsRecord& record);
  // Copies the first record out; with remove it also leaves the queue.
  // False (record cleared) when the queue is empty.
  bool Pop(TSmsRecord& record, bool remove);
  // Empties the queue and gives the memory back.
  void Clear() override;

 private:
  int32_t FMaxCount;
};
