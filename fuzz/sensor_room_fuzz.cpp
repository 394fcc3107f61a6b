// The room sensors' status answers of the three models: only the exact
// lengths decode, the positions keep to their three bits and the
// temperature is a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fieldbus/sensors/sensor_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  for (int model : {105, 106, 107}) {
    TRoomAnswer a;
    if (!RoomDecodeAnswer(model, payload, a)) continue;
    Check(size == size_t(model - 99));
    Check(a.Shift <= 7 && a.Fan <= 7);
    Check(std::isfinite(a.Temp));
  }
  return 0;
}
