#include "station/kernel_start.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/flash/board_host.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/host_files.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "tree/system/system_node.h"

namespace {

void PutWord(std::string& bytes, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(word >> (8 * i));
}

uint32_t WordSum(const std::string& bytes) {
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    if (at == kAppImageSumOffset) continue;
    sum += uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  }
  return sum;
}

// An image of n bytes with its size word and, when sound, its sum.
std::unique_ptr<TBuffer> Image(size_t n, uint32_t size_word, bool sound) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char(i * 13 + 5);
  PutWord(bytes, kAppImageSizeOffset, size_word);
  PutWord(bytes, kAppImageSumOffset, WordSum(bytes) + (sound ? 0 : 1));
  auto buffer = std::make_unique<TBuffer>();
  buffer->AppendStr(bytes);
  return buffer;
}

TEST(AppImage, CheckTakesSizeAndWordSum) {
  struct TCase {
    size_t length;
    uint32_t size_word;
    bool sound;
    bool accepted;
  };
  const TCase cases[] = {
      {345, 345, true, true},
      {344, 344, true, false},    // too short
      {1000, 1001, true, false},  // shorter than its own size word
      {1000, 1000, false, false}, // sum does not match
      {1000, 400, true, true},    // longer than the size word is fine
      {1003, 1003, true, true},   // bytes past the last whole word do not count
  };
  for (const TCase& c : cases) {
    auto image = Image(c.length, c.size_word, c.sound);
    EXPECT_EQ(CheckAppImage(image.get()), c.accepted) << c.length << " " << c.size_word;
  }
  auto short_image = Image(344, 344, true);
  EXPECT_EQ(AppImageSum(short_image.get()), 0u);
  EXPECT_FALSE(CheckAppImage(nullptr));
  EXPECT_EQ(AppImageVersionText(short_image.get()), "Version non Z4 !");
}

TEST(KernelStart, TextsAndTheHardwareObject) {
  EXPECT_EQ(GetProductVersionText(), "brixy-Data-PC v10.2.3 14/09/2023");
  EXPECT_EQ(GetVersionText(), "v10.2.3");

  char tmpl[] = "/tmp/kernel_start_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/";
  StationHardwareHeader().SectorCount = 7;
  StationHardwareHeader().Serial = 1234;
  SetKernelRunning();
  {
    THardPtr<THard_RB417> hard = KernelStart<THard_RB417>(dir);
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(Hard(), hard.get());
    EXPECT_EQ(KernelRunFlag(), 0);
    // The header is the default one with the station's product kind.
    EXPECT_EQ(StationHardwareHeader().SectorCount, 512u);
    EXPECT_EQ(StationHardwareHeader().SectorSize, 131072u);
    EXPECT_EQ(StationHardwareHeader().ProductKind, 19u);
    EXPECT_EQ(CurrentStationHardware().Serial, 0u);
    StationHardwareHeader().Serial = 99;
    EXPECT_EQ(CurrentStationHardware().Serial, 99u);
    // The parameter directories and the window INI file's place.
    EXPECT_EQ(hard->GetParamDir(), dir + "param/");
    EXPECT_TRUE(HostDirExists(dir + "param/profil"));
  }
  EXPECT_EQ(Hard(), nullptr);
  HostDeleteDirTree(dir.substr(0, dir.size() - 1));
}

}  // namespace
