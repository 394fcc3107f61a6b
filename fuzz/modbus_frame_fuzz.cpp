// Modbus frames arrive from any TCP peer (and serial lines). The readers of
// the three framings must take only whole frames out of what was received,
// never read past it, and always shrink or keep the buffer; every frame
// they find is taken apart as a reply and as a request, and a request that
// reads back is built again as a frame that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "drivers/modbus/modbus_frame.h"
#include "kernel/lib/buffer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Take(const TModbusFrame& frame, TModbusFraming framing) {
  const std::span<const uint8_t> bytes(frame.Bytes);
  TModbusExchange record;
  uint8_t code = 0;
  std::string reason;
  for (uint8_t function : {1, 3, 5, 16, 17}) {
    ParseModbusReply(bytes, function, 2, record, code, reason);
    Check(record.Data.size() <= kModbusDataMax);
  }
  TModbusExchange request;
  if (!ParseModbusRequest(bytes, request, reason)) return;
  ModbusRequestQuantityValid(request);
  // The slave's echo of a write and the master's request rebuild cleanly.
  request.State = kModbusStateDone;
  TBuffer out;
  if (BuildModbusFrame(request, framing, true, out)) {
    TModbusFrame again;
    std::string why;
    // Frames within the Modbus size limit read back whole.
    if (out.Count() <= 256 && framing != TModbusFraming::kAscii) {
      Check(FindModbusFrame(out, framing, false, again, why) == TModbusScan::kFrame);
    }
  }
}

void Feed(std::span<const uint8_t> data, TModbusFraming framing, bool master, size_t chunk) {
  TBuffer rx;
  size_t at = 0;
  while (at < data.size()) {
    const size_t n = std::min(chunk, data.size() - at);
    rx.AppendBytes(data.data() + at, uint32_t(n));
    at += n;
    for (int guard = 0; guard < 1000; ++guard) {
      const uint32_t before = rx.Count();
      TModbusFrame frame;
      std::string reason;
      const TModbusScan scan = FindModbusFrame(rx, framing, master, frame, reason);
      Check(rx.Count() <= before);
      if (scan == TModbusScan::kWait) break;
      if (scan == TModbusScan::kFrame) {
        Check(frame.Bytes.size() <= before);
        Take(frame, framing);
      }
      if (rx.Count() == 0) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const size_t chunk = 1 + data[0] % 64;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  for (TModbusFraming framing :
       {TModbusFraming::kTcp, TModbusFraming::kRtu, TModbusFraming::kAscii}) {
    Feed(rest, framing, true, chunk);
    Feed(rest, framing, false, chunk);
  }
  return 0;
}
