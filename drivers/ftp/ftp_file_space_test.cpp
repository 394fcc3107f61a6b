/*
 * Checks that paths and uploads stay within the shared folder, working on a real directory tree
 * made afresh for the tests. The table test covers path arithmetic alone, with no disk involved.
 * The fixture tests build a "root" next to an "outside" folder, link one into the other, and then
 * look at the disk through the host functions as well as at the return values, so a call that
 * refuses but still leaves something behind fails the test.
 */
#include "drivers/ftp/ftp_file_space.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"
#include "kernel/lib/buffer.h"

namespace {

// Each path is applied to its cwd: from "/a", "../.." uses its first ".." to reach "/" and is
// refused at the second. An empty path gives the cwd itself.
TEST(FtpFileSpaceNormalize, NeverAboveTheRoot) {
  struct Case {
    const char* cwd;
    const char* path;
    const char* virt;  // nullptr: refused
  } cases[] = {
      {"/", "a/b", "/a/b"},       {"/a", "b", "/a/b"},       {"/a", "/c", "/c"},
      {"/a/b", "..", "/a"},       {"/a", "../..", nullptr},  {"/", "..", nullptr},
      {"/a", "\\x\\y", "/x/y"},   {"/a", "./b/./c/", "/a/b/c"}, {"/", "", "/"},
  };
  for (const Case& c : cases) {
    std::string virt;
    const bool ok = TFtpFileSpace::Normalize(c.cwd, c.path, virt);
    EXPECT_EQ(ok, c.virt != nullptr) << c.cwd << " " << c.path;
    // When a path that should be refused is accepted, c.virt is null; the guard leaves that to the
    // failed check above rather than comparing a string with a null pointer.
    if (ok && c.virt != nullptr) {
      EXPECT_EQ(virt, c.virt);
    }
  }
}

class FtpFileSpaceTest : public host_test::TempDirTest {
 protected:
  FtpFileSpaceTest() : TempDirTest("ftpspace") {}
};

TEST_F(FtpFileSpaceTest, LinksLeadingOutAreRefused) {
  ASSERT_TRUE(HostForceDirs(dir + "/outside"));
  ASSERT_TRUE(HostForceDirs(dir + "/root"));
  struct TDir {
    std::string p;
    const std::string& Path() const { return p; }
  } outside{dir + "/outside"}, root{dir + "/root"};
  ASSERT_TRUE(HostWriteFileAtomic(outside.Path() + "/secret", "s", 1));
  ASSERT_TRUE(HostWriteFileAtomic(root.Path() + "/inside", "i", 1));
  // One link names a folder and the other a file, so both a path passing through a link and a path
  // ending in one are tried.
  ASSERT_EQ(symlink(outside.Path().c_str(), (root.Path() + "/out").c_str()), 0);
  ASSERT_EQ(symlink((outside.Path() + "/secret").c_str(), (root.Path() + "/secret").c_str()), 0);
  const TFtpFileSpace space(root.Path());
  ASSERT_TRUE(space.Valid());
  TBuffer b;
  EXPECT_TRUE(space.Read("/inside", b));
  EXPECT_FALSE(space.Read("/secret", b));
  EXPECT_FALSE(space.Read("/out/secret", b));
  EXPECT_FALSE(space.IsDir("/out"));
  TBuffer data;
  data.AppendStr("x");
  EXPECT_FALSE(space.Write("/out/new", data));
  EXPECT_FALSE(HostFileExists(outside.Path() + "/new"));
  EXPECT_TRUE(space.Write("/new", data));
  // "/d" does not exist yet, so this also covers making the missing parent.
  EXPECT_TRUE(space.MakeDir("/d/e"));
  EXPECT_TRUE(space.IsDir("/d/e"));
  EXPECT_FALSE(space.MakeDir("/out/f"));
  std::vector<TFtpFileSpace::TEntry> entries;
  ASSERT_TRUE(space.List("/", entries));
  for (const auto& e : entries) {
    EXPECT_NE(e.Name, "out");
    EXPECT_NE(e.Name, "secret");
  }
  EXPECT_FALSE(space.Rename("/inside", "/out/moved"));
  EXPECT_FALSE(space.Delete("/secret"));
  EXPECT_TRUE(HostFileExists(outside.Path() + "/secret"));
}

// An upload goes to the disk piece by piece and appears only whole; one over
// its cap or given up leaves the old file as it was and no piece behind.
TEST_F(FtpFileSpaceTest, UploadKeepsOnlyAWholeFileWithinItsCap) {
  const std::string root = dir + "/root";
  ASSERT_TRUE(HostForceDirs(root + "/sub"));
  const TFtpFileSpace space(root);
  ASSERT_TRUE(space.Valid());
  // kDrop calls neither Finish nor Abort: the upload is simply destroyed while still open.
  enum class TEnd { kFinish, kAbort, kDrop };
  struct Case {
    const char* name;
    uint64_t cap;
    std::vector<std::string> pieces;
    TEnd end;
    TFtpUpload::TState state;  // after the end
    const char* stored;        // the file afterwards
  } cases[] = {
      {"whole", 100, {"abc", "", "defg"}, TEnd::kFinish, TFtpUpload::kStored, "abcdefg"},
      {"exactly the cap", 7, {"abc", "defg"}, TEnd::kFinish, TFtpUpload::kStored, "abcdefg"},
      {"over the cap", 6, {"abc", "defg", "h"}, TEnd::kFinish, TFtpUpload::kTooBig, "old"},
      {"aborted", 100, {"abc"}, TEnd::kAbort, TFtpUpload::kFailed, "old"},
      {"dropped", 100, {"abc"}, TEnd::kDrop, TFtpUpload::kOpen, "old"},
  };
  for (const Case& c : cases) {
    // The old content is put back for each case, since a stored upload has replaced it.
    ASSERT_TRUE(HostWriteFileAtomic(root + "/sub/f.bin", "old", 3));
    TFtpUpload::TState state = TFtpUpload::kIdle;
    {
      // The inner block destroys the upload before the folder is looked at, which is what the
      // dropped case depends on; its state has to be copied out first. With a cap of 6, "abc"
      // fits, "defg" makes 7 and ends the upload, and "h" then changes nothing.
      TFtpUpload up;
      ASSERT_TRUE(up.Begin(space, "/sub/f.bin", c.cap)) << c.name;
      for (const std::string& piece : c.pieces) up.Take(piece.data(), piece.size());
      if (c.end == TEnd::kFinish) up.Finish();
      if (c.end == TEnd::kAbort) up.Abort();
      state = up.State();
    }
    EXPECT_EQ(state, c.state) << c.name;
    std::string text;
    HostReadFileText(root + "/sub/f.bin", text, 100);
    EXPECT_EQ(text, c.stored) << c.name;
    std::vector<THostDirEntry> entries;
    ASSERT_TRUE(HostListDir(root + "/sub", entries));
    EXPECT_EQ(entries.size(), 1u) << c.name << ": no piece is left";
  }
  // A new file too appears only when whole.
  TFtpUpload up;
  ASSERT_TRUE(up.Begin(space, "/new.bin", 10));
  up.Take("12", 2);
  EXPECT_FALSE(HostFileExists(root + "/new.bin"));
  EXPECT_EQ(up.Finish(), TFtpUpload::kStored);
  EXPECT_TRUE(HostFileExists(root + "/new.bin"));
}

TEST_F(FtpFileSpaceTest, UploadIsNeverBegunOutsideTheFolder) {
  ASSERT_TRUE(HostForceDirs(dir + "/outside"));
  ASSERT_TRUE(HostForceDirs(dir + "/root/d"));
  ASSERT_EQ(symlink((dir + "/outside").c_str(), (dir + "/root/out").c_str()), 0);
  const TFtpFileSpace space(dir + "/root");
  // In order: a folder reached through a link, an existing folder, the root itself, and a file
  // whose folder is missing. After the refused Begin, Take must be harmless and Finish must still
  // answer kIdle.
  for (const char* virt : {"/out/x.bin", "/d", "/", "/missing/x.bin"}) {
    TFtpUpload up;
    EXPECT_FALSE(up.Begin(space, virt, 100)) << virt;
    up.Take("x", 1);
    EXPECT_EQ(up.Finish(), TFtpUpload::kIdle) << virt;
  }
  std::vector<THostDirEntry> entries;
  ASSERT_TRUE(HostListDir(dir + "/outside", entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
