#include "logic/computed/jpeg_check.h"

namespace {

// Bytes allowed after the end-of-image marker.
constexpr size_t kTrailerSlack = 64;

bool HasEndMarker(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  const size_t from = bytes.size() > kTrailerSlack + 2 ? bytes.size() - kTrailerSlack - 2 : 0;
  for (size_t i = bytes.size() - 1; i > from; --i)
    if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) return true;
  return false;
}

}  // namespace

bool IsJpegPicture(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes.size() > kSnapShotMaxBytes) return false;
  if (bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const uint8_t marker = bytes[at + 1];
    // Fill bytes before a marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // Markers without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9) return false;
    const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) return false;
    // The entropy-coded data follows the scan header to the end marker.
    if (marker == 0xDA) return HasEndMarker(bytes.subspan(at + 2 + length));
    at += 2 + length;
  }
  return false;
}
