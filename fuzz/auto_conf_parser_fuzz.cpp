// The escape parser of incoming calls on arbitrary line bytes: it consumes
// what it says, never more than it was given, and every input is worked
// through to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/serial/auto_conf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool armed = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  TAutoConfParser parser;
  while (!rest.empty()) {
    const TAcResult r = parser.Parse(rest, armed);
    if (r.Action == TAcAction::kWait) break;
    if (r.Length == 0 || r.Length > rest.size() || r.Text.size() > 16) std::abort();
    rest.remove_prefix(r.Length);
  }
  return 0;
}
