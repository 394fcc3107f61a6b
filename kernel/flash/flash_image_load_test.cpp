// Loading the image file: a damaged or missing file never turns silently
// into a blank store. Each case damages the image file (and the previous
// image a save keeps beside it) the way a disk or a crash does, then opens
// the store again.
#include <gtest/gtest.h>

#include <string>

#include "kernel/flash/flash_image_check.h"
#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_image_load.h"
#include "kernel/flash/flash_test_support.h"
#include "kernel/lib/load_faults.h"

namespace {

using flash_test::LoadFaultFixture;

enum class TDamage {
  kNone, kMissing, kEmpty, kCut, kRandom, kOddSector, kErasedWhole, kZeroedBlocks, kZeroedHeaders
};
enum class TPrevious { kNone, kGood, kRandom };

struct TLoadCase {
  const char* name;
  TDamage damage;
  TPrevious previous;
  // What the store reads of the file written before.
  const char* reads;
  bool fault;            // a fault is noted
  bool main_aside;       // the image file is kept as "<file>.bad"
  bool previous_aside;   // the previous image is kept as "<file>.old.bad"
  TImageLoad::TSource source;
};

class FlashImageLoad : public LoadFaultFixture, public ::testing::WithParamInterface<TLoadCase> {
 protected:
  std::string PreviousPath() const { return ImagePath() + ".old"; }
  static std::string ReadAll(const std::string& path) {
    std::string text;
    HostReadFileText(path, text, 1 << 24);
    return text;
  }
  static void WriteAll(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(HostWriteFileAtomic(path, bytes.data(), bytes.size()));
  }
  // An image file holding keep.txt, saved by a stop.
  std::string GoodImage() {
    EXPECT_NE(Open(), nullptr);
    EXPECT_TRUE(Write("keep.txt", "good"));
    RunUntilIdle();
    root.reset();
    store = nullptr;
    // The saves leave an earlier image beside it: each case says its own.
    HostDeleteFile(PreviousPath());
    return ReadAll(ImagePath());
  }
};

TEST_P(FlashImageLoad, TheLastGoodImageIsLoadedAndTheDamagedOneKeptAside) {
  const TLoadCase& c = GetParam();
  const std::string good = GoodImage();
  ASSERT_EQ(good.size(), 32u * 65536u);
  std::string image = good;
  switch (c.damage) {
    case TDamage::kNone:
      break;
    case TDamage::kMissing:
      ASSERT_TRUE(HostDeleteFile(ImagePath()));
      break;
    case TDamage::kEmpty:
      image.clear();
      break;
    case TDamage::kCut:
      image.resize(image.size() / 2);
      break;
    case TDamage::kRandom:
      image = Bytes(good.size(), 7);
      break;
    case TDamage::kOddSector:
      // keep.txt's first sector (sector 1): its status word gets a bit
      // no save writes.
      image[65536 + 8] = char(uint8_t(image[65536 + 8]) ^ 0x01);
      break;
    case TDamage::kErasedWhole:
      image.assign(good.size(), char(0xFF));
      break;
    case TDamage::kZeroedBlocks:
      // Every 4 KB block that holds anything, zeros: a wiped disk's look.
      for (size_t at = 0; at < image.size(); at += 4096) {
        const std::string block = image.substr(at, 4096);
        if (block.find_first_not_of(char(0xFF)) != std::string::npos) {
          image.replace(at, 4096, std::string(4096, '\0'));
        }
      }
      break;
    case TDamage::kZeroedHeaders:
      // Zeros where the sector headers (the files' table) were; the
      // hardware header stays.
      for (size_t at = 65536; at + 65536 < image.size(); at += 65536) {
        if (at == 0xF0000) continue;
        if (image.substr(at, 10) != std::string(10, char(0xFF))) {
          image.replace(at, 10, std::string(10, '\0'));
        }
      }
      break;
  }
  if (c.damage != TDamage::kNone && c.damage != TDamage::kMissing) WriteAll(ImagePath(), image);
  if (c.previous == TPrevious::kGood) WriteAll(PreviousPath(), good);
  if (c.previous == TPrevious::kRandom) WriteAll(PreviousPath(), Bytes(good.size(), 9));

  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Read("keep.txt"), c.reads);
  EXPECT_EQ(LoadFaults().size(), c.fault ? 1u : 0u);
  EXPECT_EQ(store->ImageDamaged(), c.fault);
  const std::string said = LoadFaults().empty() ? std::string() : LoadFaults().front().Text;
  if (c.fault) {
    EXPECT_NE(said.find(ImagePath()), std::string::npos) << said;
  }
  EXPECT_EQ(HostFileExists(ImagePath() + ".bad"), c.main_aside) << said;
  EXPECT_EQ(HostFileExists(PreviousPath() + ".bad"), c.previous_aside) << said;
  if (c.main_aside) {
    EXPECT_EQ(ReadAll(ImagePath() + ".bad"), image) << "the damaged file is kept as it was";
    EXPECT_NE(said.find("kept as " + ImagePath() + ".bad"), std::string::npos) << said;
  }
  if (c.source == TImageLoad::TSource::kPrevious) {
    // Back under the image file's name, whole, before any save.
    EXPECT_EQ(ReadAll(ImagePath()), good);
    EXPECT_FALSE(HostFileExists(PreviousPath()));
    EXPECT_NE(said.find("the previous image"), std::string::npos) << said;
  }
  if (c.source == TImageLoad::TSource::kErased) {
    EXPECT_NE(said.find("erased flash store"), std::string::npos) << said;
  }
  // Whatever it started from, the store saves again and the next start
  // finds a sound image.
  ASSERT_TRUE(Write("after.txt", "x"));
  RunUntilIdle();
  ClearLoadFaults();
  ASSERT_NE(Reopen(), nullptr);
  EXPECT_EQ(Read("keep.txt"), c.reads);
  EXPECT_EQ(Read("after.txt"), "x");
  EXPECT_TRUE(LoadFaults().empty()) << LoadFaults().front().Text;
}

using S = TImageLoad::TSource;

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashImageLoad,
    ::testing::Values(
        TLoadCase{"Sound", TDamage::kNone, TPrevious::kNone, "good", false, false, false, S::kFile},
        TLoadCase{"SoundBesideARandomPrevious", TDamage::kNone, TPrevious::kRandom, "good", false,
                  false, false, S::kFile},
        TLoadCase{"OneOddSectorIsTheFilesBusiness", TDamage::kOddSector, TPrevious::kGood,
                  "<none>", false, false, false, S::kFile},
        TLoadCase{"ErasedWholeByTheConsole", TDamage::kErasedWhole, TPrevious::kGood, "<none>",
                  false, false, false, S::kFile},
        TLoadCase{"MissingWithAGoodPrevious", TDamage::kMissing, TPrevious::kGood, "good", true,
                  false, false, S::kPrevious},
        TLoadCase{"EmptyWithAGoodPrevious", TDamage::kEmpty, TPrevious::kGood, "good", true, true,
                  false, S::kPrevious},
        TLoadCase{"RandomWithAGoodPrevious", TDamage::kRandom, TPrevious::kGood, "good", true,
                  true, false, S::kPrevious},
        TLoadCase{"CutWithAGoodPrevious", TDamage::kCut, TPrevious::kGood, "good", true, true,
                  false, S::kPrevious},
        TLoadCase{"CutAlone", TDamage::kCut, TPrevious::kNone, "good", true, true, false,
                  S::kSalvaged},
        TLoadCase{"RandomAlone", TDamage::kRandom, TPrevious::kNone, "<none>", true, true, false,
                  S::kErased},
        TLoadCase{"EmptyAlone", TDamage::kEmpty, TPrevious::kNone, "<none>", true, true, false,
                  S::kErased},
        TLoadCase{"RandomBesideARandomPrevious", TDamage::kRandom, TPrevious::kRandom, "<none>",
                  true, true, true, S::kErased},
        TLoadCase{"MissingBesideARandomPrevious", TDamage::kMissing, TPrevious::kRandom, "<none>",
                  true, false, true, S::kErased},
        TLoadCase{"ZeroedWithAGoodPrevious", TDamage::kZeroedBlocks, TPrevious::kGood, "good",
                  true, true, false, S::kPrevious},
        TLoadCase{"ZeroedAlone", TDamage::kZeroedBlocks, TPrevious::kNone, "<none>", true, true,
                  false, S::kSalvaged},
        TLoadCase{"FileTableZeroedAlone", TDamage::kZeroedHeaders, TPrevious::kNone, "<none>",
                  true, true, false, S::kSalvaged},
        TLoadCase{"FileTableZeroedBesideARandomPrevious", TDamage::kZeroedHeaders,
                  TPrevious::kRandom, "<none>", true, true, true, S::kSalvaged}),
    [](const ::testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.name); });

class FlashImageLoadOnce : public LoadFaultFixture {};

TEST_F(FlashImageLoadOnce, AnEmptyDirectoryIsAFirstStartAndNoFault) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(LoadFaults().empty());
  EXPECT_FALSE(store->ImageDamaged());
}

TEST_F(FlashImageLoadOnce, AKeptFileIsNeverOverwrittenByTheNextOne) {
  ASSERT_TRUE(HostWriteFileAtomic(ImagePath(), "one", 3));
  ASSERT_NE(Open(), nullptr);
  root.reset();
  ASSERT_TRUE(HostWriteFileAtomic(ImagePath(), "two", 3));
  ASSERT_NE(Open(), nullptr);
  std::string first;
  std::string second;
  HostReadFileText(ImagePath() + ".bad", first, 16);
  HostReadFileText(ImagePath() + ".bad2", second, 16);
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two");
  EXPECT_EQ(LoadFaults().size(), 2u);
}

TEST_F(FlashImageLoadOnce, TheCheckSeesWhatEverySaveLeaves) {
  // A store as it runs: files written, renamed, deleted (trash waiting for
  // its erase), the hardware header in place.
  ASSERT_NE(Open(), nullptr);
  RunUntilIdle();
  ASSERT_TRUE(Write("a.txt", Bytes(200000)));
  ASSERT_TRUE(Write("b.txt", "b"));
  RunUntilIdle();
  ASSERT_TRUE(store->RenameFile("b.txt", "c.txt"));
  ASSERT_TRUE(store->DeleteFile("a.txt"));
  while (store->AgentCount() > 0) store->DrainAgents();
  const TImageCheck check = CheckLoadedImage(store->Image(), store->Image().Size());
  EXPECT_EQ(check.Verdict, TImageVerdict::kSound) << check.Reason;
  EXPECT_EQ(check.OddSectors, 0u);
  EXPECT_TRUE(check.HeaderFound);
}

}  // namespace
