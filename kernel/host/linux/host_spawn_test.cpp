/*
 * Starts a small shell script through the spawn functions and checks what it received. The fixture
 * writes the script into a temporary directory; the script records its working directory and
 * arguments, and WaitForRecord polls for that record, because a detached program cannot be waited
 * for as a child.
 */
#include "kernel/host/host_spawn.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"

namespace {

class HostSpawnTest : public host_test::TempDirTest {
 protected:
  HostSpawnTest() : TempDirTest("brixy-spawn-") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    // A stand-in for the browser opener: records its directory and its
    // arguments one per line, then renames its file into place.
    script_ = dir + "/opener";
    const std::string text =
        "#!/bin/sh\n"
        "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" + dir + "/out.tmp\"\n"
        "mv \"" + dir + "/out.tmp\" \"" + dir + "/out\"\n";
    ASSERT_TRUE(HostWriteFileAtomic(script_, text.data(), text.size()));
    chmod(script_.c_str(), 0755);
  }

  // Bounded wait for the stand-in's record.
  std::string WaitForRecord() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      // The read fails until the script's rename, so a half-written record is not seen.
      if (HostReadFileText(dir + "/out", text, 4096)) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "(no record within 10 s)";
  }

  std::string script_;
};

TEST_F(HostSpawnTest, OpensTheLocalAddressWithoutAShell) {
  ASSERT_TRUE(HostOpenBrowser(LocalWebAddress(8080), nullptr, script_));
  std::string record = WaitForRecord();
  EXPECT_NE(record.find("\nhttp://127.0.0.1:8080/\n"), std::string::npos) << record;
  // No zombie is left: the only child made was reaped.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(HostSpawnTest, ArgumentsPassUnchangedAndTheDirectoryIsSet) {
  // A shell would split this text and run touch; the missing pwned file shows that none parsed it.
  const std::string nasty = "a b; touch " + dir + "/pwned $(id) `id` | x";
  ASSERT_TRUE(HostSpawnDetached({script_, nasty, ""}, dir));
  std::string record = WaitForRecord();
  char real[4096];
  // The script's pwd may print a path with symbolic links resolved, so the expected one is
  // resolved too.
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  // The empty last argument still counts: it is the empty line at the end.
  EXPECT_EQ(record, std::string(real) + "\n" + nasty + "\n\n");
  EXPECT_FALSE(HostFileExists(dir + "/pwned"));
}

TEST_F(HostSpawnTest, AMissingProgramFailsWithItsCall) {
  THostError error;
  // The intermediate child passes ENOENT back as its exit status.
  EXPECT_FALSE(HostSpawnDetached({"brixy-no-such-program"}, {}, &error));
  EXPECT_EQ(error.Text(), "posix_spawn: no such file or directory");
  // An empty list is refused before any fork.
  EXPECT_FALSE(HostSpawnDetached({}, {}, &error));
}

TEST(HostSpawn, LocalWebAddress) {
  EXPECT_EQ(LocalWebAddress(0), "http://127.0.0.1/");
  EXPECT_EQ(LocalWebAddress(80), "http://127.0.0.1:80/");
  EXPECT_EQ(LocalWebAddress(65535), "http://127.0.0.1:65535/");
}

}  // namespace
