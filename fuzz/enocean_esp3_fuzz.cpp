// ESP3 bytes come from a gateway's serial line or a TCP peer. The reader,
// fed a byte at a time with arrival times the input chooses, must stay
// within its bound, and a radio telegram it hands on must build again into
// a packet that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "meters/enocean/enocean_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks which bytes come after a pause past 2 s.
  const uint8_t pauses = data[0];
  TEnOceanEsp3Reader reader;
  uint64_t ms = 0;
  for (size_t i = 1; i < size; ++i) {
    ms += (pauses != 0 && i % (pauses + 1u) == 0) ? 2001 : 1;
    TEnOceanTelegram out;
    const EEnOceanFeed r = reader.Feed(data[i], ms, out);
    Check(reader.Held().size() <= TEnOceanEsp3Reader::kMaxBytes);
    if (r != EEnOceanFeed::Done) continue;
    Check(out.varData.size() <= kEnOceanVarDataMax);
    if (reader.PacketType() != kEnOceanPacketRadio || out.varData.size() > 0 ||
        (out.type != kEnOcean4bs))
      continue;
    const std::vector<uint8_t> radio{out.type, out.Db(3), out.Db(2), out.Db(1), out.Db(0),
                                     static_cast<uint8_t>(out.senderId >> 24), static_cast<uint8_t>(out.senderId >> 16),
                                     static_cast<uint8_t>(out.senderId >> 8), static_cast<uint8_t>(out.senderId),
                                     out.status};
    const std::vector<uint8_t> again = EnOceanEsp3Packet(kEnOceanPacketRadio, radio, {});
    TEnOceanEsp3Reader back;
    TEnOceanTelegram read;
    EEnOceanFeed last = EEnOceanFeed::More;
    for (uint8_t b : again) last = back.Feed(b, 0, read);
    Check(last == EEnOceanFeed::Done && read.data == out.data && read.senderId == out.senderId);
  }
  return 0;
}
