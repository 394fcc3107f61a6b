// The stored block of a record table: a 256-byte header and DBRecMax
// fixed-size record slots used as a ring. This is a stored format (the
// node's value in the structure file); every field is read and written
// here, little-endian, at its offset:
//
//   0   2   header size, always 256 (marks a valid block)
//   2   1   format, 1
//   3   1   0
//   4   4   time of the newest record (kernel seconds, signed)
//   8   4   record size in bytes
//   12  4   number of records held (0..DBRecMax)
//   16  4   slot of the newest record (1..DBRecMax; 0 when empty)
//   20  206 103 unsigned 16-bit field offsets in a record (0 past Count)
//   226 4   time of the newest record acknowledged by the data centre
//   230 4   0
//   234 4   0
//   238 18  kept as found
//   256 record size x DBRecMax: slots 1..DBRecMax
//
// Records are stored in strictly increasing time, so the ring read from its
// oldest slot is sorted and time lookups are binary searches.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "services/records/field_table.h"

class TBuffer;

inline constexpr uint32_t kVCAHeaderSize = 256;
inline constexpr int32_t kVCARecMaxLeast = 5;
inline constexpr int32_t kVCARecMaxMost = 100000;

namespace vca_block {
inline constexpr uint32_t kOffHeaderSize = 0;
inline constexpr uint32_t kOffFormat = 2;
inline constexpr uint32_t kOffNewestTime = 4;
inline constexpr uint32_t kOffRecordSize = 8;
inline constexpr uint32_t kOffCount = 12;
inline constexpr uint32_t kOffNewestSlot = 16;
inline constexpr uint32_t kOffFieldOffsets = 20;
inline constexpr uint32_t kOffAckTime = 226;
inline constexpr uint32_t kOffSpare1 = 230;
inline constexpr uint32_t kOffSpare2 = 234;
}  // namespace vca_block

// The record layout a field table gives.
struct TVCALayout {
  std::array<uint16_t, kVCAFieldMax> Offsets{};
  uint32_t RecordSize = 0;
  bool operator==(const TVCALayout&) const = default;
};
TVCALayout VCAComputeLayout(const TVCAFieldTable& table);

// What the layout check did with a block.
enum class TVCACheck : uint8_t {
  Taken,    // the block matched the table and DBRecMax: kept as it was
  Built,    // no valid block was there: a new empty one was made
  Dropped,  // a block holding records did not match: rebuilt empty
};

struct TVCACheckResult {
  TVCACheck Result = TVCACheck::Taken;
  uint32_t LostRecords = 0;  // records the dropped block said it held
  std::string Why;           // what did not match (Dropped)
};

// Little-endian access to a block (no bound check beyond the buffer's).
uint32_t VCAGet32(const TBuffer& block, uint32_t off);
uint16_t VCAGet16(const TBuffer& block, uint32_t off);
void VCAPut32(TBuffer& block, uint32_t off, uint32_t value);
void VCAPut16(TBuffer& block, uint32_t off, uint16_t value);

// The layout check of a record table: the table must be valid (it is made
// the default one otherwise); with rebuild, or when the block does not
// match the table's layout and rec_max slots, or when its header is
// inconsistent (count or newest slot outside the ring), the block is made
// new and empty.
TVCACheckResult VCACheckBlock(TBuffer& block, TVCAFieldTable& table, int32_t rec_max,
                              bool rebuild);
// Resets the header of a block of the right length to an empty ring.
void VCAResetHeader(TBuffer& block, const TVCALayout& layout);

// A view of a checked block: the ring's header fields and its slots.
class TVCARing {
 public:
  TVCARing(TBuffer& block, int32_t rec_max);

  int32_t NewestTime() const;
  uint32_t RecordSize() const;
  uint32_t Count() const;
  uint32_t NewestSlot() const;
  int32_t AckTime() const;
  void SetAckTime(int32_t t);
  int32_t RecMax() const { return max_; }

  uint8_t* RecordAddress(uint32_t slot);
  const uint8_t* RecordAddress(uint32_t slot) const;
  // Field 1 of a slot; 0 for slot 0 or outside the ring.
  int32_t RecordTime(uint32_t slot) const;

  uint32_t Oldest() const;
  uint32_t Newest() const { return Count() == 0 ? 0 : NewestSlot(); }
  // One record newer or older; 0 at the ends.
  uint32_t Newer(uint32_t slot) const;
  uint32_t Older(uint32_t slot) const;
  // The slot of the i-th record from the oldest (0-based).
  uint32_t SlotAt(uint32_t i) const;

  // Newest record whose time is below t (at most t with inclusive).
  uint32_t LastBefore(int32_t t, bool inclusive = false) const;
  // First record whose time is above t (at least t with inclusive); 0 when
  // none.
  uint32_t FirstAfter(int32_t t, bool inclusive = false) const;

  // Takes the next slot for a record of time t: false when t is not above
  // the newest time. The slot's bytes are zeroed and field 1 written; the
  // header is updated (time, newest slot, count).
  uint32_t Append(int32_t t);
  // Empties the ring (time, count, newest slot and acknowledged time 0).
  void Clear();
  // Resizes to new_max slots keeping the newest records, oldest first in
  // slots 1..count.
  void Resize(int32_t new_max);

 private:
  // Number of records with time below t (at most t with inclusive).
  uint32_t CountBelow(int32_t t, bool inclusive) const;

  TBuffer& block_;
  int32_t max_;
};

// Field values in a record, by kind (explicit little-endian encodings).
void VCAWriteBool(uint8_t* at, bool v);
void VCAWriteByte(uint8_t* at, uint8_t v);
void VCAWriteInt(uint8_t* at, int32_t v);
void VCAWriteDouble(uint8_t* at, double v);
// A counted text of at most 31 characters in 32 bytes.
void VCAWriteStr31(uint8_t* at, std::string_view text);
int32_t VCAReadInt(const uint8_t* at);
double VCAReadDouble(const uint8_t* at);
std::string VCAReadStr31(const uint8_t* at);
