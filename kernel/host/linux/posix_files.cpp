/*
 * Gives the rest of the program its file and directory calls on top of POSIX: stat and path
 * queries, whole or partial reads, replacing writes, directory walks and a few process facts. A
 * failing call is reported through HostFail or HostFailWith, so errno has to survive any clean-up
 * done before the report. The two replacing writers, HostWriteFileAtomic and THostStreamWrite,
 * share one order: a temporary name beside the target, the bytes, fsync, close, rename, then a
 * sync of the directory. THostStreamWrite spreads that order over Begin, Append and Commit, with
 * Abort to drop it. HostRemoveStaleTemporaries recognises the names such writes leave behind when
 * their process dies midway.
 */
#include "kernel/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/mem_hooks.h"

namespace {

// Closes an fd when the scope ends.
class TFd {
 public:
  // Takes ownership of the descriptor. A failed open may be passed in as it is: -1 makes Valid
  // false and leaves the destructor nothing to close.
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now, reporting what close says (a delayed write error shows here).
  bool Close() {
    // The member is cleared before the close, so the destructor cannot close the same number again
    // after it has been handed out to another open.
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Adds O_CLOEXEC to the caller's flags, so the descriptor does not leak into programs started with
// exec. The mode counts only together with O_CREAT and is cut by the umask.
int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads until n bytes or the end; -1 on error.
ssize_t ReadFull(int fd, void* block, size_t n) {
  // One read may return less than asked, so the loop goes on from p + done. With n = 100 and a
  // 60-byte file it gets 60, then 0, and returns 60: a short count means the end was reached, not
  // an error.
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(block);
  while (done < n) {
    const ssize_t got = read(fd, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Goes on after a short write until nothing is left. On failure an unknown part of the data may
// already be in the file, so callers must drop the file or accept a partial tail.
bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// directory in each case.
std::string DirOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename durable: the directory entry itself is synced.
void SyncDir(const std::string& dir) {
  // Failure is not reported: by now the rename has happened, and the caller could not take it
  // back.
  TFd fd(OpenRetry(dir.c_str(), O_RDONLY | O_DIRECTORY));
  if (fd.Valid()) fsync(fd.Get());
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares letters folded to lower case, then lengths, then the raw bytes. The last step puts
// "README" before "readme" instead of calling them equal, so a sorted listing has one fixed order.
bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = LowerAscii(a[i]);
    const char y = LowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

// ---- queries -------------------------------------------------------------------

bool HostStat(const std::string& path, THostFileStat& out, THostError* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return HostFail("stat", error);
  out.IsDir = S_ISDIR(st.st_mode);
  out.Size = st.st_size;
  out.MTimeUnix = st.st_mtime;
  return true;
}

bool HostFileExists(const std::string& path) {
  THostFileStat st;
  // Whatever is not a directory counts as a file here, devices and pipes included. Links are
  // followed, so a dangling link does not exist.
  return !path.empty() && HostStat(path, st) && !st.IsDir;
}

bool HostCanonicalPath(const std::string& path, std::string& out) {
  out.clear();
  if (path.empty()) return false;
  // Given a null buffer, realpath allocates the result itself, hence the free below. It resolves
  // links and needs the path to exist.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  out = resolved;
  free(resolved);
  return true;
}

bool HostDirExists(const std::string& path) {
  THostFileStat st;
  return !path.empty() && HostStat(path, st) && st.IsDir;
}

bool HostCanRead(const std::string& path) {
  // Opening a directory read-only succeeds on Linux, so directories must be ruled out before the
  // open is taken as the answer.
  if (HostDirExists(path)) return false;
  TFd fd(OpenRetry(path.c_str(), O_RDONLY));
  return fd.Valid();
}

// ---- reading ---------------------------------------------------------------------

bool HostReadFile(const std::string& path, TBuffer& out, THostError* error) {
  out.Clear();
  TFd fd(OpenRetry(path.c_str(), O_RDONLY));
  if (!fd.Valid()) return HostFail("open", error);
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return HostFail("fstat", error);
  if (S_ISDIR(st.st_mode)) return HostFailWith("read", EISDIR, error);
  // The limit is tested on the full off_t value, before the cast to uint32_t could cut a large
  // size down to a small one.
  if (st.st_size > static_cast<off_t>(kHostMemMax)) return HostFailWith("read", EFBIG, error);
  const auto size = static_cast<uint32_t>(st.st_size);
  if (!out.SetLength(size, true)) return HostFailWith("read", ENOMEM, error);
  // Reads no more than the size fstat gave, so bytes appended to the file meanwhile are left out.
  const ssize_t got = ReadFull(fd.Get(), out.Data(), size);
  if (got < 0) {
    out.Clear();
    return HostFail("read", error);
  }
  // A file that shrank meanwhile: keep what was there.
  if (static_cast<uint32_t>(got) != size) out.SetLength(static_cast<uint32_t>(got), true);
  out.Seek(0);
  return true;
}

bool HostReadFileText(const std::string& path, std::string& out, size_t max, THostError* error) {
  out.clear();
  TFd fd(OpenRetry(path.c_str(), O_RDONLY));
  if (!fd.Valid()) return HostFail("open", error);
  char buf[4096];
  while (out.size() < max) {
    // The request is capped by the room left: with max = 5000 it asks for 4096, then at most 904.
    // A longer file is cut at max and still counts as success.
    const ssize_t got = read(fd.Get(), buf, std::min(sizeof buf, max - out.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return HostFail("read", error);
    }
    if (got == 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return true;
}

bool HostReadFileBlock(const std::string& path, void* block, size_t& n, THostError* error) {
  // n carries the block's capacity in and the bytes read out. It is zeroed before the open, so a
  // failure leaves 0 rather than the capacity.
  const size_t want = n;
  n = 0;
  TFd fd(OpenRetry(path.c_str(), O_RDONLY));
  if (!fd.Valid()) return HostFail("open", error);
  const ssize_t got = ReadFull(fd.Get(), block, want);
  if (got < 0) return HostFail("read", error);
  n = static_cast<size_t>(got);
  return true;
}

bool HostReadFileAt(const std::string& path, uint64_t offset, void* block, size_t& n,
                    THostError* error) {
  const size_t want = n;
  n = 0;
  TFd fd(OpenRetry(path.c_str(), O_RDONLY));
  if (!fd.Valid()) return HostFail("open", error);
  // Seeking past the end is no error; the read then finds nothing, and the call succeeds with n =
  // 0.
  if (lseek(fd.Get(), off_t(offset), SEEK_SET) < 0) return HostFail("lseek", error);
  const ssize_t got = ReadFull(fd.Get(), block, want);
  if (got < 0) return HostFail("read", error);
  n = static_cast<size_t>(got);
  return true;
}

// ---- writing -----------------------------------------------------------------------

bool THostFileWriter::Write(const void* data, size_t n) {
  // written_ grows only by whole writes; the part of a failed write that reached the file is not
  // counted.
  if (!WriteAll(fd_, data, n)) return false;
  written_ += static_cast<int64_t>(n);
  return true;
}

namespace {

// A name of our own beside the target: the rename stays within one file
// system, and no other writer picks the same name.
std::string TempNameBeside(const std::string& path) {
  // The pid keeps processes apart and the serial keeps calls within one process apart: for "/d/x"
  // in process 12 the first name is "/d/x.tmp12.1". TempNameOf must be changed along with this
  // format.
  static unsigned serial = 0;
  return path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(++serial);
}

// "<name>.tmp<pid>.<n>" as TempNameBeside makes it; the pid in pid.
bool TempNameOf(std::string_view name, unsigned long& pid) {
  // Searches from the right, since the target's own name may contain ".tmp". For "cfg.tmp123.4"
  // the rest is "123.4", dot is 3 and pid becomes 123. A name starting with ".tmp" is refused when
  // nothing stands before that last match.
  const size_t tmp = name.rfind(".tmp");
  if (tmp == std::string_view::npos || tmp == 0) return false;
  const std::string_view rest = name.substr(tmp + 4);
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) return false;
  // Ten digits at most keep the sum below within a 64-bit unsigned long.
  if (dot > 10) return false;
  pid = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == dot) continue;
    // Also refuses a second dot, as in "1.2.3", because only the first one is skipped.
    if (rest[i] < '0' || rest[i] > '9') return false;
    if (i < dot) pid = pid * 10 + unsigned(rest[i] - '0');
  }
  return true;
}

}  // namespace

// Looks at one directory level and returns how many files it removed; a directory that cannot be
// listed gives 0.
size_t HostRemoveStaleTemporaries(const std::string& dir) {
  std::vector<THostDirEntry> entries;
  if (!HostListDir(dir, entries)) return 0;
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  size_t removed = 0;
  unsigned long pid = 0;
  for (const THostDirEntry& entry : entries) {
    if (entry.IsDir || !TempNameOf(entry.Name, pid)) continue;
    // Our own pid may belong to a write still under way. Other pids count as left over without
    // asking whether that process runs, so the directory must not be shared with another live
    // writer.
    if (pid == static_cast<unsigned long>(getpid())) continue;
    if (HostDeleteFile(base + entry.Name)) ++removed;
  }
  return removed;
}

bool HostWriteFileAtomic(const std::string& path, const void* data, size_t n, THostError* error) {
  // With n = 0 the writer is not called, so data may be null and the target becomes an empty file.
  return HostWriteFileAtomic(
      path, [&](THostFileWriter& w) { return n == 0 || w.Write(data, n); }, error);
}

bool HostWriteFileAtomic(const std::string& path, const THostFileFill& fill, THostError* error) {
  if (path.empty()) return HostFailWith("open", ENOENT, error);
  const std::string temp = TempNameBeside(path);
  TFd fd(OpenRetry(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (!fd.Valid()) return HostFail("open", error);
  // errno is saved first because the close and unlink that follow can overwrite it.
  auto abandon = [&](const char* call) {
    const int err = errno;
    fd.Close();
    unlink(temp.c_str());
    return HostFailWith(call, err, error);
  };
  // A replaced file keeps its permissions.
  struct stat st {};
  // fchmod is not cut by the umask, unlike the mode given to open. With no regular file at the
  // path, the new one keeps 0666 less the umask.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd.Get(), st.st_mode & 07777);
  THostFileWriter writer(fd.Get());
  if (!fill(writer)) return abandon("write");
  // Must come before the rename: otherwise a crash could leave the target's name on data that
  // never reached the disk.
  if (fsync(fd.Get()) != 0) return abandon("fsync");
  // Close gives up the descriptor even when it fails, so only the temporary name is left to clean
  // up.
  if (!fd.Close()) {
    const int err = errno;
    unlink(temp.c_str());
    return HostFailWith("close", err, error);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    return HostFailWith("rename", err, error);
  }
  SyncDir(DirOfPath(path));
  return true;
}

bool THostStreamWrite::Fail(const char* call, THostError* error) {
  // Taken before Abort, whose close and unlink may change errno.
  const int err = errno;
  Abort();
  return HostFailWith(call, err, error);
}

bool THostStreamWrite::Begin(const std::string& path, THostError* error) {
  // A write still open on this object is dropped, so one object serves one target at a time.
  Abort();
  ReleaseReplaced();
  started_ = 0;
  if (path.empty()) return HostFailWith("open", ENOENT, error);
  temp_ = TempNameBeside(path);
  // A fresh file only: O_EXCL never opens a link planted under the name.
  fd_ = OpenRetry(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd_ < 0) {
    const int err = errno;
    // Forgets a name this object did not create; otherwise a later Abort would unlink somebody
    // else's file.
    temp_.clear();
    return HostFailWith("open", err, error);
  }
  path_ = path;
  written_ = 0;
  // A replaced file keeps its permissions.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool THostStreamWrite::Append(const void* data, size_t n, THostError* error) {
  if (fd_ < 0) return HostFailWith("write", EBADF, error);
  if (n == 0) return true;
  // A failed append ends the whole write: Fail removes the temporary file, and further appends or
  // a commit get EBADF until the next Begin.
  if (!WriteAll(fd_, data, n)) return Fail("write", error);
  written_ += static_cast<int64_t>(n);
  // With write_behind_ at 1000 and appends of 400, the third brings 1200 pending bytes: the range
  // from 0 to 1200 is started and started_ moves to 1200. Zero turns this off.
  if (write_behind_ != 0 && written_ - started_ >= write_behind_) {
    // Only starts the write (never waits for it); a failure shows at the
    // commit's sync.
    sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
  return true;
}

bool THostStreamWrite::Commit(THostError* error) {
  if (fd_ < 0) return HostFailWith("close", EBADF, error);
  if (fsync(fd_) != 0) return Fail("fsync", error);
  const int fd = fd_;
  // Cleared before the close, which releases the descriptor even on error, so a later Abort does
  // not close it twice.
  fd_ = -1;
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp_.c_str());
    temp_.clear();
    return HostFailWith("close", err, error);
  }
  // Held, the file replaced is freed when released rather than during the
  // rename (tens of milliseconds for a large one).
  ReleaseReplaced();
  // O_PATH needs no read permission on the old file, and with O_NOFOLLOW it holds a link itself,
  // which is what the rename replaces. With no old file this is -1, and the commit goes on.
  replaced_fd_ = open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    unlink(temp_.c_str());
    temp_.clear();
    ReleaseReplaced();
    return HostFailWith("rename", err, error);
  }
  // The temporary name is gone after the rename; clearing it makes a later Abort do nothing.
  temp_.clear();
  SyncDir(DirOfPath(path_));
  return true;
}

void THostStreamWrite::ReleaseReplaced() {
  // If this was the last reference to the replaced file, its blocks are freed here, so the caller
  // chooses when to pay for that.
  if (replaced_fd_ >= 0) close(replaced_fd_);
  replaced_fd_ = -1;
}

// May be called repeatedly or after a commit. It leaves the replaced file's descriptor alone.
void THostStreamWrite::Abort() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool HostAppendFile(const std::string& path, const void* data, size_t n, THostError* error) {
  // O_APPEND puts each write at the current end, even if another process has extended the file.
  // Nothing is synced here.
  TFd fd(OpenRetry(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666));
  if (!fd.Valid()) return HostFail("open", error);
  if (!WriteAll(fd.Get(), data, n)) return HostFail("write", error);
  if (!fd.Close()) return HostFail("close", error);
  return true;
}

bool HostCreateFile(const std::string& path, THostError* error) {
  // Without O_TRUNC or O_EXCL an existing file keeps its contents and the call succeeds.
  TFd fd(OpenRetry(path.c_str(), O_WRONLY | O_CREAT, 0666));
  if (!fd.Valid()) return HostFail("open", error);
  return true;
}

bool HostTruncateFile(const std::string& path, THostError* error) {
  // Without O_CREAT a missing file is an error rather than a new empty one.
  TFd fd(OpenRetry(path.c_str(), O_WRONLY | O_TRUNC));
  if (!fd.Valid()) return HostFail("open", error);
  return true;
}

bool HostRenameFile(const std::string& from, const std::string& to, THostError* error) {
  if (rename(from.c_str(), to.c_str()) != 0) return HostFail("rename", error);
  return true;
}

bool HostDeleteFile(const std::string& path, THostError* error) {
  if (unlink(path.c_str()) != 0) return HostFail("unlink", error);
  return true;
}

// ---- directories ---------------------------------------------------------------------

bool HostForceDirs(const std::string& path, THostError* error) {
  if (path.empty()) return HostFailWith("mkdir", ENOENT, error);
  if (HostDirExists(path)) return true;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/a/b" tries "/a", then the whole path once
    // find returns npos, which also ends the loop.
    pos = path.find('/', pos + 1);
    const std::string level = path.substr(0, pos);
    if (level.empty() || HostDirExists(level)) continue;
    // EEXIST is let through since another process may have made the level after the check. If a
    // plain file stands there instead, a deeper mkdir or the final check fails.
    if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return HostFail("mkdir", error);
  }
  if (!HostDirExists(path)) return HostFailWith("mkdir", ENOTDIR, error);
  return true;
}

bool HostListDir(const std::string& path, std::vector<THostDirEntry>& out, THostError* error) {
  out.clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return HostFail("opendir", error);
  const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    THostDirEntry entry{name, e->d_type == DT_DIR};
    // Some file systems leave the type unknown, and a link is listed by what it points to, so both
    // need a stat. A dangling link is listed as a file.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) entry.IsDir = HostDirExists(prefix + name);
    out.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(),
            [](const THostDirEntry& a, const THostDirEntry& b) { return LessNoCase(a.Name, b.Name); });
  return true;
}

bool HostDeleteDirTree(const std::string& path, THostError* error) {
  // Subdirectories are collected and the handle is closed before descending, so the depth of the
  // tree does not add open descriptors. Failures on the way are not reported themselves; what
  // remains makes the final rmdir fail.
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    std::vector<std::string> subdirs;
    const std::string prefix = path.back() == '/' ? path : path + "/";
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      // lstat: a link to a directory is removed as a link.
      if (lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.push_back(prefix + name);
      } else {
        unlink((prefix + name).c_str());
      }
    }
    closedir(dir);
    for (const std::string& sub : subdirs) HostDeleteDirTree(sub, nullptr);
  }
  if (rmdir(path.c_str()) != 0) return HostFail("rmdir", error);
  return true;
}

// ---- the process -------------------------------------------------------------------------

std::string HostExePath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

int64_t HostDiskFree(const std::string& path) {
  struct statvfs vfs {};
  if (statvfs(path.c_str(), &vfs) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. A failure is -1, which stays distinct from a full disk's 0.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::string HostGetCwd() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

bool HostChdir(const std::string& path, THostError* error) {
  if (chdir(path.c_str()) != 0) return HostFail("chdir", error);
  return true;
}

int32_t HostUnixToLocalKernelSecs(int64_t unix_secs) {
  const time_t t = static_cast<time_t>(unix_secs);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024. Years
  // outside the kernel calendar give 0, the same as a failed conversion.
  const int year = local.tm_year + 1900;
  if (!IsCalendarYear(year) || year < kCalendarFirstYear) return 0;
  return EncodeSecs(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec);
}
