// The sensors' answers as a host leaves them: the reply header, then the
// identification, configuration and measurement decoders on what follows.
// Nothing reads past the bytes; decoded values stay in their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fieldbus/sensors/sensor_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t firmware = uint32_t(data[0]) << 4;
  std::string buffer(reinterpret_cast<const char*>(data + 1), size - 1);
  uint8_t status = 0;
  const size_t before = buffer.size();
  if (!PelmoReplyHeader(buffer, true, 1234, status)) {
    Check(before == 0 || before >= kPelmoReplyHeader);
    return 0;
  }
  Check(status <= 15);
  TPelmoIdentity identity;
  if (PelmoDecodeIdentity(buffer, identity)) Check(buffer.size() == 4 || buffer.size() == 24);
  TOvIndicators indicators;
  if (OvDecodeConfig(buffer, indicators)) Check(buffer.size() == kOvConfigAnswer);
  TOvMeasure m;
  if (OvDecodeMeasure(buffer, firmware, m)) {
    for (double c : m.Counters) Check(std::fabs(c) <= 549755813888.0 && c == std::trunc(c));
    for (float v : m.Values) Check(std::isfinite(v));
    TEnergyRecord r;
    OvMakeRecord(m, indicators.PhaseStatus, r);
    Check(std::isfinite(r.TotalCurrent));
  }
  return 0;
}
