#include "kernel/flash/flash_image_check.h"

#include "kernel/flash/flash_image.h"
#include "kernel/flash/hardware_header.h"

namespace {

bool HeaderAt(const TFlashImage& image, uint32_t offset) {
  if (uint64_t(offset) + kHardwareHeaderSize > image.Size()) return false;
  const THardwareHeader h = DecodeHardwareHeader(image.Data() + offset);
  return h.Length == kHardwareHeaderSize && h.Reserved == 0xFFFF &&
         h.EndMark == kHardwareHeaderEndMark;
}

// A header the file layer can have left in a file sector.
bool PlausibleSector(const TFlashImage& image, const TFlashSectorHeader& h) {
  switch (h.Status) {
    case 0xFFFF:
      return h.FileId == 0xFFFF && h.Part == 0xFFFF && h.Length == 0xFFFFFFFF;
    case kFlashStatusTrash:
      return true;
    case kFlashStatusLast:
    case kFlashStatusMore:
      return h.FileId != 0 && h.FileId != 0xFFFF && h.Part < kFlashMaxParts &&
             h.Length <= image.Payload() && (h.Part != 0 || h.Length >= kFlashFirstPartExtra);
    default:
      return false;
  }
}

}  // namespace

TImageCheck CheckLoadedImage(TFlashImage& image, uint32_t bytes_read) {
  TImageCheck check;
  check.BytesRead = bytes_read;
  if (!image.Exists()) return check;
  check.HeaderFound = HeaderAt(image, kFlashHardHeaderOffset) ||
                      HeaderAt(image, image.Size() - kFlashHardHeaderFromEnd);
  image.ClearFileSectors();
  image.MapSectors();
  for (uint32_t n = 0; n < image.SectorCount(); ++n) {
    if (!image.IsFileSector(n)) continue;
    if (!PlausibleSector(image, image.SectorHeader(uint16_t(n)))) ++check.OddSectors;
  }
  image.ClearFileSectors();
  if (check.OddSectors > 0 && !check.HeaderFound) {
    check.Verdict = TImageVerdict::kGarbage;
    check.Reason = "not a flash image (" + std::to_string(check.OddSectors) +
                   " sectors with unknown headers, no hardware header)";
  } else if (bytes_read < image.Size()) {
    check.Verdict = TImageVerdict::kShort;
    check.Reason = bytes_read == 0 ? std::string("0 bytes")
                                   : "cut short (" + std::to_string(bytes_read) + " of " +
                                         std::to_string(image.Size()) + " bytes)";
  }
  return check;
}
