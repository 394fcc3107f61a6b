/*
 * Finds a point class's position in the picture lists and works out its icon and picture ids from
 * it. An id that is in no list gives 0, and then TavelIconRecord leaves the caller's record as it
 * was.
 */
#include "fieldbus/tavel/tavel_point_icons.h"

#include <iterator>

#include "resources/ress_base.h"

namespace {

constexpr int16_t kPictureSize = 32;

// The index of a class's pictures; -1 for an id without pictures.
int PictureIndex(int32_t class_id, bool six) {
  int n = 0;
  if (six) {
    // Six-order pictures follow the 11 plain ones: class 233 gets index 11, hence icon 3881000.
    n = static_cast<int>(std::size(kTavelPictureOrder));
    for (int32_t id : kTavelSixOrderPictures) {
      if (id == class_id) return n;
      ++n;
    }
  }
  // A class without a six-order form falls back to its plain index.
  n = 0;
  for (int32_t id : kTavelPictureOrder) {
    if (id == class_id) return n;
    ++n;
  }
  return -1;
}

}  // namespace

uint32_t TavelPointIcon(int32_t class_id, bool six) {
  const int n = PictureIndex(class_id, six);
  return n < 0 ? 0 : kPicTavelIconFirst + static_cast<uint32_t>(n) * kTavelClassImageStep;
}

uint32_t TavelPointPicture(int32_t class_id, bool six) {
  const int n = PictureIndex(class_id, six);
  return n < 0 ? 0 : kPicTavelRecordFirst + static_cast<uint32_t>(n) * kTavelClassImageStep;
}

void TavelIconRecord(TRessIconRecord& rec, int32_t class_id, bool six) {
  const uint32_t picture = TavelPointPicture(class_id, six);
  if (picture == 0) return;
  rec.Picture = picture;
  rec.Width = kPictureSize;
  rec.Height = kPictureSize;
}
