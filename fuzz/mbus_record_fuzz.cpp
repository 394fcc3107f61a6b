// The records of a meter's answer are outside bytes: the decoder must stop
// within them, number its records without gaps, keep every text and value
// within 63 bytes, and every decoded value must read without fault.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "meters/mbus/mbus_record.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool letter_ident = data[0] & 1;
  const std::span<const uint8_t> records(data + 1, size - 1);
  int expected = 1;
  const TMBusRecordsResult result =
      MBusDecodeRecords(records, letter_ident, 1, [&expected](int number, const MBusRecord& r) {
        Check(number == expected++);
        Check(r.description.size() <= 63 && r.unit.size() <= 63 && r.value.size() <= 63);
        MBusDecodeValue(r);
        MBusScaledValue(r);
        MBusValueTraceLine(r);
      });
  Check(result.offset <= records.size());
  Check(result.count == expected - 1);
  return 0;
}
