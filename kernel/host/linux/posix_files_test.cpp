/*
 * Exercises the host file layer against a real temporary directory: whole-file and streamed atomic
 * writes, reads, directory work, clean-up of stale temporaries, process figures and time
 * conversion. The fixture's helpers write, read back and list files, so a test checks both the
 * content and which names remain, which is how a leftover temporary is noticed. Failures are
 * provoked by a callback, a file-size limit or a bad path, and the error text is compared with the
 * failing call and its reason. Tests that change process-wide state such as limits, signal
 * handling, working directory or time zone put it back, since later tests run in the same process.
 */
#include "kernel/host/host_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "kernel/host/temp_dir_test_support.h"
#include "kernel/lib/buffer.h"

namespace {

class PosixFilesTest : public host_test::TempDirTest {
 protected:
  PosixFilesTest() : TempDirTest("brixy-files-") {}

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // The result of the call is dropped, so a failed read is noticed only through the text a test
  // compares.
  std::string Read(const std::string& name) const {
    std::string text;
    HostReadFileText(Path(name), text, 1 << 24);
    return text;
  }
  // ASSERT_TRUE leaves only this helper: when the write fails, the calling test is marked failed
  // but still runs on.
  void Put(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(HostWriteFileAtomic(Path(name), text.data(), text.size()));
  }
  // Directories get a trailing slash, so a file and a directory of the same name compare as
  // different. The order is the one HostListDir gives, and the tests that compare whole lists
  // depend on it.
  std::vector<std::string> Names() const {
    std::vector<THostDirEntry> entries;
    HostListDir(dir, entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.Name + (e.IsDir ? "/" : ""));
    return names;
  }

};

TEST_F(PosixFilesTest, AtomicWriteCreatesReplacesAndKeepsPermissions) {
  Put("a.ini", "first");
  EXPECT_EQ(Read("a.ini"), "first");
  // The mode is set by hand so that the next write, which puts new content under the same name,
  // has to carry it over.
  chmod(Path("a.ini").c_str(), 0640);
  Put("a.ini", "second, longer");
  EXPECT_EQ(Read("a.ini"), "second, longer");
  struct stat st {};
  ASSERT_EQ(stat(Path("a.ini").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  Put("a.ini", "");
  EXPECT_EQ(Read("a.ini"), "");
  // Read gives an empty text for an empty file, but its result is not checked there, so existence
  // is tested apart.
  EXPECT_TRUE(HostFileExists(Path("a.ini")));
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"}) << "no temporary file is left";
}

// An upload stored as it arrives: the old file stays whole until the commit,
// and a write given up (by Abort or by dropping the writer) leaves nothing.
TEST_F(PosixFilesTest, StreamWriteAppearsOnlyWhenCommitted) {
  Put("up.bin", "old");
  chmod(Path("up.bin").c_str(), 0640);
  {
    THostStreamWrite w;
    ASSERT_TRUE(w.Begin(Path("up.bin")));
    ASSERT_TRUE(w.Append("new ", 4));
    ASSERT_TRUE(w.Append("bytes", 5));
    // Written counts the bytes of both appends, 4 + 5 = 9, before anything shows under the final
    // name.
    EXPECT_EQ(w.Written(), 9);
    EXPECT_EQ(Read("up.bin"), "old") << "not before the commit";
    EXPECT_EQ(Names().size(), 2u) << "the temporary file beside it";
    ASSERT_TRUE(w.Commit());
    EXPECT_FALSE(w.Open());
  }
  EXPECT_EQ(Read("up.bin"), "new bytes");
  struct stat st {};
  ASSERT_EQ(stat(Path("up.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The first pass aborts and then expects Commit to refuse. In the second the && stops before
  // Commit is called, so the writer is dropped by its destructor at the end of the inner block,
  // before the checks that follow.
  for (const bool explicit_abort : {true, false}) {
    {
      THostStreamWrite w;
      ASSERT_TRUE(w.Begin(Path("up.bin")));
      ASSERT_TRUE(w.Append("partial", 7));
      if (explicit_abort) w.Abort();
      EXPECT_FALSE(explicit_abort && w.Commit());
    }
    EXPECT_EQ(Read("up.bin"), "new bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"up.bin"}) << explicit_abort;
  }
  THostStreamWrite w;
  THostError error;
  // The parent directory does not exist, so Begin fails, and a writer that never began must refuse
  // bytes too.
  EXPECT_FALSE(w.Begin(Path("missing/x.bin"), &error));
  EXPECT_FALSE(w.Append("x", 1));
}

// With the disk's write started as the bytes come (steps that fall inside
// appends, on their ends and past them) the file commits byte for byte,
// replacing the last; the file a commit replaced is held only until the
// writer begins anew or goes: no descriptor is left behind, whether the
// writer is used again or dropped, and whether there was a file to replace.
TEST_F(PosixFilesTest, StreamWriteWithWriteBehindCommitsWholeAndLeavesNoDescriptor) {
  // Counts this process's open descriptors by listing them. A descriptor used by the listing
  // itself is there in both counts and cancels out.
  auto open_fds = [] {
    std::vector<THostDirEntry> entries;
    HostListDir("/proc/self/fd", entries);
    return entries.size();
  };
  const size_t fds_before = open_fds();
  struct TCase {
    uint32_t Step;
    std::vector<size_t> Pieces;
  };
  // With step 4096, 1000 + 3096 ends exactly on the first step and the next 4096 on the second, at
  // 8192. Then 1 moves just past it, 9000 reaches 17193 and crosses 12288 and 16384 in one append,
  // and 7 ends at 17200. The single append of 10000 crosses two steps at once, and step 1 puts a
  // boundary after every byte.
  const TCase cases[] = {
      {0, {5000, 1}},
      {4096, {1000, 3096, 4096, 1, 9000, 7}},
      {4096, {10000}},
      {1, {1, 2, 3}},
  };
  // A fixed start makes the bytes the same on each run. The unsigned arithmetic wraps modulo 2^32,
  // which is well defined.
  uint32_t seed = 7;
  {
    THostStreamWrite reused;
    for (const TCase& c : cases) {
      for (const bool fresh : {true, false}) {
        SCOPED_TRACE(std::to_string(c.Step) + (fresh ? " fresh writer" : " reused writer"));
        THostStreamWrite own;
        // The reused writer goes through all the cases, so from its second turn on its Begin
        // follows its own Commit. The fresh one is destroyed at the end of each turn.
        THostStreamWrite& w = fresh ? own : reused;
        ASSERT_TRUE(w.Begin(Path("big.bin")));
        w.SetWriteBehind(c.Step);
        std::string all;
        for (const size_t n : c.Pieces) {
          std::string piece(n, '\0');
          for (char& ch : piece) ch = char(seed = seed * 1103515245u + 12345u);
          ASSERT_TRUE(w.Append(piece.data(), piece.size()));
          all += piece;
        }
        ASSERT_TRUE(w.Commit());
        // Compared with == inside EXPECT_TRUE so that a failure prints two sizes instead of
        // thousands of binary bytes.
        EXPECT_TRUE(Read("big.bin") == all) << Read("big.bin").size() << " bytes of " << all.size();
        EXPECT_EQ(Names(), std::vector<std::string>{"big.bin"});
      }
    }
    // With the file gone, this last commit of the reused writer has nothing to replace, which
    // covers the other half of the descriptor check.
    HostDeleteFile(Path("big.bin"));
    ASSERT_TRUE(reused.Begin(Path("big.bin")));
    ASSERT_TRUE(reused.Append("x", 1));
    ASSERT_TRUE(reused.Commit());
  }
  EXPECT_EQ(Read("big.bin"), "x");
  // Counted only after the block has ended, because a writer may hold the replaced file until it
  // is destroyed.
  EXPECT_EQ(open_fds(), fds_before);
}

TEST_F(PosixFilesTest, WriteFailingMidwayLeavesTheOldFileWhole) {
  // The old file is twice as long as the part written below, so writing over it in place would
  // show as a changed or shortened text.
  const std::string old_text(10000, 'o');
  Put("image.bin", old_text);
  THostError error;
  // The writer gives half of the new content, then fails as a full disk would.
  const bool ok = HostWriteFileAtomic(
      Path("image.bin"),
      [](THostFileWriter& w) {
        const std::string half(5000, 'n');
        if (!w.Write(half.data(), half.size())) return false;
        // The callback sets errno itself before returning false; the expected error text is built
        // from this value and the name of the write call.
        errno = ENOSPC;
        return false;
      },
      &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error.Text(), "write: no space left on device");
  EXPECT_EQ(Read("image.bin"), old_text);
  EXPECT_EQ(Names(), std::vector<std::string>{"image.bin"});
}

// A real refusal by the system part-way through: the file-size limit cuts the
// write after 4 KB, as a full file system would.
TEST_F(PosixFilesTest, WriteRefusedByTheSystemLeavesTheOldFileWhole) {
  const std::string old_text(3000, 'o');
  Put("Structure.VZ4", old_text);
  const std::string new_text(64 * 1024, 'n');
  // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the test
  // can then check.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process may
  // raise the soft one again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  THostError error;
  const bool ok = HostWriteFileAtomic(Path("Structure.VZ4"), new_text.data(), new_text.size(),
                                      &error);
  // Limit and signal are restored before the checks, so a failed expectation cannot leave them in
  // force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error.Text(), "write: file too large");
  EXPECT_EQ(Read("Structure.VZ4"), old_text);
  EXPECT_EQ(Names(), std::vector<std::string>{"Structure.VZ4"});
}

TEST_F(PosixFilesTest, AtomicWriteIntoAMissingDirectoryFailsWithItsCall) {
  THostError error;
  EXPECT_FALSE(HostWriteFileAtomic(Path("no/such.txt"), "x", 1, &error));
  EXPECT_EQ(error.Text(), "open: no such file or directory");
}

TEST_F(PosixFilesTest, ReadFileReplacesTheBufferAndEmptiesItOnFailure) {
  Put("f.txt", "hello");
  TBuffer buf;
  // The buffer starts with more text than the file holds, so appending or a partial overwrite
  // would show in the comparison.
  buf.AppendStr("old content");
  ASSERT_TRUE(HostReadFile(Path("f.txt"), buf));
  EXPECT_EQ(buf.View(), "hello");
  EXPECT_EQ(buf.Position(), 0u);
  THostError error;
  EXPECT_FALSE(HostReadFile(Path("missing.txt"), buf, &error));
  EXPECT_EQ(buf.Count(), 0u);
  EXPECT_EQ(error.Text(), "open: no such file or directory");
  // Linux lets a directory be opened for reading and refuses only the read, so the error names
  // read and not open.
  EXPECT_FALSE(HostReadFile(dir, buf, &error));
  EXPECT_EQ(error.Text(), "read: is a directory");
}

TEST_F(PosixFilesTest, ReadFileBlockReadsAtMostTheBlock) {
  Put("img", "0123456789");
  char block[4];
  // The size goes in as the room in the block and comes back as the bytes read: 4 gives "0123",
  // while 32 gives 10 for the ten-byte file. It must therefore be set again before each call.
  size_t n = sizeof block;
  ASSERT_TRUE(HostReadFileBlock(Path("img"), block, n));
  EXPECT_EQ(std::string(block, n), "0123");
  char big[32];
  n = sizeof big;
  ASSERT_TRUE(HostReadFileBlock(Path("img"), big, n));
  EXPECT_EQ(n, 10u);
  n = sizeof big;
  EXPECT_FALSE(HostReadFileBlock(Path("none"), big, n));
  EXPECT_EQ(n, 0u);
}

TEST_F(PosixFilesTest, AppendCreateTruncateRenameDelete) {
  ASSERT_TRUE(HostAppendFile(Path("log.txt"), "ab", 2));
  ASSERT_TRUE(HostAppendFile(Path("log.txt"), "cd", 2));
  EXPECT_EQ(Read("log.txt"), "abcd");
  ASSERT_TRUE(HostCreateFile(Path("log.txt")));
  EXPECT_EQ(Read("log.txt"), "abcd") << "an existing file is kept";
  ASSERT_TRUE(HostCreateFile(Path("empty.txt")));
  EXPECT_TRUE(HostFileExists(Path("empty.txt")));
  ASSERT_TRUE(HostTruncateFile(Path("log.txt")));
  EXPECT_EQ(Read("log.txt"), "");
  // Truncating a missing file fails, unlike HostCreateFile, which makes one.
  EXPECT_FALSE(HostTruncateFile(Path("none.txt")));
  ASSERT_TRUE(HostRenameFile(Path("log.txt"), Path("log.bak")));
  EXPECT_FALSE(HostFileExists(Path("log.txt")));
  ASSERT_TRUE(HostDeleteFile(Path("log.bak")));
  THostError error;
  EXPECT_FALSE(HostDeleteFile(Path("log.bak"), &error));
  EXPECT_EQ(error.Text(), "unlink: no such file or directory");
  EXPECT_TRUE(HostCanRead(Path("empty.txt")));
  EXPECT_FALSE(HostCanRead(dir));
}

// What a write cut by a kill leaves goes at the next start; names that only
// look alike, this process's own temporaries and directories stay.
TEST_F(PosixFilesTest, StaleTemporariesOfOtherProcessesAreRemoved) {
  // Carries this process's own pid, so it stands for a write still under way and must survive.
  const std::string own = "c.INI.tmp" + std::to_string(getpid()) + ".1";
  // The first two names have a base, ".tmp", a number, a dot and a number, and go. The "keep"
  // names each miss a part: no numbers, no second number, a letter for the first, or a letter
  // after the last. ".tmp5.5" has nothing before ".tmp".
  for (const std::string& name : {std::string("a.INI.tmp4242.7"), std::string("b.tmp1.1"), own,
                                  std::string("keep.tmp"), std::string("keep.tmp12"),
                                  std::string("keep.tmpx.1"), std::string("keep.tmp12.3x"),
                                  std::string(".tmp5.5"), std::string("keep.INI")}) {
    Put(name, "x");
  }
  ASSERT_TRUE(HostForceDirs(Path("dir.tmp9.9")));
  EXPECT_EQ(HostRemoveStaleTemporaries(dir), 2u);
  // The expected list is in byte order, so the capital in "keep.INI" puts it before "keep.tmp".
  EXPECT_EQ(Names(), (std::vector<std::string>{".tmp5.5", own, "dir.tmp9.9/", "keep.INI",
                                               "keep.tmp", "keep.tmp12", "keep.tmp12.3x",
                                               "keep.tmpx.1"}));
}

TEST_F(PosixFilesTest, DirectoriesAreMadeListedAndRemoved) {
  ASSERT_TRUE(HostForceDirs(Path("param/profil")));
  EXPECT_TRUE(HostDirExists(Path("param/profil")));
  // Asking for a directory that already exists counts as success.
  EXPECT_TRUE(HostForceDirs(Path("param")));
  Put("param/b.txt", "b");
  Put("param/A.txt", "a");
  Put("param/profil/x", "x");
  std::vector<THostDirEntry> entries;
  ASSERT_TRUE(HostListDir(Path("param"), entries));
  ASSERT_EQ(entries.size(), 3u);
  // Created as b, then A, and expected by name: the listing is sorted and not in the order of
  // creation.
  EXPECT_EQ(entries[0].Name, "A.txt");
  EXPECT_EQ(entries[1].Name, "b.txt");
  EXPECT_EQ(entries[2].Name, "profil");
  EXPECT_TRUE(entries[2].IsDir);

  // A link to a directory outside is removed, never followed.
  ASSERT_TRUE(HostForceDirs(Path("outside")));
  Put("outside/keep", "k");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("param/link").c_str()), 0);
  ASSERT_TRUE(HostDeleteDirTree(Path("param")));
  EXPECT_FALSE(HostDirExists(Path("param")));
  EXPECT_EQ(Read("outside/keep"), "k");
  // The tree is already gone, and removing a missing one is reported as a failure.
  EXPECT_FALSE(HostDeleteDirTree(Path("param")));

  Put("plain", "p");
  THostError error;
  // A plain file stands where a parent directory is needed. Only the presence of an error text is
  // checked, not its wording.
  EXPECT_FALSE(HostForceDirs(Path("plain/sub"), &error));
  EXPECT_FALSE(error.Text().empty());
}

TEST_F(PosixFilesTest, ProcessFigures) {
  EXPECT_NE(HostExePath().find("kernel_host_linux_tests"), std::string::npos);
  EXPECT_GT(HostDiskFree(dir), 0);
  EXPECT_EQ(HostDiskFree(Path("none")), -1);
  // The working directory belongs to the whole process, so it is kept here and set back at the
  // end, before the temporary directory goes.
  const std::string here = HostGetCwd();
  ASSERT_TRUE(HostChdir(dir));
  char real[4096];
  // The system reports the working directory with links resolved, so the temporary path has to be
  // resolved before the two are compared.
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(HostGetCwd(), real);
  ASSERT_TRUE(HostChdir(here));
}

TEST(PosixFileTimes, UnixTimeBecomesLocalKernelSeconds) {
  const char* saved = getenv("TZ");
  // Copied at once, because setenv below may invalidate the pointer getenv gave.
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The result counts from 2000-01-01: 1672531200 - 946684800 = 725846400.
  EXPECT_EQ(HostUnixToLocalKernelSecs(1672531200), 725846400);  // 2023-01-01
  EXPECT_EQ(HostUnixToLocalKernelSecs(946684800), 0);           // 2000-01-01 00:00:00
  EXPECT_EQ(HostUnixToLocalKernelSecs(631152000), 0);           // 1990: outside the calendar
  // POSIX reverses the sign in TZ: "CET-1" is one hour ahead of UTC, so the same instant gives
  // 3600 seconds more.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(HostUnixToLocalKernelSecs(1672531200), 725846400 + 3600);
  // An unset TZ is not the same as an empty one, so it is removed again instead of being set to
  // "".
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
