// A network's Format as its page posts it: a current link text (the first
// line of the input) and a posted value (the rest), an edit code or a whole
// text. The edit and the port choice must never trap and must read back in
// range; an edit code changes its own part only, and keeps the port and the
// line options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/serial_settings.h"
#include "links/serial/net_com.h"

namespace {

void CheckRanges(const TSerialSpec& s) {
  if (s.BaudCode > kBaudCodeMax || s.Parity > kParitySpace || s.EightBits > 1 ||
      s.TwoStopBits > 1 || s.Pipe > 1 || s.PortNumber > 99 || s.PortName.size() > 15) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string_view current_text = input.substr(0, end);
  const std::string_view value = end == std::string_view::npos ? "" : input.substr(end + 1);
  const TSerialSpec current = TextToSerialSpec(current_text);

  const TSerialSpec edited = TextToSerialSpec(ApplyFormatEdit(current, value));
  CheckRanges(edited);
  // Upper-case codes always; lower-case ones only on a line without port.
  const std::string_view letters = current.PortName.empty() ? "VPDSvpds" : "VPDS";
  const bool code = value.size() >= 2 && value[1] == '_' &&
                    letters.find(value[0]) != std::string_view::npos;
  if (code && current.Pipe == 0) {
    if (edited.PortName != current.PortName || edited.Options != current.Options) std::abort();
    const char letter = static_cast<char>(value[0] | 0x20);
    if (letter != 'v' && edited.BaudCode != current.BaudCode) std::abort();
    if (letter != 'p' && edited.Parity != current.Parity) std::abort();
    if (letter != 'd' && edited.EightBits != current.EightBits) std::abort();
    if (letter != 's' && edited.TwoStopBits != current.TwoStopBits) std::abort();
  }

  // The port list's value on the posted text as a port name.
  const TSerialSpec moved = TextToSerialSpec(SerialSpecWithPort(current, value));
  CheckRanges(moved);
  if (moved.BaudCode != current.BaudCode || moved.Parity != current.Parity ||
      moved.EightBits != current.EightBits || moved.TwoStopBits != current.TwoStopBits) {
    if (current.Pipe == 0 && value.find('|') == std::string_view::npos) std::abort();
  }
  return 0;
}
