// Serial link texts, IPv4 texts and reply lines come from settings, pages
// and peers. The readers must never trap, keep every field in range, and the
// texts the station writes must read back to the same settings.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/link_params.h"
#include "kernel/lib/serial_settings.h"

namespace {

void CheckRanges(const TSerialSpec& s) {
  if (s.BaudCode > kBaudCodeMax || s.Parity > kParitySpace || s.EightBits > 1 ||
      s.TwoStopBits > 1 || s.Pipe > 1 || s.PortNumber > 99 || s.PortName.size() > 15) {
    std::abort();
  }
}

bool Same(const TSerialSpec& a, const TSerialSpec& b) {
  return a.PortName == b.PortName && a.PortNumber == b.PortNumber && a.Pipe == b.Pipe &&
         a.BaudCode == b.BaudCode && a.Parity == b.Parity && a.EightBits == b.EightBits &&
         a.TwoStopBits == b.TwoStopBits && a.Options == b.Options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const TSerialSpec line = TextToSerialSpec(text);
  CheckRanges(line);
  const std::string written = SerialSpecToText(line);
  if (written.size() > 255) std::abort();
  const TSerialSpec back = TextToSerialSpec(written);
  if (line.Pipe != 0) {
    if (back.PortName != line.PortName || back.Pipe != 1) std::abort();
  } else if (!Same(back, line)) {
    std::abort();
  }
  CheckRanges(TextToSerialSpecBus(text));
  CheckRanges(TextToSerialLine(text));
  CheckRanges(TextToSerialLineModem(text));
  if (!(SerialBaudMaskLine() >> TextToSerialLine(text).BaudCode & 1)) std::abort();
  if (!(SerialBaudMaskModem() >> TextToSerialLineModem(text).BaudCode & 1)) std::abort();

  const uint32_t ip = TextToIP(text);
  if (TextToIP(IPToText(ip)) != ip || IPToText(ip).size() > 15) std::abort();
  const TIPEndpoint e = TextToEndpoint(text);
  if (!SameEndpoint(TextToEndpoint(EndpointToText(e)), e)) std::abort();
  // A final reply line of three digits gives its code.
  if (size >= 3 && (size == 3 || text[3] == ' ') && std::isdigit(data[0]) && std::isdigit(data[1]) &&
      std::isdigit(data[2])) {
    const int code = (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
    if (ReplyCode3(text) != code) std::abort();
  } else {
    (void)ReplyCode3(text);
  }
  return 0;
}
