// Replies of the meter-reading module as the interface module hands them
// over, fed one after the other: the reader never reads past the
// sub-frame, the overrun count only grows by what the counter rose, the
// frame assembly keeps its cap, and an Euridis answer read from the data
// never holds more than its maximum.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "meters/teleinfo/euridis_frame.h"
#include "meters/teleinfo/meter_reading_frames.h"
#include "meters/teleinfo/tic_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  TTicAssembly assembly;
  uint8_t last = 0;
  int64_t overrun = 0;
  const TEuridisAddress expected = EuridisAddressBytes("0123456789AB");
  for (size_t at = 0; at < all.size();) {
    const size_t n = std::min<size_t>(1 + uint8_t(all[at]), all.size() - at);
    const std::string_view sub = all.substr(at, n);
    at += n;
    TMeterReadingReply reply;
    if (!MeterReadingReadReply(sub, reply)) {
      Check(sub.size() < kMeterReadingReplyHeader);
      continue;
    }
    Check(reply.Data.data() >= sub.data() && reply.Data.data() + reply.Data.size() <= sub.data() + sub.size());
    const int32_t added = MeterReadingOverrunAdded(last, reply.Overrun);
    Check(added >= 0 && added <= 255);
    overrun += added;
    last = reply.Overrun;
    if (reply.Tic()) {
      if (TicAssembleFrame(reply.Data, assembly)) Check(!TicTakeFrame(assembly).empty());
      Check(assembly.buffer.size() <= kTicAssemblyCap);
      continue;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(reply.Data.data()), reply.Data.size());
    const TEuridisReading reading = EuridisReadModuleAnswer(bytes, expected);
    Check(reading.data.size() <= kEuridisDataMax);
    if (reading.result != EEuridisAnswer::kData) Check(reading.data.empty());
  }
  Check(overrun <= int64_t(255) * int64_t(size));
  return 0;
}
