#include "kernel/flash/flash_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/flash/flash_test_support.h"
#include "kernel/flash/hardware_header.h"

namespace {

using flash_test::Hex;

TEST(HardwareHeader, DefaultBytes) {
  THardwareHeader h = DefaultHardwareHeader();
  h.Serial = 0x01020304;
  const THardwareHeaderBytes b = EncodeHardwareHeader(h);
  EXPECT_EQ(Hex(b.data(), b.size()),
            "34 00 FF FF 00 00 00 00 00 00 00 10 00 00 00 00 00 02 00 00 00 00 02 00 "
            "04 03 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 42 58 FF "
            "FF FF 5A A5");
  EXPECT_EQ(DecodeHardwareHeader(b.data()), h);
  EXPECT_EQ(StationHardwareHeader().ProductKind, kProductKindStation);
}

TEST(SectorHeader, Bytes) {
  uint8_t b[10];
  EncodeSectorHeader({0x0102, 3, 0x00010203, kFlashStatusMore}, b);
  EXPECT_EQ(Hex(b, 10), "02 01 03 00 03 02 01 00 F4 FF");
  const TFlashSectorHeader h = DecodeSectorHeader(b);
  EXPECT_EQ(h.FileId, 0x0102);
  EXPECT_EQ(h.Part, 3);
  EXPECT_EQ(h.Length, 0x00010203u);
  EXPECT_EQ(h.State(), kSectorValid);
  EXPECT_FALSE(h.IsLast());
  EncodeSectorHeader({1, 0, 132, kFlashStatusLast}, b);
  EXPECT_EQ(Hex(b, 10), "01 00 00 00 84 00 00 00 FC FF");
  EXPECT_TRUE(DecodeSectorHeader(b).IsLast());
}

TEST(NameField, DotsStoredAsTildeAndPaddedWithFF) {
  uint8_t field[kFlashNameFieldSize];
  EncodeNameField(FlashStoredName("Config.ini"), field);
  EXPECT_EQ(Hex(field, 12), "0A 43 6F 6E 66 69 67 7E 69 6E 69 FF");
  for (uint32_t i = 11; i < kFlashNameFieldSize; ++i) ASSERT_EQ(field[i], 0xFF) << i;
  EXPECT_EQ(DecodeNameField(field), "Config~ini");
  // A damaged length byte never reads past the field.
  field[0] = 0xFF;
  EXPECT_EQ(DecodeNameField(field).size(), kFlashNameMax);
  EXPECT_EQ(FlashStoredName(std::string(200, 'a')).size(), kFlashNameMax);
}

TEST(FlashCanProgram, OnlyClearingBits) {
  const uint8_t old_bytes[] = {0xFF, 0x63, 0x00};
  struct Case {
    std::vector<uint8_t> bytes;
    bool can;
    bool identical;
  } cases[] = {
      {{0xFF, 0x63, 0x00}, true, true},
      {{0x12, 0x62, 0x00}, true, false},   // c -> b clears one bit
      {{0xFF, 0x64, 0x00}, false, false},  // c -> d sets one
      {{0xFF, 0x63, 0x01}, false, false},
  };
  for (const Case& c : cases) {
    bool identical = false;
    EXPECT_EQ(FlashCanProgram(c.bytes.data(), old_bytes, 3, identical), c.can);
    EXPECT_EQ(identical, c.identical);
  }
}

TEST(Geometry, SupportedOnly) {
  EXPECT_TRUE(TFlashImage::ValidGeometry(512, 131072));
  EXPECT_TRUE(TFlashImage::ValidGeometry(32, 65536));
  EXPECT_TRUE(TFlashImage::ValidGeometry(18, 65536));
  EXPECT_FALSE(TFlashImage::ValidGeometry(17, 65536));  // no file sector after the header
  EXPECT_FALSE(TFlashImage::ValidGeometry(512, 4096));
  EXPECT_FALSE(TFlashImage::ValidGeometry(4065, 65536));
}

// A new image reads erased (0xFF) in every byte, at the station's size and
// at the smallest, and so does one made again over a used one: the pages
// are had before the fill, never read before it.
TEST(FlashImage, CreatedImagesReadErasedInEveryByte) {
  auto all_erased = [](const TFlashImage& image) {
    const uint8_t* data = image.Data();
    for (uint32_t i = 0; i < image.Size(); ++i) {
      if (data[i] != 0xFF) return false;
    }
    return true;
  };
  struct TCase {
    uint16_t Sectors;
    uint32_t SectorSize;
  };
  for (const TCase c : {TCase{1024, 65536}, TCase{32, 65536}}) {
    SCOPED_TRACE(c.Sectors);
    TFlashImage image;
    ASSERT_TRUE(image.Create(c.Sectors, c.SectorSize));
    ASSERT_EQ(image.Size(), uint32_t(c.Sectors) * c.SectorSize);
    EXPECT_TRUE(all_erased(image));
    const std::vector<uint8_t> zeros(image.SectorSize(), 0);
    ASSERT_TRUE(image.Program(zeros.data(), image.SectorOffset(3), image.SectorSize()));
    ASSERT_TRUE(image.Create(c.Sectors, c.SectorSize));
    EXPECT_TRUE(all_erased(image));
  }
}

// A small image: 32 sectors of 64 KB, header sector 15, last sector 31.
class SmallImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image.Create(32, 65536));
    image.MapSectors();
  }
  // Writes a valid sector with the given data bytes.
  void PutPart(uint16_t sector, uint16_t file_id, uint16_t part, bool last, uint32_t data_length,
               std::string_view name = "f.bin") {
    std::vector<uint8_t> s(image.SectorSize(), 0xFF);
    const uint32_t length = data_length + (part == 0 ? kFlashFirstPartExtra : 0);
    EncodeSectorHeader({file_id, part, length, last ? kFlashStatusLast : kFlashStatusMore}, s.data());
    if (part == 0) EncodeNameField(FlashStoredName(name), s.data() + kFlashNameOffset);
    std::memset(s.data() + TFlashImage::DataOffset(part), 'a' + part, data_length);
    ASSERT_TRUE(image.Program(s.data(), image.SectorOffset(sector), image.SectorSize()));
  }

  TFlashImage image;
};

TEST_F(SmallImage, FileSectorsSkipApplicationHeaderAndLastSectors) {
  EXPECT_EQ(image.HeaderSector(), 15);
  EXPECT_EQ(image.FileSectorCount(), 29);
  EXPECT_EQ(image.HighestFileSector(), 30);
  for (uint32_t n : {0u, 15u, 31u}) EXPECT_FALSE(image.IsFileSector(n)) << n;
  uint32_t offset = 0;
  EXPECT_FALSE(image.SectorAddress(0, offset));
  EXPECT_TRUE(image.SectorAddress(16, offset));
  EXPECT_EQ(offset, 16u * 65536);
  EXPECT_EQ(image.FreeSectorCount(), 29);
  EXPECT_EQ(image.FreeBytes(), 29u * 65526);
}

TEST_F(SmallImage, ApplicationSizeProtectsItsSectors) {
  TFlashImage other;
  ASSERT_TRUE(other.Create(32, 65536));
  const uint8_t size[] = {0x00, 0x00, 0x03, 0x00};  // 196,608 bytes: sectors 0..3
  other.Program(size, kFlashAppSizeOffset, 4);
  other.MapSectors();
  EXPECT_FALSE(other.IsFileSector(3));
  EXPECT_TRUE(other.IsFileSector(4));
  // 0xF0000 and more counts as no application.
  TFlashImage big;
  ASSERT_TRUE(big.Create(32, 65536));
  const uint8_t huge[] = {0x00, 0x00, 0x0F, 0x00};
  big.Program(huge, kFlashAppSizeOffset, 4);
  big.MapSectors();
  EXPECT_FALSE(big.IsFileSector(0));
  EXPECT_TRUE(big.IsFileSector(1));
}

TEST_F(SmallImage, CheckFileWalksPartsInOrderLowestSectorFirst) {
  PutPart(5, 7, 0, false, 100);
  PutPart(3, 7, 1, true, 20);
  PutPart(9, 7, 1, true, 99);  // a twin of part 1 further up: the lower counts
  const TFlashPartList list = image.CheckFile(7);
  EXPECT_EQ(list.Status, kCheckOk);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entries[0].Sector, 5);
  EXPECT_EQ(list.Entries[1].Sector, 3);
  EXPECT_EQ(list.Size, 120u);
  uint16_t sector = 0;
  EXPECT_TRUE(image.FindPart(7, 1, sector));
  EXPECT_EQ(sector, 3);
  EXPECT_EQ(image.StoredName(5), "f~bin");
}

TEST_F(SmallImage, CheckFileReportsMissingPartsAndIdZero) {
  PutPart(5, 7, 0, false, 100);
  EXPECT_EQ(image.CheckFile(7).Status, kCheckPartMissing);
  EXPECT_EQ(image.CheckFile(8).Status, kCheckNotFound);
  EXPECT_EQ(image.CheckFile(0).Status, kCheckNoId);
  // Trash and sectors outside the file set do not count.
  PutPart(6, 9, 0, true, 5);
  ASSERT_TRUE(image.WriteStatus(6, kFlashStatusTrash));
  EXPECT_EQ(image.CheckFile(9).Status, kCheckNotFound);
  PutPart(15, 10, 0, true, 5);
  EXPECT_EQ(image.CheckFile(10).Status, kCheckNotFound);
}

TEST_F(SmallImage, DamagedLengthsStayInsideTheirSector) {
  PutPart(5, 7, 0, true, 10);
  uint8_t length[] = {0xFF, 0xFF, 0xFF, 0x7F};
  image.Program(length, image.SectorOffset(5) + 4, 4);
  const TFlashPartList list = image.CheckFile(7);
  EXPECT_EQ(list.Size, image.Payload() - kFlashFirstPartExtra);
  // A first part shorter than its name and date carries no data.
  uint8_t small[] = {0x10, 0, 0, 0};
  image.Program(small, image.SectorOffset(5) + 4, 4);
  EXPECT_EQ(image.CheckFile(7).Size, 0u);
}

// Headers of sectors the image knows to be blank are answered without
// reading them; every change must end that knowledge where it lands, and a
// load must not leave old bytes where the file holds 0xFF.
TEST_F(SmallImage, BlankSectorsFollowProgramsErasesAndLoads) {
  const uint32_t size = image.SectorSize();
  PutPart(20, 7, 0, true, 10);
  EXPECT_EQ(image.SectorHeader(20).FileId, 7);
  ASSERT_TRUE(image.EraseSector(image.SectorOffset(20)));
  EXPECT_EQ(image.SectorHeader(20).FileId, 0xFFFF);
  EXPECT_TRUE(image.SectorIsBlank(20));
  PutPart(22, 8, 0, true, 10);
  // An erase across two sectors: the second one's header is erased too.
  ASSERT_TRUE(image.EraseSector(image.SectorOffset(21) + 4096));
  EXPECT_EQ(image.SectorHeader(22).FileId, 0xFFFF);
  PutPart(22, 9, 0, true, 10);
  EXPECT_EQ(image.SectorHeader(22).FileId, 9);

  // Three sectors from a file: all 0xFF over a programmed sector, one page
  // of bytes inside a blank one, a header in the third.
  std::vector<uint8_t> bytes(3 * size, 0xFF);
  bytes[size + 5000] = 0x12;
  bytes[size + 8191] = 0x34;
  EncodeSectorHeader({5, 0, 200, kFlashStatusLast}, bytes.data() + 2 * size);
  const std::vector<uint8_t> zeros(size, 0);
  ASSERT_TRUE(image.Program(zeros.data(), image.SectorOffset(16), size));
  ASSERT_TRUE(image.LoadBytes(image.SectorOffset(16), bytes.data(), 3 * size));
  EXPECT_EQ(0, std::memcmp(image.Data() + image.SectorOffset(16), bytes.data(), 3 * size));
  EXPECT_TRUE(image.SectorIsBlank(16));
  EXPECT_FALSE(image.SectorIsBlank(17));
  EXPECT_EQ(image.SectorHeader(18).FileId, 5);
  EXPECT_EQ(image.SectorHeader(19).FileId, 0xFFFF);
  EXPECT_FALSE(image.LoadBytes(image.Size() - 10, bytes.data(), 11));
}

TEST_F(SmallImage, ChangesSetTheFlagAndReachTheObserverFirst) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  image.SetModifyObserver([&](uint32_t o, uint32_t n) {
    seen.push_back({o, n});
    EXPECT_EQ(image.Data()[o], 0xFF);  // still the old bytes
  });
  image.SetChanged(false);
  const uint8_t b = 0x12;
  EXPECT_TRUE(image.Program(&b, 100, 1));
  EXPECT_TRUE(image.Changed());
  EXPECT_FALSE(image.Program(&b, image.Size(), 1));
  EXPECT_FALSE(image.EraseSector(image.Size() - 1));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(image.ProgrammedBytes(), 1u);
  EXPECT_FALSE(image.SectorIsBlank(0));
  EXPECT_TRUE(image.EraseSector(0));
  EXPECT_TRUE(image.SectorIsBlank(0));
  EXPECT_FALSE(image.WriteStatus(0, 0));  // no file sector
}

}  // namespace
