// Picture headers from outside (uploads, user files): ImageSizeOfData must
// stay inside the bytes given and report 0 x 0 whenever it says no.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kernel/lib/image_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t width = 1, height = 1;
  const bool ok = ImageSizeOfData(std::span<const uint8_t>(data, size), width, height);
  if (!ok && (width != 0 || height != 0)) std::abort();
  return 0;
}
