// The look a flash image gets before the store trusts the bytes read from
// its host file. The image format has no check value of its own; what a
// sound image always shows is:
// - its whole size: every save writes the whole image, so a shorter file
//   was cut (a 0-byte file included);
// - sector headers the file layer can have written: a file sector is erased
//   (its whole header 0xFF), valid (status 0xFFFC or 0xFFF4, a data length
//   that fits its sector) or trash (status 0x0000);
// - the hardware header in the header sector or the last sector, once the
//   store has run (an image the console erased whole has none until the
//   header is written again, and is still sound).
// A single flipped bit inside a file is the file's own check's business
// (the structure file's CRC-32): one odd sector header in an image whose
// hardware header is in place does not condemn the whole image. A file
// sector whose header reads all zeros was wiped: no save writes file id 0
// (a trashed sector keeps its id), so an image with one is damaged.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/load_faults.h"

class TFlashImage;

enum class TImageVerdict : uint8_t {
  kSound,
  kShort,    // cut, but what is there looks sound: its files may be saved
  kWiped,    // file sectors wiped to zeros: the rest may be whole files
  kGarbage,  // not a flash image of this store at all
};

struct TImageCheck {
  TImageVerdict Verdict = TImageVerdict::kSound;
  uint32_t BytesRead = 0;
  uint32_t OddSectors = 0;    // file sectors with a header no save writes
  uint32_t WipedSectors = 0;  // file sectors whose header reads all zeros
  bool HeaderFound = false;
  // What is wrong, for the operator (in English, and in any language);
  // empty when sound.
  std::string Reason;
  TFaultWords Why;
};

// Looks at the image as loaded (bytes_read bytes from its file, the rest
// erased). Leaves the image's file-sector set empty.
TImageCheck CheckLoadedImage(TFlashImage& image, uint32_t bytes_read);
