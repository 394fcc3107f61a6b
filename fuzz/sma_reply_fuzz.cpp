// Answers of SMA device managers and the definition file come from outside.
// The readers must stay within their bounds whatever the bytes: device
// keys and names within 63 characters, texts within 255.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "drivers/sma/sma_definition.h"
#include "drivers/sma/sma_rpc.h"

namespace {

void Check(const std::vector<TSmaDeviceEntry>& devices, int depth) {
  if (depth > 10) std::abort();
  for (const TSmaDeviceEntry& d : devices) {
    if (d.Key.empty() || d.Key.size() > 63 || d.Name.size() > 63) std::abort();
    Check(d.Children, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<TSmaDeviceEntry> devices;
  SmaReadDevices(text, devices);
  Check(devices, 0);
  std::vector<TSmaChannel> channels;
  if (SmaReadChannels(text, "K:1", channels)) {
    for (const TSmaChannel& c : channels) {
      if (c.Value.size() > 255 || c.Options.size() > 255 || c.Meta.size() > 255) std::abort();
    }
  }
  TSmaDefinition def;
  SmaReadDefinition(text, "K", def);
  for (const TSmaPointDef& p : def.Channels) {
    if (p.Name.empty() || p.Name.size() > 255) std::abort();
  }
  return 0;
}
