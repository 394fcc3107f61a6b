#include "kernel/lib/embedded_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// A buffer that refuses to grow past a limit.
class TLimitedBuffer : public TBuffer {
 public:
  explicit TLimitedBuffer(uint32_t limit) : limit_(limit) {}
  bool SetLength(uint32_t n, bool exact) override { return n <= limit_ && TBuffer::SetLength(n, exact); }

 private:
  uint32_t limit_;
};

TEST(EmbeddedFiles, DefaultIconIsA67ByteGifOf16By16) {
  EXPECT_EQ(EmbeddedFileLength(4201), 67u);
  auto buffer = EmbeddedFileBuffer(4201);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->Count(), 67u);
  EXPECT_EQ(std::memcmp(buffer->Data(), "GIF89a", 6), 0);
  EXPECT_EQ(buffer->Data()[66], 0x3B);  // the trailer closes the file
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ImageSize(4201, w, h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(EmbeddedFileByte(4201, 0), 'G');
  EXPECT_EQ(EmbeddedFileByte(4201, 66), 0x3B);
}

TEST(EmbeddedFiles, FilesLieOneAfterTheOtherWhereTheirIdsSaySo) {
  // The folder icon starts right after the default icon's 4 + 67 bytes, and
  // the blank picture's 43 bytes end where picture 5891 begins.
  EXPECT_EQ(4201u + 4 + EmbeddedFileLength(4201), 4272u);
  EXPECT_EQ(5844u + 4 + EmbeddedFileLength(5844), 5891u);
  for (uint32_t id : {1u, 98u, 203u, 307u, 407u, 502u, 599u, 703u, 814u, 926u, 4272u, 4436u, 4525u,
                      4606u, 2222830u, 3694932u}) {
    int32_t w, h;
    EXPECT_TRUE(ImageSize(id, w, h)) << id;
    EXPECT_GT(EmbeddedFileLength(id), 0u) << id;
  }
}

TEST(EmbeddedFiles, IdsWithoutAFileGiveNothing) {
  TBuffer buffer;
  buffer.AppendStr("keep");
  for (uint32_t id : {0u, 4202u, kEmbeddedBlockSize, kEmbeddedBlockSize + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(EmbeddedFileLength(id), 0u) << id;
    EXPECT_EQ(EmbeddedFileByte(id, 0), 0) << id;
    EXPECT_EQ(EmbeddedFileBuffer(id), nullptr) << id;
    EXPECT_FALSE(EmbeddedFileAppend(id, buffer)) << id;
    EXPECT_FALSE(buffer.AppendEmbeddedFile(id)) << id;
    int32_t w = 5, h = 5;
    EXPECT_FALSE(ImageSize(id, w, h)) << id;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  EXPECT_EQ(buffer.View(), "keep");
  // A byte past the file's end reads as 0 instead of the next file's bytes.
  EXPECT_EQ(EmbeddedFileByte(4201, 67), 0);
}

TEST(EmbeddedFiles, AppendAddsTheFileAndResetsThePosition) {
  TBuffer buffer;
  buffer.AppendStr("ab");
  buffer.Seek(1);
  EXPECT_TRUE(buffer.AppendEmbeddedFile(4272));
  EXPECT_EQ(buffer.Count(), 2 + EmbeddedFileLength(4272));
  EXPECT_EQ(buffer.Position(), 0u);
  EXPECT_EQ(std::memcmp(buffer.Data() + 2, EmbeddedFileData(4272).data(), EmbeddedFileLength(4272)), 0);

  TLimitedBuffer small(10);
  EXPECT_FALSE(EmbeddedFileAppend(4201, small));
  EXPECT_EQ(small.Count(), 0u);
}

TEST(EmbeddedFiles, NamedPicturesHaveTheirFiles) {
  for (uint32_t id : {kIconGroupState0, kIconGroupState5, kIconEquipmentState3, kIconZone, kIconZoneState1,
                      kIconSet, kIconSetFolder, kIconFlashError, kPictureFlashStore, kPictureTabOnLeft,
                      kPictureTabOffRight}) {
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ImageSize(id, w, h)) << id;
    EXPECT_GT(w, 0) << id;
    EXPECT_GT(h, 0) << id;
  }
}

TEST(EmbeddedFiles, PictureTable) {
  EXPECT_EQ(EmbeddedFilePos(1), 7901u);
  EXPECT_EQ(ImageTableEntry(1).file_id, 7901u);
  EXPECT_EQ(ImageTableEntry(1).type, 0x102u);
  for (int n : {0, -1, 575, 100000}) {
    EXPECT_EQ(EmbeddedFilePos(n), 0u) << n;
    EXPECT_EQ(ImageTableEntry(n).file_id, 0u) << n;
    EXPECT_EQ(ImageTableEntry(n).type, 0u) << n;
  }
  // The defaults of the synoptic sprites and the info action are there.
  for (int n : {40, 307, 308}) EXPECT_NE(EmbeddedFilePos(n), 0u) << n;
  // Every entry that names a file names a picture.
  for (int n = 1; n <= kImageTableSize; ++n) {
    uint32_t id = EmbeddedFilePos(n);
    if (id == 0) continue;
    int32_t w, h;
    EXPECT_TRUE(ImageSize(id, w, h)) << n;
  }
}

TEST(EmbeddedFiles, FontAndCursorRecords) {
  struct Font {
    const char* name;
    uint32_t size;
  };
  const Font fonts[] = {{"Font de base", 3819}, {"Arial12", 4392}, {"Arial22", 11253}, {"Symbol18", 1292}};
  for (int n = 1; n <= kFontCount; ++n) {
    auto rec = FontData(n);
    const Font& f = fonts[n - 1];
    ASSERT_EQ(rec.size(), f.size) << n;
    EXPECT_EQ(uint32_t(rec[0] | (rec[1] << 8)), f.size) << n;
    ASSERT_EQ(rec[2], std::strlen(f.name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 3), rec[2]), f.name);
    // Cell size, then the glyph of the space (code 32): a width and blank columns.
    const uint8_t height = rec[4 + rec[2]];
    EXPECT_GT(height, 8) << n;
    EXPECT_GT(rec[5 + rec[2]], 0) << n;
  }
  EXPECT_TRUE(FontData(0).empty());
  EXPECT_TRUE(FontData(5).empty());

  const uint32_t cursor_sizes[] = {459, 459, 443, 443, 103, 779};
  for (int n = 1; n <= kCursorCount; ++n) {
    auto rec = CursorData(n);
    ASSERT_EQ(rec.size(), 4 + cursor_sizes[n - 1]) << n;
    EXPECT_EQ(Le32(rec.data()), cursor_sizes[n - 1]) << n;
  }
  EXPECT_TRUE(CursorData(0).empty());
  EXPECT_TRUE(CursorData(7).empty());
}

TEST(EmbeddedFiles, TerminalResourceTable) {
  EXPECT_EQ(TerminalResourceValue(0), 3227066u);
  EXPECT_EQ(TerminalResourceValue(4), 2u);
  EXPECT_EQ(TerminalResourceKind(4), TTerminalResourceKind::kFont);
  EXPECT_EQ(TerminalResourceValue(40), 6211u);
  EXPECT_EQ(TerminalResourceKind(40), TTerminalResourceKind::kText);
  EXPECT_EQ(TerminalResourceValue(121), 1u);
  EXPECT_EQ(TerminalResourceKind(121), TTerminalResourceKind::kCursor);
  EXPECT_EQ(TerminalResourceValue(151), 3317504u);
  EXPECT_EQ(TerminalResourceValue(152), 0u);
  EXPECT_EQ(TerminalResourceValue(-1), 0u);
  // The program carries every picture of the terminals.
  for (int n = 0; n < kTerminalResourceCount; ++n) {
    if (TerminalResourceKind(n) != TTerminalResourceKind::kFile) continue;
    int32_t w, h;
    EXPECT_TRUE(ImageSize(TerminalResourceValue(n), w, h)) << n;
  }
}

TEST(EmbeddedFiles, TerminalPackageLayout) {
  TBuffer package;
  ASSERT_TRUE(BuildTerminalPackage(package));
  EXPECT_EQ(package.Position(), 0u);
  const uint8_t* p = package.Data();
  const uint32_t n = package.Count();
  ASSERT_GT(n, 16u + 1368u + 2u);
  EXPECT_EQ(Le32(p), n);  // the first word is the package length
  EXPECT_EQ(Le32(p + 4), 16u);
  EXPECT_EQ(Le32(p + 8), 152u);
  EXPECT_EQ(Le32(p + 12), 290u);

  // The directory covers the data area without gap or overlap.
  const uint8_t* dir = p + 16;
  const uint8_t* data = p + 16 + 1368;
  uint32_t expect_offset = 0;
  for (int i = 0; i < kTerminalResourceCount; ++i) {
    const uint8_t* e = dir + 9 * i;
    EXPECT_EQ(Le32(e), expect_offset) << i;
    EXPECT_EQ(e[8], static_cast<uint8_t>(TerminalResourceKind(i))) << i;
    expect_offset += Le32(e + 4);
  }
  EXPECT_EQ(16u + 1368u + expect_offset + 2u, n);

  auto data_of = [&](int i) { return std::string(reinterpret_cast<const char*>(data + Le32(dir + 9 * i)), Le32(dir + 9 * i + 4)); };
  auto bytes = [](std::span<const uint8_t> s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); };
  // A file gives its bytes, a font its whole record, a cursor its data
  // after the length word.
  EXPECT_EQ(data_of(0), bytes(EmbeddedFileData(3227066)));
  EXPECT_EQ(data_of(4), bytes(FontData(2)));
  EXPECT_EQ(data_of(8), bytes(CursorData(5).subspan(4)));
  // A text gives its six language columns without fall-back, ended by 0.
  std::string text;
  for (uint8_t lang : {kLangFrench, kLangEnglish, kLangGerman, kLangItalian, kLangSpanish, kLangCatalan}) {
    if (!text.empty() || lang != kLangFrench) text += '|';
    text += GetLangTextIn(6211, lang, false);
  }
  text += '\0';
  EXPECT_EQ(data_of(40), text);

  // The check: CRC-16 (0xA001, start 0xFFFF) of all before it, low byte
  // first, so that the CRC over the whole package is 0.
  uint16_t crc = 0xFFFF;
  for (uint32_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  EXPECT_EQ(crc, 0);
}

TEST(EmbeddedFiles, TerminalPackageReportsARefusedPart) {
  for (uint32_t limit : {10u, 16u + 1368u + 100u, 16u + 1368u + 30000u}) {
    TLimitedBuffer buffer(limit);
    EXPECT_FALSE(BuildTerminalPackage(buffer)) << limit;
    EXPECT_LE(buffer.Count(), limit);
    EXPECT_EQ(buffer.Position(), 0u);
  }
}

TEST(EmbeddedFiles, ColorToRGB) {
  uint8_t rgb[3];
  EXPECT_EQ(ColorToRGB(0x123456, rgb), 0x56);
  EXPECT_EQ(rgb[0], 0x12);
  EXPECT_EQ(rgb[1], 0x34);
  EXPECT_EQ(rgb[2], 0x56);
  EXPECT_EQ(ColorToRGB(0xFF00FF80u, rgb), 0x80);  // the top byte is not a colour
  EXPECT_EQ(rgb[0], 0x00);
}

}  // namespace

namespace {

// A text whose dictionary entry ends before its last column still gets six
// fields (the missing ones read as French), and the directory gives the
// length actually written, not the entry's own size.
TEST(EmbeddedFiles, TerminalTextLengthIsWhatIsWritten) {
  TBuffer package;
  ASSERT_TRUE(BuildTerminalPackage(package));
  const uint8_t* dir = package.Data() + 16;
  int short_entries = 0;
  for (int i = 0; i < kTerminalResourceCount; ++i) {
    if (TerminalResourceKind(i) != TTerminalResourceKind::kText) continue;
    const uint32_t id = TerminalResourceValue(i);
    std::string joined;
    for (uint8_t lang : {kLangFrench, kLangEnglish, kLangGerman, kLangItalian, kLangSpanish, kLangCatalan}) {
      if (lang != kLangFrench) joined += '|';
      joined += GetLangTextIn(id, lang, false);
    }
    EXPECT_EQ(Le32(dir + 9 * i + 4), joined.size() + 1) << i;
    if (DictEntrySize(id) + 1 != joined.size() + 1) ++short_entries;
  }
  RecordProperty("entries_shorter_than_six_columns", short_entries);
}

}  // namespace
