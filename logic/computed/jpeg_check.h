// Whether bytes posted as a photo are a JPEG picture: the start-of-image
// marker, then whole marker segments up to the start of scan, and the
// end-of-image marker near the end (cameras may pad a few bytes after
// it). A bounded walk over the segments: it never reads past the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The largest picture a photo recorder takes.
inline constexpr size_t kSnapShotMaxBytes = 1u << 20;
// Recorded pictures are saved with the structure file, which lives in the
// 64 MB flash image: all the station's recorders together keep at most this.
inline constexpr uint64_t kSnapShotStoreMaxBytes = 16u << 20;

bool IsJpegPicture(std::span<const uint8_t> bytes);
