#include "kernel/host/host_staged_file.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

// One flush request at a time, run by the kernel (Linux AIO fsync, which the
// kernel serves from its own workers): started now, its end collected on a
// later call.
class THostAsyncFlush {
 public:
  THostAsyncFlush() {
    if (syscall(SYS_io_setup, 1, &ctx_) != 0) ctx_ = 0;
  }
  ~THostAsyncFlush() {
    if (running_) Collect(true);
    if (ctx_ != 0) syscall(SYS_io_destroy, ctx_);
  }
  THostAsyncFlush(const THostAsyncFlush&) = delete;
  THostAsyncFlush& operator=(const THostAsyncFlush&) = delete;

  bool Available() const { return ctx_ != 0; }
  bool Running() const { return running_; }

  // False when the request cannot be made (the caller flushes itself).
  bool Start(int fd, bool data_only) {
    if (ctx_ == 0 || running_) return false;
    cb_ = {};
    cb_.aio_fildes = uint32_t(fd);
    cb_.aio_lio_opcode = data_only ? IOCB_CMD_FDSYNC : IOCB_CMD_FSYNC;
    struct iocb* list[1] = {&cb_};
    if (syscall(SYS_io_submit, ctx_, 1, list) != 1) return false;
    running_ = true;
    return true;
  }

  // True once the request has ended (err: its errno, 0 for success); with
  // wait, waits for that.
  bool Collect(bool wait, int* err = nullptr) {
    if (!running_) return true;
    struct io_event event {};
    struct timespec zero {};
    const long n = syscall(SYS_io_getevents, ctx_, 1, 1, &event, wait ? nullptr : &zero);
    if (n != 1) {
      if (n < 0 && errno != EINTR && errno != EAGAIN) {
        // The context itself failed: nothing more will come from it.
        running_ = false;
        if (err != nullptr) *err = errno;
        return true;
      }
      return false;
    }
    running_ = false;
    if (err != nullptr) *err = event.res < 0 ? int(-event.res) : 0;
    return true;
  }

 private:
  aio_context_t ctx_ = 0;
  struct iocb cb_ {};
  bool running_ = false;
};

namespace {

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

THostStagedFile::THostStagedFile(std::string path)
    : path_(std::move(path)),
      temp_(path_ + ".tmp"),
      old_path_(path_ + ".old"),
      flush_(std::make_unique<THostAsyncFlush>()) {}

THostStagedFile::~THostStagedFile() { Abort(); }

bool THostStagedFile::AsyncFlushes() const { return flush_->Available(); }

bool THostStagedFile::Begin(uint64_t size, THostError* error) {
  Abort();
  ReuseOldFile();
  const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return HostFail("open", error);
  struct stat own {};
  if (fstat(fd, &own) != 0 || (uint64_t(own.st_size) != size && ftruncate(fd, off_t(size)) != 0)) {
    const int err = errno;
    close(fd);
    return HostFailWith("ftruncate", err, error);
  }
  // A replaced file keeps its permissions.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  replaced_ = false;
  return true;
}

bool THostStagedFile::WriteAt(const uint8_t* data, size_t n, uint64_t offset, THostError* error) {
  if (fd_ < 0) return HostFailWith("write", EBADF, error);
  off_t at = off_t(offset);
  while (n > 0) {
    const ssize_t put = pwrite(fd_, data, n, at);
    if (put < 0) {
      if (errno == EINTR) continue;
      return HostFail("write", error);
    }
    data += put;
    n -= size_t(put);
    at += put;
  }
  return true;
}

void THostStagedFile::StartWriteBack(uint64_t offset, uint64_t length) {
  if (fd_ < 0 || length == 0) return;
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(fd_, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
#endif
}

THostStagedFile::TFlush THostStagedFile::StartDataFlush(bool wait, THostError* error) {
  if (fd_ < 0) {
    HostFailWith("fdatasync", EBADF, error);
    return TFlush::kFailed;
  }
  if (!wait && flush_->Start(fd_, true)) return TFlush::kRunning;
  if (fdatasync(fd_) != 0) {
    HostFail("fdatasync", error);
    return TFlush::kFailed;
  }
  return TFlush::kDone;
}

THostStagedFile::TFlush THostStagedFile::PollFlush(bool wait, THostError* error) {
  int err = 0;
  if (!flush_->Collect(wait, &err)) return TFlush::kRunning;
  if (err != 0) {
    HostFailWith("fdatasync", err, error);
    return TFlush::kFailed;
  }
  return TFlush::kDone;
}

bool THostStagedFile::Replace(THostError* error) {
  if (fd_ < 0) return HostFailWith("close", EBADF, error);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return HostFail("close", error);
  // The old file keeps a second name through the rename, so the rename does
  // not free its blocks; the next save writes into them.
  unlink(old_path_.c_str());
  const bool kept = link(path_.c_str(), old_path_.c_str()) == 0;
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    if (kept) unlink(old_path_.c_str());
    return HostFailWith("rename", err, error);
  }
  replaced_ = true;
  return true;
}

THostStagedFile::TFlush THostStagedFile::StartDirFlush(bool wait) {
  CloseFd(dir_fd_);
  dir_fd_ = open(DirOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return TFlush::kDone;
  if (!wait && flush_->Start(dir_fd_, false)) return TFlush::kRunning;
  fsync(dir_fd_);
  CloseFd(dir_fd_);
  return TFlush::kDone;
}

void THostStagedFile::EndDirFlush() {
  if (flush_->Running()) flush_->Collect(true);
  CloseFd(dir_fd_);
}

void THostStagedFile::ReuseOldFile() {
  struct stat old {};
  if (lstat(old_path_.c_str(), &old) != 0) return;
  struct stat target {};
  const bool second_name = stat(path_.c_str(), &target) == 0 && target.st_ino == old.st_ino &&
                           target.st_dev == old.st_dev;
  struct stat temp {};
  if (!S_ISREG(old.st_mode) || second_name || lstat(temp_.c_str(), &temp) == 0) {
    unlink(old_path_.c_str());
    return;
  }
  rename(old_path_.c_str(), temp_.c_str());
}

void THostStagedFile::Abort() {
  if (flush_->Running()) flush_->Collect(true);
  const bool had_temp = fd_ >= 0;
  CloseFd(fd_);
  CloseFd(dir_fd_);
  // Before the rename the temporary file is ours; after it the new file is
  // in place already. Its blocks serve the next save.
  if (!had_temp || replaced_) return;
  struct stat old {};
  if (lstat(old_path_.c_str(), &old) == 0 || rename(temp_.c_str(), old_path_.c_str()) != 0) {
    unlink(temp_.c_str());
  }
}
