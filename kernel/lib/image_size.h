// Size of a picture read from its header: GIF, BMP, PNG and JPEG.
//
// Only the header bytes are read, and never past the data given: the data
// come from built-in files but also from outside (uploads, user files).
#pragma once

#include <cstdint>
#include <span>

// Width and height of the picture in data, tried in this order:
//  GIF  (more than 9 bytes, "GIF8"): 16-bit little-endian at 6 and 8;
//  BMP  (more than 25 bytes, "BM"): 32-bit little-endian at 18 and 22, the
//       height as stored (negative for a top-down picture);
//  PNG  (more than 25 bytes, signature): 32-bit big-endian at 16 and 20;
//  JPEG (more than 32 bytes, FF D8 FF E0/E1): the last start-of-frame marker
//       (FF C0..C3) found from offset 21 on gives height and width.
// False with both 0 when the data are none of these.
bool ImageSizeOfData(std::span<const uint8_t> data, int32_t& width, int32_t& height);
