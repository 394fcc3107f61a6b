// Firmware files for the meter: a file the checker passes has its header
// and stays below the abort offset, and its blocks of 130 bytes rebuild it
// with no block starting at the abort offset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/pelmo/pelmo_frames.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  uint32_t version = 0;
  if (!PelmoCheckFirmware(file, version)) return 0;
  Check(size >= kPelmoFirmwareHeader && size < kPelmoFirmwareAbortOffset);
  Check(file.substr(0, kPelmoFirmwareMagic.size()) == kPelmoFirmwareMagic);
  std::string rebuilt;
  for (size_t at = 0; at < size; at += kPelmoFirmwareBlock) {
    Check(at != kPelmoFirmwareAbortOffset);
    rebuilt.append(file.substr(at, kPelmoFirmwareBlock));
  }
  Check(rebuilt == file);
  return 0;
}
