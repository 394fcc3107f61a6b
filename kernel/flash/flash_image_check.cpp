/*
 * Judges a freshly loaded image by its sector headers, its hardware header and the number of bytes
 * read, without changing its bytes. It maps the file sectors from the application size found in
 * the image, counts wiped and implausible headers among them, and then picks one verdict in a
 * fixed order of precedence.
 */
#include "kernel/flash/flash_image_check.h"

#include "kernel/flash/flash_image.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/flash/load_fault_texts.h"
#include "kernel/lib/dictionary.h"

namespace {

bool HeaderAt(const TFlashImage& image, uint32_t offset) {
  if (uint64_t(offset) + kHardwareHeaderSize > image.Size()) return false;
  const THardwareHeader h = DecodeHardwareHeader(image.Data() + offset);
  return h.Length == kHardwareHeaderSize && h.Reserved == 0xFFFF &&
         h.EndMark == kHardwareHeaderEndMark;
}

bool Wiped(const TFlashSectorHeader& h) {
  return h.FileId == 0 && h.Part == 0 && h.Length == 0 && h.Status == 0;
}

// A header the file layer can have left in a file sector.
bool PlausibleSector(const TFlashImage& image, const TFlashSectorHeader& h) {
  // Compares the whole status word, not just the state bits, so a sector left in write fits no
  // case and counts as odd.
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
    const TFlashSectorHeader h = image.SectorHeader(uint16_t(n));
    // Must be tested before PlausibleSector, which accepts an all-zero header as trash because its
    // status is 0.
    if (Wiped(h)) {
      ++check.WipedSectors;
    } else if (!PlausibleSector(image, h)) {
      ++check.OddSectors;
    }
  }
  image.ClearFileSectors();
  const auto count = [](uint32_t n) { return FaultLiteral(std::to_string(n)); };
  // The order decides mixed cases: a cut file with odd sectors and no hardware header is garbage,
  // and one with wiped sectors is wiped, not short. Odd sectors beside a found header do not
  // change the verdict.
  if (check.OddSectors > 0 && !check.HeaderFound) {
    check.Verdict = TImageVerdict::kGarbage;
    check.Why = FaultText(kTextNotAnImage, {count(check.OddSectors)});
  } else if (check.WipedSectors > 0) {
    check.Verdict = TImageVerdict::kWiped;
    check.Why = FaultText(check.HeaderFound ? kTextWiped : kTextWipedNoHeader,
                          {count(check.WipedSectors)});
  } else if (bytes_read < image.Size()) {
    check.Verdict = TImageVerdict::kShort;
    check.Why = bytes_read == 0
                    ? FaultText(kTextZeroBytes)
                    : FaultText(kTextCutShort, {count(bytes_read), count(image.Size())});
  }
  if (check.Verdict != TImageVerdict::kSound) check.Reason = check.Why.In(kLangEnglish);
  return check;
}
