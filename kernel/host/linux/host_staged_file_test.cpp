#include "kernel/host/host_staged_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"

namespace {

class StagedFile : public host_test::TempDirTest {
 protected:
  StagedFile() : TempDirTest("staged_file_") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    path = dir + "/image.bin";
  }
  std::string Bytes(const std::string& p) {
    std::string s;
    HostReadFileText(p, s, 1 << 24);
    return s;
  }
  static const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

  std::string path;
};

// The whole road, with the flushes run by the kernel and polled: the target
// changes only at Replace, and the replaced file becomes the next save's
// temporary file, sized to that save.
TEST_F(StagedFile, ReplacesTheTargetOnlyWhenWhole) {
  const std::string old_bytes(3000, 'o');
  ASSERT_TRUE(HostWriteFileAtomic(path, old_bytes.data(), old_bytes.size()));
  THostStagedFile file(path);
  ASSERT_TRUE(file.Begin(11, nullptr));
  ASSERT_TRUE(file.WriteAt(U("world"), 5, 6, nullptr));  // out of order
  ASSERT_TRUE(file.WriteAt(U("hello "), 6, 0, nullptr));
  file.StartWriteBack(0, 11);
  EXPECT_EQ(Bytes(path), old_bytes);
  THostStagedFile::TFlush flush = file.StartDataFlush(false, nullptr);
  ASSERT_NE(flush, THostStagedFile::TFlush::kFailed);
  while (flush == THostStagedFile::TFlush::kRunning) flush = file.PollFlush(false, nullptr);
  ASSERT_EQ(flush, THostStagedFile::TFlush::kDone);
  EXPECT_EQ(Bytes(path), old_bytes);
  ASSERT_TRUE(file.Replace(nullptr));
  EXPECT_EQ(Bytes(path), "hello world");
  EXPECT_FALSE(HostFileExists(path + ".tmp"));
  if (file.StartDirFlush(false) == THostStagedFile::TFlush::kRunning) {
    while (file.PollFlush(false, nullptr) == THostStagedFile::TFlush::kRunning) {
    }
  }
  file.EndDirFlush();
  EXPECT_EQ(Bytes(path + ".old"), old_bytes);
  // The next save writes into the old file, cut to its size.
  ASSERT_TRUE(file.Begin(4, nullptr));
  EXPECT_FALSE(HostFileExists(path + ".old"));
  EXPECT_EQ(Bytes(path + ".tmp"), "oooo");
  ASSERT_TRUE(file.WriteAt(U("four"), 4, 0, nullptr));
  ASSERT_EQ(file.StartDataFlush(true, nullptr), THostStagedFile::TFlush::kDone);
  ASSERT_TRUE(file.Replace(nullptr));
  EXPECT_EQ(Bytes(path), "four");
  EXPECT_EQ(Bytes(path + ".old"), "hello world");
}

TEST_F(StagedFile, AbortBeforeReplaceLeavesTheTargetAndNoTemporaryFile) {
  ASSERT_TRUE(HostWriteFileAtomic(path, "old", 3));
  THostStagedFile file(path);
  ASSERT_TRUE(file.Begin(3, nullptr));
  ASSERT_TRUE(file.WriteAt(U("new"), 3, 0, nullptr));
  ASSERT_EQ(file.StartDataFlush(true, nullptr), THostStagedFile::TFlush::kDone);
  file.Abort();
  EXPECT_EQ(Bytes(path), "old");
  EXPECT_FALSE(HostFileExists(path + ".tmp"));
  // Kept for the next save, which writes it whole before it counts.
  EXPECT_TRUE(HostFileExists(path + ".old"));
  // Writing with no file open fails with the call's name.
  THostError error;
  EXPECT_FALSE(file.WriteAt(U("x"), 1, 0, &error));
  EXPECT_EQ(error.Text(), "write: bad file descriptor");
  THostStagedFile nowhere(dir + "/missing/image.bin");
  EXPECT_FALSE(nowhere.Begin(1, &error));
  EXPECT_EQ(error.Text(), "open: no such file or directory");
}

}  // namespace
