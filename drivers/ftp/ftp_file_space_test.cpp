#include "drivers/ftp/ftp_file_space.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"
#include "kernel/lib/buffer.h"

namespace {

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

}  // namespace
