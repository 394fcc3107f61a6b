#include "kernel/flash/flash_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/host/linux/posix_files.h"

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

// Makes the rename itself durable; a failure here leaves a whole file under
// one of its two names, so it is not reported.
void SyncDir(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Starts (or, with wait, waits for) the write-back of a range, so the
// closing flush has little left to do. Only a hint: errors show at the
// flush.
void WriteBack(int fd, uint64_t offset, uint64_t length, bool wait) {
#ifdef SYNC_FILE_RANGE_WRITE
  unsigned flags = SYNC_FILE_RANGE_WRITE;
  if (wait) flags |= SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER;
  sync_file_range(fd, off64_t(offset), off64_t(length), flags);
#else
  (void)fd, (void)offset, (void)length, (void)wait;
#endif
}

}  // namespace

TFlashImageFile::TFlashImageFile(std::string path) : path_(std::move(path)) {}

TFlashImageFile::~TFlashImageFile() { Abort(); }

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
  const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return HostFail("open", error);
  // A replaced file keeps its permissions.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  data_ = data;
  size_ = size;
  sector_size_ = sector_size;
  sector_count_ = size / sector_size;
  written_.assign(sector_count_, false);
  cursor_ = 0;
  synced_ = 0;
  phase_ = TPhase::kWrite;
  pending_call_ = nullptr;
  pending_errno_ = 0;
  last_step_bytes_ = 0;
  return true;
}

void TFlashImageFile::Abort() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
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
  if (fd_ < 0 || length == 0 || pending_call_ != nullptr) return;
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

bool TFlashImageFile::Step(THostError* error) {
  last_step_bytes_ = 0;
  if (fd_ < 0) return true;
  if (pending_call_ != nullptr) return Fail(pending_call_, pending_errno_, error);
  switch (phase_) {
    case TPhase::kWrite: {
      const uint32_t start = cursor_;
      while (cursor_ < sector_count_ && last_step_bytes_ < slice_bytes_) {
        if (!written_[cursor_]) {
          if (!WriteSector(cursor_)) return Fail("write", errno, error);
          last_step_bytes_ += sector_size_;
        }
        ++cursor_;
      }
      WriteBack(fd_, uint64_t(start) * sector_size_,
                uint64_t(cursor_ - start) * sector_size_, false);
      if (cursor_ >= sector_count_) phase_ = TPhase::kWaitWriteBack;
      return true;
    }
    case TPhase::kWaitWriteBack: {
      // Write-back started slices ago is usually done: a few slices a pass.
      const uint32_t per_step = slice_bytes_ / sector_size_ * 4 + 1;
      const uint32_t end = synced_ + per_step < sector_count_ ? synced_ + per_step : sector_count_;
      WriteBack(fd_, uint64_t(synced_) * sector_size_, uint64_t(end - synced_) * sector_size_,
                true);
      synced_ = end;
      if (synced_ >= sector_count_) phase_ = TPhase::kCommit;
      return true;
    }
    case TPhase::kCommit:
      return Commit(error);
  }
  return true;
}

bool TFlashImageFile::Commit(THostError* error) {
  if (fdatasync(fd_) != 0) return Fail("fdatasync", errno, error);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp_.c_str());
    return HostFailWith("close", err, error);
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    unlink(temp_.c_str());
    return HostFailWith("rename", err, error);
  }
  SyncDir(DirOf(path_));
  written_.clear();
  data_ = nullptr;
  ++saves_done_;
  return true;
}

bool TFlashImageFile::Finish(THostError* error) {
  if (fd_ < 0) return true;
  if (pending_call_ != nullptr) return Fail(pending_call_, pending_errno_, error);
  for (; cursor_ < sector_count_; ++cursor_) {
    if (!written_[cursor_] && !WriteSector(cursor_)) return Fail("write", errno, error);
  }
  return Commit(error);
}
