#include "kernel/flash/flash_image_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"
#include "kernel/lib/buffer.h"

namespace {

constexpr uint32_t kSector = 65536;
constexpr uint32_t kSectors = 8;

class ImageFile : public host_test::TempDirTest {
 protected:
  ImageFile() : TempDirTest("flash_file_") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    path = dir + "/image.Flash";
    image.assign(kSectors * kSector, 0);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i / kSector + 1);
  }
  std::string FileBytes() {
    std::string s;
    HostReadFileText(path, s, 1 << 30);
    return s;
  }
  // A change of the image as the store makes it: old bytes out first.
  void Change(TFlashImageFile& file, uint32_t offset, uint8_t value, uint32_t n) {
    file.BeforeModify(offset, n);
    std::memset(image.data() + offset, value, n);
  }

  std::string path;
  std::vector<uint8_t> image;
};

TEST_F(ImageFile, SavesInSlicesAndKeepsTheSnapshot) {
  TFlashImageFile file(path);
  file.SetSliceBytes(2 * kSector);
  const std::string snapshot(image.begin(), image.end());
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  int steps = 0;
  bool changed = false;
  while (file.Saving()) {
    ASSERT_TRUE(file.Step(nullptr));
    EXPECT_LE(file.LastStepBytes(), 2 * kSector);
    // The target appears only whole.
    if (HostFileExists(path)) {
      EXPECT_EQ(FileBytes(), snapshot);
    }
    if (!changed) {
      // Sectors not yet saved change under the save; written ones too.
      Change(file, 0, 0xAA, 10);
      Change(file, 6 * kSector - 5, 0xBB, 10);
      changed = true;
    }
    ++steps;
  }
  EXPECT_GE(steps, int(kSectors / 2));
  EXPECT_EQ(file.SavesDone(), 1u);
  EXPECT_EQ(FileBytes(), snapshot);
  EXPECT_FALSE(HostFileExists(path + ".tmp"));
}

// Steps smaller than a sector: a change lands in the sector the save is in
// the middle of, before and after the cursor, and in sectors not reached.
TEST_F(ImageFile, StepsSmallerThanASectorKeepTheSnapshot) {
  TFlashImageFile file(path);
  file.SetStepBudgetUs(0);
  file.SetSliceBytes(kSector / 4);
  const std::string snapshot(image.begin(), image.end());
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  int steps = 0;
  int writing_steps = 0;
  while (file.Saving()) {
    ASSERT_TRUE(file.Step(nullptr));
    EXPECT_LE(file.LastStepBytes(), kSector / 4);
    if (file.LastStepBytes() > 0) ++writing_steps;
    ++steps;
    if (steps == 6) {
      // The cursor is half-way through sector 1.
      Change(file, kSector + 10, 0xAA, 100);              // already written part
      Change(file, kSector + kSector * 3 / 4, 0xBB, 100);  // part still to write
      Change(file, 3 * kSector - 50, 0xCC, 100);          // across sectors 2 and 3
    }
    if (steps == 7) Change(file, kSector + 20, 0xDD, 10);  // the sector again
  }
  // Quarter sectors: four for sector 0, two of sector 1 before the changes
  // wrote sectors 1 to 3 whole, four for each of sectors 4 to 7. (Steps
  // that only wait for the flush count apart: how many depends on the disk.)
  EXPECT_EQ(writing_steps, 4 + 2 + 4 * int(kSectors - 4));
  EXPECT_GE(steps, writing_steps);
  EXPECT_EQ(FileBytes(), snapshot);
}

// The time budget ends a Step between two chunks, whatever its byte limit;
// the clock is the test's, so nothing here depends on the machine's speed.
TEST_F(ImageFile, AStepStopsWhenItsTimeBudgetIsSpent) {
  TFlashImageFile file(path);
  int64_t now = 0;
  file.SetClock([&] { return now += 1000; });  // each reading: 1 ms later
  file.SetStepBudgetUs(1500);
  file.SetSliceBytes(1u << 30);
  const std::string snapshot(image.begin(), image.end());
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  ASSERT_TRUE(file.Step(nullptr));
  // Started, one chunk at +1 ms (within budget), a second at +2 ms: stop.
  EXPECT_EQ(file.LastStepBytes(), 2 * TFlashImageFile::kChunkBytes);
  // A budget of 0 means no time bound: the rest goes in one Step.
  file.SetStepBudgetUs(0);
  ASSERT_TRUE(file.Step(nullptr));
  EXPECT_EQ(file.LastStepBytes(), image.size() - 2 * TFlashImageFile::kChunkBytes);
  ASSERT_TRUE(file.Finish(nullptr));
  EXPECT_EQ(FileBytes(), snapshot);
}

TEST_F(ImageFile, AbortAndFailuresLeaveTheOldFileWhole) {
  ASSERT_TRUE(HostWriteFileAtomic(path, "old", 3));
  TFlashImageFile file(path);
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  ASSERT_TRUE(file.Step(nullptr));
  file.Abort();
  EXPECT_FALSE(file.Saving());
  EXPECT_EQ(FileBytes(), "old");
  EXPECT_FALSE(HostFileExists(path + ".tmp"));

  TFlashImageFile nowhere(dir + "/missing/image.Flash");
  THostError error;
  EXPECT_FALSE(nowhere.Begin(image.data(), uint32_t(image.size()), kSector, &error));
  EXPECT_EQ(error.Text().substr(0, 5), "open:");
}

TEST_F(ImageFile, FinishWritesTheRestAtOnce) {
  TFlashImageFile file(path);
  file.SetSliceBytes(kSector);
  const std::string snapshot(image.begin(), image.end());
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  ASSERT_TRUE(file.Step(nullptr));
  Change(file, 7 * kSector, 0xCC, kSector);
  ASSERT_TRUE(file.Finish(nullptr));
  EXPECT_FALSE(file.Saving());
  EXPECT_EQ(FileBytes(), snapshot);
}

// The replaced image stays beside the target and the next save writes into
// it: no save makes a new file or frees an old one.
TEST_F(ImageFile, TheReplacedFileServesTheNextSave) {
  const std::string old_image(3 * kSector, 'o');
  ASSERT_TRUE(HostWriteFileAtomic(path, old_image.data(), old_image.size()));
  TFlashImageFile file(path);
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  ASSERT_TRUE(file.Finish(nullptr));
  EXPECT_EQ(FileBytes(), std::string(image.begin(), image.end()));
  THostFileStat old;
  ASSERT_TRUE(HostStat(path + ".old", old));
  EXPECT_EQ(old.Size, int64_t(old_image.size()));
  struct stat replaced {};
  ASSERT_EQ(stat((path + ".old").c_str(), &replaced), 0);
  // The next save: the old file, sized to the image, is its temporary file.
  image[5] = 0x55;
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  struct stat temp {};
  ASSERT_EQ(stat((path + ".tmp").c_str(), &temp), 0);
  EXPECT_EQ(temp.st_ino, replaced.st_ino);
  EXPECT_EQ(temp.st_size, off_t(image.size()));
  while (file.Saving()) ASSERT_TRUE(file.Step(nullptr));
  EXPECT_EQ(FileBytes(), std::string(image.begin(), image.end()));
  EXPECT_EQ(file.SavesDone(), 2u);
  struct stat target {};
  ASSERT_EQ(stat(path.c_str(), &target), 0);
  EXPECT_EQ(target.st_ino, replaced.st_ino);
  EXPECT_FALSE(HostFileExists(path + ".tmp"));
}

TEST_F(ImageFile, LeftoversOfAnInterruptedSaveAreTakenOver) {
  // A replaced file and a temporary file both left: the temporary one is
  // used, the other goes.
  ASSERT_TRUE(HostWriteFileAtomic(path + ".old", "old", 3));
  ASSERT_TRUE(HostWriteFileAtomic(path + ".tmp", "temporary, longer than the image? no", 36));
  TFlashImageFile file(path);
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  EXPECT_FALSE(HostFileExists(path + ".old"));
  ASSERT_TRUE(file.Finish(nullptr));
  EXPECT_EQ(FileBytes(), std::string(image.begin(), image.end()));
  // A save cut short between its two renames leaves a second name of the
  // image itself: it only loses that name, the image stays.
  EXPECT_FALSE(HostFileExists(path + ".old"));  // the first save replaced no file
  ASSERT_EQ(link(path.c_str(), (path + ".old").c_str()), 0);
  ASSERT_TRUE(file.Begin(image.data(), uint32_t(image.size()), kSector, nullptr));
  EXPECT_FALSE(HostFileExists(path + ".old"));
  EXPECT_EQ(FileBytes(), std::string(image.begin(), image.end()));
  file.Abort();
  EXPECT_EQ(FileBytes(), std::string(image.begin(), image.end()));
  EXPECT_FALSE(HostFileExists(path + ".tmp"));
}

TEST_F(ImageFile, LoadTellsMissingFromUnreadable) {
  TFlashImageFile file(path);
  std::vector<uint8_t> block(16, 0xFF);
  uint32_t got = 0;
  EXPECT_EQ(file.Load(block.data(), 16, got, nullptr), TFlashImageFile::TLoad::kMissing);
  ASSERT_TRUE(HostWriteFileAtomic(path, "abc", 3));
  EXPECT_EQ(file.Load(block.data(), 16, got, nullptr), TFlashImageFile::TLoad::kRead);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(block[3], 0xFF);
  TFlashImageFile folder(dir);
  EXPECT_EQ(folder.Load(block.data(), 16, got, nullptr), TFlashImageFile::TLoad::kFailed);
}

}  // namespace
