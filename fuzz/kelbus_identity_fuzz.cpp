// Identity records as the structure file or a page hands them in (the
// Format property's hexadecimal text): a text is read whole or refused, a
// record read prints back to what reads as the same record, and its type
// index is always an entry of the module catalogue.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_identity.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TKelBusIdentity id = KelBusIdentityOf(3, 0x55);
  const TKelBusIdentity before = id;
  if (!KelBusIdentityFromHex(text, id)) {
    Check(id == before);
  } else {
    TKelBusIdentity again;
    Check(KelBusIdentityFromHex(KelBusIdentityHex(id), again) && again == id);
  }
  Check(KelBusTypeIndex(id) < kKelBusKindCount);
  // Any 28 bytes are an identity a module could report.
  if (size >= TKelBusIdentity::kSize) {
    TKelBusIdentity raw;
    for (size_t i = 0; i < TKelBusIdentity::kSize; ++i) raw.Bytes[i] = data[i];
    Check(KelBusTypeIndex(raw) < kKelBusKindCount);
    Check(KelBusIdentityHex(raw).size() == 56);
  }
  return 0;
}
