/*
 * Lays out, checks and edits the byte block in which a record table keeps its records.
 * VCAComputeLayout turns a field table into record offsets, and VCACheckBlock compares a block
 * with them, making it new and empty on a mismatch. A TVCARing needs a block that went through
 * this check, since its slot arithmetic relies on the header. The ring keeps no copy of the
 * header: count, newest slot and times are read from the block at each call.
 */
#include "services/records/record_block.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"

using namespace vca_block;

namespace {

// Put together byte by byte, so the address needs no alignment (a field may start at record offset
// 6) and the stored order is the same on any machine.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }

void Store64(uint8_t* p, uint64_t v) {
  Store32(p, uint32_t(v));
  Store32(p + 4, uint32_t(v >> 32));
}

// Worked out in 64 bits so that callers see a length past 32 bits instead of a wrapped one. Ten
// slots of 6 bytes give 256 + 60 = 316; a negative rec_max counts as no slots.
uint64_t BlockLength(uint32_t record_size, int32_t rec_max) {
  return kVCAHeaderSize + uint64_t(record_size) * uint64_t(std::max(rec_max, 0));
}

// A fresh block of the layout: header, zero slots.
bool BuildEmpty(TBuffer& block, const TVCALayout& layout, int32_t rec_max) {
  const uint64_t length = BlockLength(layout.RecordSize, rec_max);
  if (length > UINT32_MAX) return false;
  block.Clear();
  if (!block.SetLength(uint32_t(length), true)) return false;
  std::memset(block.Data(), 0, block.Count());
  VCAResetHeader(block, layout);
  return true;
}

// Count and newest slot as a ring fills them: count <= max, newest <= max,
// both 0 or neither, and newest == count until the ring is full.
bool ConsistentRing(uint32_t count, uint32_t newest, int32_t rec_max) {
  // With 10 slots, count 4 and newest 4 pass, count 4 and newest 2 do not, and count 10 passes
  // with newest at any slot from 1 to 10.
  const uint32_t max = uint32_t(rec_max);
  if (count > max || newest > max) return false;
  if ((count == 0) != (newest == 0)) return false;
  return count == max || newest == count;
}

}  // namespace

uint32_t VCAGet32(const TBuffer& block, uint32_t off) { return Load32(block.Data() + off); }
uint16_t VCAGet16(const TBuffer& block, uint32_t off) {
  const uint8_t* p = block.Data() + off;
  return uint16_t(p[0] | p[1] << 8);
}
void VCAPut32(TBuffer& block, uint32_t off, uint32_t value) { Store32(block.Data() + off, value); }
void VCAPut16(TBuffer& block, uint32_t off, uint16_t value) {
  block.Data()[off] = uint8_t(value);
  block.Data()[off + 1] = uint8_t(value >> 8);
}

// Packs the fields one after another without padding: sizes 4, 1, 1, 4 and 8 give offsets 0, 4, 5,
// 6 and 10 and a record of 18 bytes. A kind of 0 bytes gets the offset of the field after it, so
// nothing may be written for it.
TVCALayout VCAComputeLayout(const TVCAFieldTable& table) {
  TVCALayout layout;
  uint32_t at = 0;
  const int count = std::min<int>(table.Count, kVCAFieldMax);
  for (int n = 1; n <= count; ++n) {
    layout.Offsets[size_t(n - 1)] = uint16_t(at);
    at += KindBytes(table.Field(n).Kind);
  }
  layout.RecordSize = at;
  return layout;
}

void VCAResetHeader(TBuffer& block, const TVCALayout& layout) {
  // Bytes 238..255 are kept as found.
  VCAPut16(block, kOffHeaderSize, uint16_t(kVCAHeaderSize));
  block.Data()[kOffFormat] = 1;
  block.Data()[kOffFormat + 1] = 0;
  VCAPut32(block, kOffNewestTime, 0);
  VCAPut32(block, kOffRecordSize, layout.RecordSize);
  VCAPut32(block, kOffCount, 0);
  VCAPut32(block, kOffNewestSlot, 0);
  // Unused offsets are written as 0 too, because VCACheckBlock compares the whole array.
  for (int i = 0; i < kVCAFieldMax; ++i) {
    VCAPut16(block, kOffFieldOffsets + uint32_t(i) * 2, layout.Offsets[size_t(i)]);
  }
  VCAPut32(block, kOffAckTime, 0);
  VCAPut32(block, kOffSpare1, 0);
  VCAPut32(block, kOffSpare2, 0);
}

// Without the header mark the stored count is not read. A table that failed its own check, a
// missing mark or a rebuild skips the comparison and goes straight to the new block. LostRecords
// repeats the old header's count, even one outside the ring.
TVCACheckResult VCACheckBlock(TBuffer& block, TVCAFieldTable& table, int32_t rec_max,
                              bool rebuild) {
  TVCACheckResult result;
  // Must come before the layout is computed, since the check may replace the table.
  const bool table_valid = VCAFieldTableCheck(table);
  const TVCALayout layout = VCAComputeLayout(table);
  const bool had_bytes = block.Count() > 0;
  const bool marked = block.Count() >= kVCAHeaderSize && VCAGet16(block, kOffHeaderSize) == 256;
  const uint32_t held = marked ? VCAGet32(block, kOffCount) : 0;
  if (!table_valid) result.Why = "field table";
  if (!marked && had_bytes) result.Why = "no header";
  if (!rebuild && table_valid && marked) {
    bool offsets_agree = VCAGet32(block, kOffRecordSize) == layout.RecordSize;
    for (int i = 0; offsets_agree && i < kVCAFieldMax; ++i) {
      offsets_agree = VCAGet16(block, kOffFieldOffsets + uint32_t(i) * 2) == layout.Offsets[size_t(i)];
    }
    const bool length_agrees = block.Count() == BlockLength(layout.RecordSize, rec_max);
    const bool ring_agrees =
        ConsistentRing(held, VCAGet32(block, kOffNewestSlot), rec_max);
    if (offsets_agree && length_agrees && ring_agrees) return result;
    if (!offsets_agree) {
      result.Why = "field layout";
    } else if (!length_agrees) {
      result.Why = "length " + CardinalToText(block.Count()) + " for " + IntToText(rec_max) +
                   " records";
    } else {
      result.Why = "ring header";
    }
  }
  // A block that cannot be built is left empty, so callers can tell from its length that it has no
  // header.
  if (!BuildEmpty(block, layout, rec_max)) block.Clear();
  // Rebuilding on request (a confirmed new layout) is no fault; losing
  // stored records that did not match is.
  const bool lost = held > 0 || (had_bytes && !marked);
  result.Result = !rebuild && lost ? TVCACheck::Dropped : TVCACheck::Built;
  result.LostRecords = held;
  return result;
}

// ---------------------------------------------------------------------------
// The ring

TVCARing::TVCARing(TBuffer& block, int32_t rec_max) : block_(block), max_(rec_max) {}

int32_t TVCARing::NewestTime() const { return int32_t(VCAGet32(block_, kOffNewestTime)); }
uint32_t TVCARing::RecordSize() const { return VCAGet32(block_, kOffRecordSize); }
uint32_t TVCARing::Count() const { return VCAGet32(block_, kOffCount); }
uint32_t TVCARing::NewestSlot() const { return VCAGet32(block_, kOffNewestSlot); }
int32_t TVCARing::AckTime() const { return int32_t(VCAGet32(block_, kOffAckTime)); }
void TVCARing::SetAckTime(int32_t t) { VCAPut32(block_, kOffAckTime, uint32_t(t)); }

// Slots count from 1, so slot 0 must not get here: slot - 1 would wrap round. The pointer holds
// only until the block's buffer is resized.
uint8_t* TVCARing::RecordAddress(uint32_t slot) {
  return block_.Data() + kVCAHeaderSize + uint64_t(slot - 1) * RecordSize();
}
const uint8_t* TVCARing::RecordAddress(uint32_t slot) const {
  return block_.Data() + kVCAHeaderSize + uint64_t(slot - 1) * RecordSize();
}

int32_t TVCARing::RecordTime(uint32_t slot) const {
  if (slot == 0 || slot > uint32_t(max_) || RecordSize() < 4) return 0;
  return VCAReadInt(RecordAddress(slot));
}

// Adding max before taking off Count keeps the unsigned sum from passing below 0. With max 10, a
// full ring and newest slot 1, the index is (1 + 10 - 10) % 10 = 1, so the oldest record is in
// slot 2.
uint32_t TVCARing::SlotAt(uint32_t i) const {
  const uint32_t max = uint32_t(max_);
  const uint32_t oldest_index = (NewestSlot() + max - Count()) % max;  // 0-based
  return (oldest_index + i) % max + 1;
}

uint32_t TVCARing::Oldest() const { return Count() == 0 ? 0 : SlotAt(0); }

uint32_t TVCARing::Newer(uint32_t slot) const {
  if (Count() == 0 || slot == 0 || slot == NewestSlot()) return 0;
  return slot % uint32_t(max_) + 1;
}

uint32_t TVCARing::Older(uint32_t slot) const {
  if (Count() == 0 || slot == 0 || slot == Oldest()) return 0;
  return slot == 1 ? uint32_t(max_) : slot - 1;
}

// Searches over ranks from the oldest, not over slots, as only the ranks run in time order once
// the ring has wrapped. Ranks below lo are known to match and ranks from hi on are known not to,
// so lo ends as the count.
uint32_t TVCARing::CountBelow(int32_t t, bool inclusive) const {
  uint32_t lo = 0;
  uint32_t hi = Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int32_t rt = RecordTime(SlotAt(mid));
    if (rt < t || (inclusive && rt == t)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

uint32_t TVCARing::LastBefore(int32_t t, bool inclusive) const {
  const uint32_t below = CountBelow(t, inclusive);
  return below == 0 ? 0 : SlotAt(below - 1);
}

uint32_t TVCARing::FirstAfter(int32_t t, bool inclusive) const {
  // Records at or below t (below t with inclusive) come first.
  const uint32_t skip = CountBelow(t, !inclusive);
  return skip >= Count() ? 0 : SlotAt(skip);
}

uint32_t TVCARing::Append(int32_t t) {
  if (max_ <= 0 || RecordSize() < 4) return 0;
  if (Count() > 0 && t <= NewestTime()) return 0;
  // An empty ring has newest slot 0, which gives slot 1; a full one gives the oldest slot, whose
  // record is overwritten.
  const uint32_t slot = NewestSlot() % uint32_t(max_) + 1;
  uint8_t* at = RecordAddress(slot);
  std::memset(at, 0, RecordSize());
  VCAWriteInt(at, t);
  VCAPut32(block_, kOffNewestTime, uint32_t(t));
  VCAPut32(block_, kOffNewestSlot, slot);
  // Count follows the slot while the ring fills and stays at max once it wraps: with 10 slots,
  // slot 1 then gives max(10, 1) = 10.
  VCAPut32(block_, kOffCount, std::max(Count(), slot));
  return slot;
}

// The slots keep their old bytes; Append zeroes a slot before it is used again.
void TVCARing::Clear() {
  VCAPut32(block_, kOffNewestTime, 0);
  VCAPut32(block_, kOffCount, 0);
  VCAPut32(block_, kOffNewestSlot, 0);
  VCAPut32(block_, kOffAckTime, 0);
}

// The kept records are copied out first, because the new length can cut the block and the ring may
// have wrapped. After 13 appends to 10 slots, a resize to 5 copies ranks 5 to 9 into slots 1 to 5.
// The acknowledged time stays.
void TVCARing::Resize(int32_t new_max) {
  const uint32_t rs = RecordSize();
  const uint32_t count = Count();
  uint32_t keep = std::min<uint32_t>(count, uint32_t(std::max(new_max, 0)));
  // The newest `keep` records, oldest first, into slots 1..keep.
  std::vector<uint8_t> kept(uint64_t(keep) * rs);
  for (uint32_t i = 0; i < keep; ++i) {
    std::memcpy(kept.data() + uint64_t(i) * rs, RecordAddress(SlotAt(count - keep + i)), rs);
  }
  const uint64_t length = BlockLength(rs, new_max);
  if (length > UINT32_MAX || !block_.SetLength(uint32_t(length), true)) return;
  max_ = new_max;
  std::memset(block_.Data() + kVCAHeaderSize, 0, block_.Count() - kVCAHeaderSize);
  if (!kept.empty()) std::memcpy(block_.Data() + kVCAHeaderSize, kept.data(), kept.size());
  VCAPut32(block_, kOffCount, keep);
  VCAPut32(block_, kOffNewestSlot, keep);
  if (keep == 0) VCAPut32(block_, kOffNewestTime, 0);
}

// ---------------------------------------------------------------------------
// Field encodings

void VCAWriteBool(uint8_t* at, bool v) { *at = v ? 1 : 0; }
void VCAWriteByte(uint8_t* at, uint8_t v) { *at = v; }
void VCAWriteInt(uint8_t* at, int32_t v) { Store32(at, uint32_t(v)); }

void VCAWriteDouble(uint8_t* at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Store64(at, bits);
}

// The first byte holds the length. Longer text is cut at 31 bytes, and unused bytes are zeroed so
// that equal texts give equal bytes.
void VCAWriteStr31(uint8_t* at, std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 31);
  std::memset(at, 0, 32);
  at[0] = uint8_t(n);
  std::memcpy(at + 1, text.data(), n);
}

int32_t VCAReadInt(const uint8_t* at) { return int32_t(Load32(at)); }

double VCAReadDouble(const uint8_t* at) {
  const uint64_t bits = Load64(at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string VCAReadStr31(const uint8_t* at) {
  return std::string(reinterpret_cast<const char*>(at + 1), std::min<size_t>(at[0], 31));
}
