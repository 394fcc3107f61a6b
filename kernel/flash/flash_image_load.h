// Loading a flash image from its host file without ever turning a damaged
// file silently into a blank store.
//
// The image file is looked at (flash_image_check.h) before it is trusted:
// - sound: taken as it is;
// - missing: a normal first start, unless the previous image that the last
//   save kept beside it (TFlashImageFile::PreviousPath) is there: that one
//   is then loaded;
// - damaged (cut short, 0 bytes, sectors wiped to zeros, not an image at
//   all): the file is kept aside under a name of its own that no save
//   writes ("<file>.bad", "<file>.bad2" ...), and the store starts from the
//   previous image when that one is sound, else from what the cut or wiped
//   file still holds, else from an erased image;
// - there but unreadable: never saved over; the previous image when sound,
//   else an erased image.
// A previous image that is loaded in place of a missing or damaged file
// takes the file's name again, so the next save has a whole image beside
// the one it writes. Every fault is noted (load_faults.h).
#pragma once

#include <cstdint>
#include <string>

#include "kernel/host/host_error.h"

class TFlashImage;
class TFlashImageFile;

struct TImageLoad {
  enum class TSource : uint8_t {
    kFile,        // the image file, sound
    kFirstStart,  // no file and no previous one: an erased image
    kPrevious,    // the previous image
    kSalvaged,    // what a cut file still holds
    kErased,      // nothing usable: an erased image
  };
  TSource Source = TSource::kFile;
  // The image file exists but cannot be read: it is never saved over.
  bool Unreadable = false;
  // Something was wrong (and was noted).
  bool Damaged = false;
  // The hardware header is not in the image: the store writes it.
  bool NeedsHeader = false;
  // The image differs from its file: the store saves it soon.
  bool Changed = false;
  THostError Error;
};

// Fills the (created, erased) image from the file; see above.
TImageLoad LoadImageFiles(TFlashImage& image, TFlashImageFile& file);

// The first name "<path>.bad", "<path>.bad2" ... "<path>.bad999" that no
// file holds; empty when all are taken.
std::string FreeAsideName(const std::string& path);
