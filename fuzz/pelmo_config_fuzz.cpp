// The meter's configuration and labels answers: any bytes decode without
// reading past them; a configuration read back is written out again with
// the same fields; labels are cut to the titles' length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fieldbus/pelmo/pelmo_frames.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  int32_t date = 0;
  TPelmoConfig config;
  std::string caption;
  if (PelmoDecodeConfigReply(payload, date, config, caption)) {
    Check(caption.size() <= 255);
    // Written again (without the zone bytes), the fields read the same.
    std::string again = PelmoConfigPayload(config, date, 0, false, caption);
    again.erase(5, 2);
    int32_t date2 = 0;
    TPelmoConfig config2;
    std::string caption2;
    Check(PelmoDecodeConfigReply(again, date2, config2, caption2));
    Check(date2 == date && config2.VirtualVoltage == config.VirtualVoltage);
    for (size_t g = 0; g < 3; ++g) {
      Check(config2.Groups[g].Network == config.Groups[g].Network);
      Check(config2.Groups[g].Reference == config.Groups[g].Reference);
      Check(config2.Groups[g].Loop == config.Groups[g].Loop);
      if (config.Groups[g].Network != 0) Check(config2.Groups[g].Phases == config.Groups[g].Phases);
    }
    Check(caption2 == caption.substr(0, kPelmoCaptionMax));
  }
  std::vector<TPelmoLabel> labels;
  if (PelmoDecodeLabelsReply(payload, date, labels)) {
    Check(labels.size() <= size / 2);
    for (const TPelmoLabel& l : labels) Check(l.Text.size() <= kPelmoTitleMax);
  }
  return 0;
}
