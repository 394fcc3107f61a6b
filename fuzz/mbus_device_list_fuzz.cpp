// A radio receiver's device list comes from the line as the body of a list
// frame. Read in both forms, it must stay within the list and its 255
// entries, and never keep an entry whose identifier is FF FF FF FF.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "meters/mbus/mbus_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> list(data, size);
  for (bool letter : {false, true}) {
    std::vector<TMBusRadioEntry> out;
    const bool read = MBusReadDeviceList(list, letter, out);
    if (read != (size > 9)) std::abort();
    if (out.size() > 255 || out.size() * (letter ? 9 : 8) > size) std::abort();
    for (const TMBusRadioEntry& e : out) {
      if (e.ident == 0xFFFFFFFFu) std::abort();
    }
  }
  return 0;
}
