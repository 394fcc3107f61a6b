/*
 * Converts the hardware header between a struct and its 52-byte little-endian record, and holds
 * the station's one current copy. Both directions go field by field at fixed offsets, so struct
 * padding and host byte order stay out of the record. An offset changed in one must change in the
 * other.
 */
#include "kernel/flash/hardware_header.h"

#include <cstddef>

#include "kernel/lib/little_endian.h"

namespace {

using little_endian::Get16;
using little_endian::Get32;
using little_endian::Put16;
using little_endian::Put32;

}  // namespace

THardwareHeader DefaultHardwareHeader() { return THardwareHeader(); }

THardwareHeaderBytes EncodeHardwareHeader(const THardwareHeader& h) {
  THardwareHeaderBytes b{};
  Put16(&b[0], h.Length);
  Put16(&b[2], h.Reserved);
  Put32(&b[4], h.RamStart);
  Put32(&b[8], h.RamSize);
  Put32(&b[12], h.FlashStart);
  Put32(&b[16], h.SectorCount);
  Put32(&b[20], h.SectorSize);
  Put32(&b[24], h.Serial);
  Put32(&b[28], h.HardKind);
  Put32(&b[32], h.HardIndex);
  Put32(&b[36], h.ProductKind);
  Put32(&b[40], h.ProductOptions);
  // Six bytes from 44 end at 49, so the two-byte end mark at 50 closes the record at 52.
  for (size_t i = 0; i < h.Mac.size(); ++i) b[44 + i] = h.Mac[i];
  Put16(&b[50], h.EndMark);
  return b;
}

THardwareHeader DecodeHardwareHeader(const uint8_t* b) {
  THardwareHeader h;
  h.Length = Get16(&b[0]);
  h.Reserved = Get16(&b[2]);
  h.RamStart = Get32(&b[4]);
  h.RamSize = Get32(&b[8]);
  h.FlashStart = Get32(&b[12]);
  h.SectorCount = Get32(&b[16]);
  h.SectorSize = Get32(&b[20]);
  h.Serial = Get32(&b[24]);
  h.HardKind = Get32(&b[28]);
  h.HardIndex = Get32(&b[32]);
  h.ProductKind = Get32(&b[36]);
  h.ProductOptions = Get32(&b[40]);
  for (size_t i = 0; i < h.Mac.size(); ++i) h.Mac[i] = b[44 + i];
  h.EndMark = Get16(&b[50]);
  return h;
}

THardwareHeader& StationHardwareHeader() {
  // Built once, on the first call; changes made through the returned reference are seen by later
  // callers.
  static THardwareHeader header = [] {
    THardwareHeader h = DefaultHardwareHeader();
    h.ProductKind = kProductKindStation;
    return h;
  }();
  return header;
}
