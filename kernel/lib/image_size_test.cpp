#include "kernel/lib/image_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ImageBytes = std::vector<uint8_t>;

ImageBytes Gif(uint16_t w, uint16_t h) {
  ImageBytes b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x80, 0, 0};
  return b;
}

ImageBytes Bmp(int32_t w, int32_t h) {
  ImageBytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    b[18 + i] = uint8_t(uint32_t(w) >> (8 * i));
    b[22 + i] = uint8_t(uint32_t(h) >> (8 * i));
  }
  return b;
}

ImageBytes Png(uint32_t w, uint32_t h) {
  ImageBytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(w >> (8 * i)));
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(h >> (8 * i)));
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// A start-of-frame segment: marker, length 17, precision 8, height, width.
void AppendSof(ImageBytes& b, uint8_t marker, uint16_t w, uint16_t h) {
  b.insert(b.end(), {0xFF, marker, 0, 17, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 3,
                     1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
}

// A JPEG with an APP0 header of 20 bytes: the frames follow from offset 22.
ImageBytes JpegHead(uint8_t app = 0xE0) {
  return {0xFF, 0xD8, 0xFF, app, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0};
}

void AppendScanTail(ImageBytes& b) {
  b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34, 0x56, 0xFF, 0xD9});
}

struct Case {
  std::string name;
  ImageBytes data;
  bool ok;
  int32_t width;
  int32_t height;
};

TEST(ImageSize, ReadsEachKindFromItsHeader) {
  ImageBytes jpeg = JpegHead();
  AppendSof(jpeg, 0xC0, 640, 480);
  AppendScanTail(jpeg);

  // A thumbnail frame inside an APP1 segment comes first; the main frame last.
  ImageBytes exif = JpegHead(0xE1);
  AppendSof(exif, 0xC0, 160, 120);
  AppendSof(exif, 0xC2, 4000, 3000);
  AppendScanTail(exif);

  ImageBytes progressive = JpegHead();
  AppendSof(progressive, 0xC3, 17, 9);
  AppendScanTail(progressive);

  const std::vector<Case> cases = {
      {"gif", Gif(16, 16), true, 16, 16},
      {"gif wide", Gif(65535, 1), true, 65535, 1},
      {"bmp", Bmp(244, 225), true, 244, 225},
      {"bmp top-down", Bmp(32, -32), true, 32, -32},
      {"png", Png(270, 220), true, 270, 220},
      {"jpeg", jpeg, true, 640, 480},
      {"jpeg last frame wins", exif, true, 4000, 3000},
      {"jpeg lossless marker", progressive, true, 17, 9},
  };
  for (const auto& c : cases) {
    int32_t w = -1, h = -1;
    EXPECT_EQ(ImageSizeOfData(c.data, w, h), c.ok) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

TEST(ImageSize, RefusesWhatIsNotAPictureAndClearsTheSize) {
  ImageBytes text(100, 'x');
  ImageBytes short_gif = Gif(16, 16);
  short_gif.resize(9);
  ImageBytes short_bmp = Bmp(10, 10);
  short_bmp.resize(25);
  ImageBytes short_png = Png(10, 10);
  short_png.resize(25);

  // No start-of-frame at all: a JPEG of another kind of marker.
  ImageBytes no_frame = JpegHead();
  no_frame.insert(no_frame.end(), 40, 0);
  AppendScanTail(no_frame);

  // APP2 is not one of the headers read.
  ImageBytes app2 = JpegHead(0xE2);
  AppendSof(app2, 0xC0, 640, 480);
  AppendScanTail(app2);

  // A frame marker before offset 21 is not looked at.
  ImageBytes early = {0xFF, 0xD8, 0xFF, 0xE0};
  AppendSof(early, 0xC0, 640, 480);
  early.resize(60, 0);

  // 32 bytes is still too short for a JPEG.
  ImageBytes short_jpeg = JpegHead();
  AppendSof(short_jpeg, 0xC0, 1, 1);
  short_jpeg.resize(32);

  const std::vector<Case> cases = {
      {"empty", {}, false, 0, 0},
      {"text", text, false, 0, 0},
      {"gif of 9 bytes", short_gif, false, 0, 0},
      {"bmp of 25 bytes", short_bmp, false, 0, 0},
      {"png of 25 bytes", short_png, false, 0, 0},
      {"jpeg without frame", no_frame, false, 0, 0},
      {"jpeg with APP2", app2, false, 0, 0},
      {"jpeg frame before 21", early, false, 0, 0},
      {"jpeg of 32 bytes", short_jpeg, false, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t w = 7, h = 7;
    EXPECT_FALSE(ImageSizeOfData(c.data, w, h)) << c.name;
    EXPECT_EQ(w, 0) << c.name;
    EXPECT_EQ(h, 0) << c.name;
  }
}

TEST(ImageSize, JpegScanStopsTwelveBytesBeforeTheEnd) {
  // A frame whose 0xFF sits at n - 12 is read; one byte later it is not.
  for (int extra : {0, 1}) {
    ImageBytes b = JpegHead();
    b.resize(40, 0);
    AppendSof(b, 0xC0, 300, 200);
    // Cut so that the marker's 0xFF lies at n - 12 (extra = 0) or n - 11.
    b.resize(40 + 12 - extra);
    int32_t w, h;
    EXPECT_EQ(ImageSizeOfData(b, w, h), extra == 0) << extra;
    if (extra == 0) {
      EXPECT_EQ(w, 300);
      EXPECT_EQ(h, 200);
    }
  }
}

}  // namespace
