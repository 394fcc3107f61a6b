// M-Bus bytes arrive from any meter on the line, or from a collision of two.
// The deframer, fed the input in chunks of the size its first byte says,
// must stay within its bound, hand on only frames whose checksum holds, and
// a long frame it hands on must build again into the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "meters/mbus/mbus_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = (data[0] & 0x1F) + 1;
  const std::span<const uint8_t> input(data + 1, size - 1);
  TMBusDeframer deframer;
  for (size_t at = 0; at < input.size(); at += chunk) {
    const auto part = input.subspan(at, std::min(chunk, input.size() - at));
    const TMBusDeframed out = deframer.Push(part);
    Check(deframer.Size() <= TMBusDeframer::kMaxBytes);
    if (out.status == EMBusDeframe::Data) {
      Check(out.data.size() <= 252);
      const std::vector<uint8_t> again = MBusLongFrame(out.c, out.a, out.ci, out.data);
      TMBusDeframer reader;
      const TMBusDeframed back = reader.Push(again);
      Check(back.status == EMBusDeframe::Data && back.data == out.data);
    }
    if (out.status == EMBusDeframe::Ack) Check(deframer.Size() == 0);
  }
  return 0;
}
