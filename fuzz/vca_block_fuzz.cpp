// A record table's block comes from the structure file (or a value written
// from outside). The layout check must either take it whole or make a new
// one of the right length, and every ring operation after it must stay
// within the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/lib/buffer.h"
#include "services/records/record_block.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// Byte 0: the number of slots (5..68) and whether the table has two user
// fields; the rest: the block as stored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t rec_max = 5 + (data[0] & 63);
  TVCAFieldTable table;
  VCAFieldTableDefault(table);
  if (data[0] & 64) {
    table.Count = 5;
    table.Field(4) = {"A", kVCAKindStr31, "", 0, 0, 0, "", 0, "", 15};
    table.Field(5) = {"B", kVCAKindDouble, "", 0, 0, 0, "", 0, "", 15};
  }
  TBuffer block;
  block.AppendBytes(data + 1, uint32_t(size - 1));
  VCACheckBlock(block, table, rec_max, (data[0] & 128) != 0);
  const TVCALayout layout = VCAComputeLayout(table);
  Check(block.Count() == kVCAHeaderSize + layout.RecordSize * uint32_t(rec_max));
  TVCARing ring(block, rec_max);
  Check(ring.Count() <= uint32_t(rec_max));
  uint32_t walked = 0;
  for (uint32_t s = ring.Oldest(); s != 0; s = ring.Newer(s)) {
    Check(s >= 1 && s <= uint32_t(rec_max));
    Check(++walked <= ring.Count());
  }
  Check(walked == ring.Count());
  for (int32_t t : {INT32_MIN, -1, 0, 1, 1000, ring.NewestTime(), INT32_MAX}) {
    const uint32_t a = ring.LastBefore(t);
    const uint32_t b = ring.FirstAfter(t, true);
    Check(a <= uint32_t(rec_max) && b <= uint32_t(rec_max));
    if (a != 0) (void)VCAReadStr31(ring.RecordAddress(a) + layout.Offsets[3]);
  }
  if (ring.NewestTime() < INT32_MAX) ring.Append(ring.NewestTime() + 1);
  ring.Resize(5 + (rec_max % 7));
  Check(block.Count() == kVCAHeaderSize + layout.RecordSize * uint32_t(ring.RecMax()));
  return 0;
}
