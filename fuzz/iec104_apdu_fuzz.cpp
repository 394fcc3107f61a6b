// IEC 60870-5-104 APDUs arrive from any TCP peer. The stream reader must cut
// only whole APDUs out of what was received and never read past it; every
// APDU it finds is read in its three formats, its ASDU with every size of
// the header fields, the first IOA and a CP56 time tag after it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drivers/iec/iec104_apci.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stream(reinterpret_cast<const char*>(data), size);
  while (!stream.empty()) {
    const TIec104Split split = Iec104SplitFrame(stream);
    if (split.Scan != TIec104Scan::kFrame) break;
    Check(split.Length >= 6 && split.Length <= stream.size() && split.Length <= 255);
    const std::string_view frame = std::string_view(stream).substr(0, split.Length);
    TIec104Apdu apdu;
    if (Iec104ReadApdu(frame, apdu) && apdu.Format == TIec104Format::kI) {
      Check(apdu.Asdu.size() + 6 == frame.size());
      for (uint8_t ca = 1; ca <= 2; ++ca) {
        for (uint8_t cause = 1; cause <= 2; ++cause) {
          for (uint8_t ioa_size = 1; ioa_size <= 3; ++ioa_size) {
            const TIec104Sizes sizes{ca, cause, ioa_size};
            TIec104Asdu asdu;
            if (!Iec104ReadAsdu(apdu.Asdu, sizes, asdu)) continue;
            Check(asdu.Objects.size() < apdu.Asdu.size());
            uint32_t ioa = 0;
            if (!Iec104ReadIoa(asdu.Objects, sizes, ioa)) continue;
            Check(ioa < (1u << (8 * ioa_size)));
            int32_t secs = 0;
            uint16_t ms = 0;
            if (Iec104ReadCp56(asdu.Objects.substr(ioa_size), secs, ms)) {
              Check(secs >= 0 && ms < 1000);
            }
          }
        }
      }
    }
    stream.erase(0, split.Length);
  }
  return 0;
}
