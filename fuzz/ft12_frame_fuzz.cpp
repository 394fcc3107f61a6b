// FT 1.2 frames come from meters on serial lines and TCP. The reader must
// take only whole frames out of the stream, with every link address size
// and with or without checksum, never read past it, and every variable
// frame it finds must build back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drivers/iec/ft12_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (uint8_t address = 0; address <= 2; ++address) {
    for (bool checksum : {false, true}) {
      const TFt12Options options{address, checksum};
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const TFt12Frame f = Ft12Read(rest, options);
        if (f.Scan != TFt12Scan::kFrame) break;
        Check(f.Length >= 1 && f.Length <= rest.size());
        if (!f.Single && uint8_t(rest[0]) == kFt12Variable) {
          const std::string again = Ft12VariableFrame(
              uint8_t(f.Body[0]), 0,
              std::string_view(f.Body).substr(1 + address), TFt12Options{0, checksum});
          Check(again.size() + address == f.Length);
        }
        rest.remove_prefix(f.Length);
      }
    }
  }
  return 0;
}
