/*
 * Packs each record into one fixed 214-byte slot on the stack and appends it whole to the buffer.
 * Pop unpacks the slot at offset 0, so records leave in the order they came. Both sides use the
 * same offsets and widths, so a layout change must be made in both.
 */
#include "kernel/lib/sms_queue.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kStateAt = 0;
constexpr uint32_t kValueAt = 1;
constexpr uint32_t kPhoneAt = 5;
// 5 + 1 + 47 = 53 holds the text's length byte; its characters take 54 to 213, the end of the
// slot.
constexpr uint32_t kTextAt = kPhoneAt + 1 + kSmsPhoneMax;
constexpr uint32_t kGrowthRecords = 8;

using TSlot = std::array<uint8_t, kSmsRecordSize>;

void PutText(TSlot& slot, uint32_t at, const std::string& text, size_t max) {
  const size_t n = std::min(text.size(), max);
  slot[at] = static_cast<uint8_t>(n);
  std::copy_n(text.data(), n, slot.begin() + at + 1);
}

std::string GetText(const uint8_t* slot, uint32_t at, size_t max) {
  // Clamped again on reading, so a length byte above max cannot lead past the field.
  const size_t n = std::min<size_t>(slot[at], max);
  return std::string(reinterpret_cast<const char*>(slot + at + 1), n);
}

}  // namespace

void ClearSMSRecord(TSmsRecord& record) { record = TSmsRecord(); }

TStackSMS::TStackSMS(int32_t max_count)
    : TBuffer(0, kGrowthRecords * kSmsRecordSize), FMaxCount(std::max(max_count, 0)) {}

bool TStackSMS::Push(const TSmsRecord& record) {
  if (FreeRoom() <= 0) return false;
  TSlot slot{};
  slot[kStateAt] = record.State;
  for (uint32_t k = 0; k < 4; ++k) slot[kValueAt + k] = static_cast<uint8_t>(record.Value >> 8 * k);
  PutText(slot, kPhoneAt, record.Phone, kSmsPhoneMax);
  PutText(slot, kTextAt, record.Text, kSmsTextMax);
  return AppendBytes(slot.data(), kSmsRecordSize);
}

bool TStackSMS::Pop(TSmsRecord& record, bool remove) {
  // Must come first: the loop below ORs bytes into Value, which has to start at 0.
  ClearSMSRecord(record);
  if (Count() == 0) return false;
  const uint8_t* slot = FData;
  record.State = slot[kStateAt];
  for (uint32_t k = 0; k < 4; ++k) record.Value |= uint32_t{slot[kValueAt + k]} << 8 * k;
  record.Phone = GetText(slot, kPhoneAt, kSmsPhoneMax);
  record.Text = GetText(slot, kTextAt, kSmsTextMax);
  if (remove) {
    DeleteRange(0, kSmsRecordSize, false);
    if (Count() == 0) Clear();
  }
  return true;
}

void TStackSMS::Clear() { Reset(); }
