// The meter's poll replies: any bytes decode without reading past them; a
// measurement is taken only from a whole block, the serial port's bytes
// start inside the reply, and every counter stays within 40 bits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fieldbus/pelmo/pelmo_frames.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckEnergy(double e) {
  Check(std::fabs(e) <= 549755813888.0);
  Check(e == std::trunc(e));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  TPelmoPollReply r;
  if (!PelmoDecodePollReply(payload, r)) {
    Check(!r.HasRecord);
    return 0;
  }
  Check(r.PortDataAt <= size);
  if (r.HasRecord) {
    Check(r.HasDates);
    Check(size >= 12 + PelmoBlockSize(r.Kind()));
    Check((r.Echo & kPelmoNoData) == 0 && (r.Status & kPelmoConfigError) == 0);
    for (const TEnergyPhaseBlock& p : r.Record.Phases) {
      CheckEnergy(p.ActiveEnergy);
      CheckEnergy(p.ReactiveEnergy);
      CheckEnergy(p.ApparentEnergy);
    }
  }
  return 0;
}
