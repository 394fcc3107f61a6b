/*
 * Checks THostDirLock on a real lock file: a second claim is refused and names the holder's pid,
 * the lock goes when its holder is released or killed, and a failed open is reported.
 */
#include "kernel/host/host_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel/host/temp_dir_test_support.h"

namespace {

class HostDirLockTest : public host_test::TempDirTest {
 protected:
  HostDirLockTest() : TempDirTest("host_lock_test_") {}
  std::string Path() const { return dir + "/station.lock"; }
};

TEST_F(HostDirLockTest, OneHolderAtATimeAndTheNextOneLearnsWho) {
  THostError error;
  std::unique_ptr<THostDirLock> first = THostDirLock::Acquire(Path(), nullptr, &error);
  ASSERT_NE(first, nullptr) << error.Text();
  // Another open of the file is another claimant, in this process too.
  std::string holder;
  EXPECT_EQ(THostDirLock::Acquire(Path(), &holder, &error), nullptr);
  EXPECT_EQ(error.Errno, EWOULDBLOCK);
  EXPECT_EQ(holder, std::to_string(getpid()));
  first.reset();
  // The earlier refusal left a pid in holder; Acquire clears it first, so success leaves it empty.
  EXPECT_NE(THostDirLock::Acquire(Path(), &holder, &error), nullptr);
  EXPECT_EQ(holder, "");
}

TEST_F(HostDirLockTest, AKilledHolderLeavesNoLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = THostDirLock::Acquire(Path(), nullptr, nullptr);
    const char c = lock ? '1' : '0';
    // The byte is sent only after Acquire returns, so the parent's read cannot finish before the
    // child has tried for the lock.
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  THostError error;
  std::string holder;
  EXPECT_EQ(THostDirLock::Acquire(Path(), &holder, &error), nullptr);
  EXPECT_EQ(holder, std::to_string(child));
  kill(child, SIGKILL);
  // SIGKILL takes effect asynchronously; once the child is reaped its descriptors are closed and
  // the lock is gone.
  waitpid(child, nullptr, 0);
  EXPECT_NE(THostDirLock::Acquire(Path(), nullptr, &error), nullptr) << error.Text();
  close(ready[0]);
  close(ready[1]);
}

TEST_F(HostDirLockTest, AFileThatCannotBeOpenedIsAnError) {
  THostError error;
  // O_CREAT makes the file but not its missing folder, so open fails with ENOENT.
  EXPECT_EQ(THostDirLock::Acquire(dir + "/missing/station.lock", nullptr, &error), nullptr);
  EXPECT_EQ(error.Errno, ENOENT);
}

}  // namespace
