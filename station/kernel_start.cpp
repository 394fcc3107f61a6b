/*
 * Fills the shared hardware header before the hardware object is made, and checks application
 * images held in a buffer. CheckAppImage tests the lengths first, then compares AppImageSum with
 * the sum stored in the image.
 */
#include "station/kernel_start.h"

#include "kernel/flash/hardware_header.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/product_names.h"
#include "tree/system/system_node.h"

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters.
uint32_t WordAt(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void PrepareKernelStart() {
  ClearKernelRunning();
  THardwareHeader& header = StationHardwareHeader();
  header = DefaultHardwareHeader();
  // Must follow the default's assignment, which overwrites the whole header.
  header.ProductKind = kProductKindStation;
  SetStationHardwareSource([] {
    // Read anew on each call, so later header changes show.
    const THardwareHeader& h = StationHardwareHeader();
    TStationHardware hw;
    hw.Serial = h.Serial;
    hw.Platform = h.HardKind;
    hw.VersionWord = h.HardIndex;
    return hw;
  });
}

std::string GetProductVersionText() {
  return std::string(kProductName) + " " + std::string(kProductVersion) + " " +
         std::string(kProductBuildDate);
}

std::string GetVersionText() { return std::string(kProductVersion); }

uint32_t AppImageSum(const TBuffer* buffer) {
  if (buffer == nullptr || buffer->Count() < kAppImageMinSize) return 0;
  const uint8_t* data = buffer->Data();
  // 347 bytes give 86 words; the last 3 bytes are left out.
  const uint32_t words = buffer->Count() / 4;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < words; ++i) {
    // Word 20 stores the sum, so it cannot count towards it.
    if (i * 4 == kAppImageSumOffset) continue;
    sum += WordAt(data + size_t(i) * 4);
  }
  return sum;
}

bool CheckAppImage(const TBuffer* buffer) {
  if (buffer == nullptr || buffer->Count() < kAppImageMinSize) return false;
  const uint8_t* data = buffer->Data();
  // The minimum size checked above keeps the words at 72 and 80 within the buffer.
  if (buffer->Count() < WordAt(data + kAppImageSizeOffset)) return false;
  return AppImageSum(buffer) == WordAt(data + kAppImageSumOffset);
}

std::string AppImageVersionText(const TBuffer* /*buffer*/) { return "Version non Z4 !"; }
