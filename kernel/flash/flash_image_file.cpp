#include "kernel/flash/flash_image_file.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/host/linux/posix_files.h"

// One flush request at a time, run by the kernel (Linux AIO fsync, which the
// kernel serves from its own workers): started now, its end collected on a
// later call.
class TAsyncFlush {
 public:
  TAsyncFlush() {
    if (syscall(SYS_io_setup, 1, &ctx_) != 0) ctx_ = 0;
  }
  ~TAsyncFlush() {
    if (running_) Collect(true);
    if (ctx_ != 0) syscall(SYS_io_destroy, ctx_);
  }
  TAsyncFlush(const TAsyncFlush&) = delete;
  TAsyncFlush& operator=(const TAsyncFlush&) = delete;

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

bool PWriteAll(int fd, const uint8_t* p, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t put = pwrite(fd, p, n, at);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= size_t(put);
    at += put;
  }
  return true;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Starts the write-back of a written slice, so the closing flush has little
// left to do. Only a hint: errors show at the flush.
void StartWriteBack(int fd, uint64_t offset, uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)offset, (void)length;
#endif
}

}  // namespace

TFlashImageFile::TFlashImageFile(std::string path)
    : path_(std::move(path)), flush_(std::make_unique<TAsyncFlush>()) {}

TFlashImageFile::~TFlashImageFile() { Abort(); }

bool TFlashImageFile::AsyncFlushes() const { return flush_->Available(); }

TFlashImageFile::TLoad TFlashImageFile::Load(uint8_t* data, uint32_t size, uint32_t& got,
                                             THostError* error) {
  got = 0;
  THostError local;
  size_t n = size;
  if (!HostReadFileBlock(path_, data, n, &local)) {
    if (error != nullptr) *error = local;
    return local.Errno == ENOENT ? TLoad::kMissing : TLoad::kFailed;
  }
  got = uint32_t(n);
  return TLoad::kRead;
}

bool TFlashImageFile::Fail(const char* call, int err, THostError* error) {
  Abort();
  return HostFailWith(call, err, error);
}

bool TFlashImageFile::Begin(const uint8_t* data, uint32_t size, uint32_t sector_size,
                            THostError* error) {
  Abort();
  if (data == nullptr || sector_size == 0 || size % sector_size != 0) {
    return HostFailWith("open", EINVAL, error);
  }
  temp_ = path_ + ".tmp";
  old_path_ = path_ + ".old";
  // A replaced file a crash left behind.
  AdoptOldFile();
  const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return HostFail("open", error);
  // A replaced file keeps its permissions.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  phase_ = TPhase::kWrite;
  data_ = data;
  size_ = size;
  sector_size_ = sector_size;
  sector_count_ = size / sector_size;
  written_.assign(sector_count_, false);
  cursor_ = 0;
  pending_call_ = nullptr;
  pending_errno_ = 0;
  last_step_bytes_ = 0;
  return true;
}

void TFlashImageFile::RetireFlush() {
  if (flush_->Running()) flush_->Collect(true);
}

void TFlashImageFile::AdoptOldFile() {
  struct stat old {};
  if (old_fd_ >= 0 || lstat(old_path_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  struct stat target {};
  if (stat(path_.c_str(), &target) == 0 && target.st_ino == old.st_ino &&
      target.st_dev == old.st_dev) {
    unlink(old_path_.c_str());  // only a second name of the image
    return;
  }
  old_fd_ = open(old_path_.c_str(), O_WRONLY | O_CLOEXEC);
  old_left_ = uint64_t(old.st_size);
}

void TFlashImageFile::ReleaseOld(bool all) {
  if (old_fd_ < 0) return;
  // The file keeps its name until it is empty: removing a file that is
  // still open, or still large, costs a long wait at its last close.
  if (old_left_ > 0 || all) {
    old_left_ = all || old_left_ < kReleaseBytes ? 0 : old_left_ - kReleaseBytes;
    if (ftruncate(old_fd_, off_t(old_left_)) != 0) old_left_ = 0;
    if (!all) return;
  }
  close(old_fd_);
  old_fd_ = -1;
  unlink(old_path_.c_str());
}

void TFlashImageFile::Abort() {
  RetireFlush();
  ReleaseOld(true);
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (dir_fd_ >= 0) {
    close(dir_fd_);
    dir_fd_ = -1;
  }
  // Before the rename the temporary file is ours to remove; after it the
  // new image is in place already.
  if (phase_ == TPhase::kWrite || phase_ == TPhase::kSyncData) unlink(temp_.c_str());
  phase_ = TPhase::kIdle;
  written_.clear();
  data_ = nullptr;
}

bool TFlashImageFile::WriteSector(uint32_t n) {
  const uint64_t at = uint64_t(n) * sector_size_;
  if (!PWriteAll(fd_, data_ + at, sector_size_, off_t(at))) return false;
  written_[n] = true;
  return true;
}

void TFlashImageFile::BeforeModify(uint32_t offset, uint32_t length) {
  if (phase_ != TPhase::kWrite || length == 0 || pending_call_ != nullptr) return;
  const uint32_t first = offset / sector_size_;
  const uint32_t last = (offset + (length - 1)) / sector_size_;
  for (uint32_t n = first; n <= last && n < sector_count_; ++n) {
    if (written_[n]) continue;
    if (!WriteSector(n)) {
      pending_call_ = "write";
      pending_errno_ = errno;
      return;
    }
  }
}

bool TFlashImageFile::StartDataSync(bool wait, THostError* error) {
  data_ = nullptr;
  written_.clear();
  phase_ = TPhase::kSyncData;
  if (!wait && flush_->Start(fd_, true)) return true;
  if (fdatasync(fd_) != 0) return Fail("fdatasync", errno, error);
  return RenameAndSyncDir(wait, error);
}

bool TFlashImageFile::RenameAndSyncDir(bool wait, THostError* error) {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Fail("close", errno, error);
  // The old image keeps a second name through the rename, so the rename does
  // not free its blocks; they go back in slices afterwards.
  const bool kept = old_fd_ < 0 && link(path_.c_str(), old_path_.c_str()) == 0;
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    if (kept) unlink(old_path_.c_str());
    return Fail("rename", err, error);
  }
  if (kept) AdoptOldFile();
  phase_ = TPhase::kSyncDir;
  // Makes the rename itself durable. A failure here leaves a whole file
  // under one of its two names, so it is not reported.
  dir_fd_ = open(DirOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ >= 0 && !wait && flush_->Start(dir_fd_, false)) return true;
  if (dir_fd_ >= 0) fsync(dir_fd_);
  if (wait) ReleaseOld(true);
  Done();
  return true;
}

void TFlashImageFile::Done() {
  if (dir_fd_ >= 0) {
    close(dir_fd_);
    dir_fd_ = -1;
  }
  phase_ = old_fd_ >= 0 ? TPhase::kReleaseOld : TPhase::kIdle;
  if (phase_ == TPhase::kIdle) ++saves_done_;
}

bool TFlashImageFile::Step(THostError* error) {
  last_step_bytes_ = 0;
  if (pending_call_ != nullptr) return Fail(pending_call_, pending_errno_, error);
  if (phase_ != TPhase::kReleaseOld) ReleaseOld(false);
  switch (phase_) {
    case TPhase::kIdle:
      return true;
    case TPhase::kReleaseOld:
      ReleaseOld(false);
      if (old_fd_ < 0) Done();
      return true;
    case TPhase::kWrite: {
      const uint32_t start = cursor_;
      while (cursor_ < sector_count_ && last_step_bytes_ < slice_bytes_) {
        if (!written_[cursor_]) {
          if (!WriteSector(cursor_)) return Fail("write", errno, error);
          last_step_bytes_ += sector_size_;
        }
        ++cursor_;
      }
      StartWriteBack(fd_, uint64_t(start) * sector_size_, uint64_t(cursor_ - start) * sector_size_);
      return cursor_ < sector_count_ || StartDataSync(false, error);
    }
    case TPhase::kSyncData: {
      int err = 0;
      if (!flush_->Collect(false, &err)) return true;
      if (err != 0) return Fail("fdatasync", err, error);
      return RenameAndSyncDir(false, error);
    }
    case TPhase::kSyncDir:
      if (flush_->Collect(false)) Done();
      return true;
  }
  return true;
}

bool TFlashImageFile::Finish(THostError* error) {
  if (pending_call_ != nullptr) return Fail(pending_call_, pending_errno_, error);
  switch (phase_) {
    case TPhase::kIdle:
      return true;
    case TPhase::kWrite:
      for (; cursor_ < sector_count_; ++cursor_) {
        if (!written_[cursor_] && !WriteSector(cursor_)) return Fail("write", errno, error);
      }
      return StartDataSync(true, error);
    case TPhase::kSyncData: {
      int err = 0;
      flush_->Collect(true, &err);
      if (err != 0) return Fail("fdatasync", err, error);
      return RenameAndSyncDir(true, error);
    }
    case TPhase::kSyncDir:
      flush_->Collect(true);
      ReleaseOld(true);
      Done();
      return true;
    case TPhase::kReleaseOld:
      ReleaseOld(true);
      Done();
      return true;
  }
  return true;
}
