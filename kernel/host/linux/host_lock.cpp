#include "kernel/host/host_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

std::string ReadHolder(int fd) {
  char text[32];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string holder(text, size_t(n));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
  for (char c : holder) {
    if (c < '0' || c > '9') return {};
  }
  return holder;
}

}  // namespace

THostDirLock::~THostDirLock() {
  // Closing the descriptor drops the lock; the file stays for the next one.
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<THostDirLock> THostDirLock::Acquire(const std::string& path, std::string* holder,
                                                    THostError* error) {
  if (holder != nullptr) holder->clear();
  // Close-on-exec: a program the station starts must not keep the lock
  // after the station is gone.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    HostFail("open", error);
    return nullptr;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    if (holder != nullptr && err == EWOULDBLOCK) *holder = ReadHolder(fd);
    close(fd);
    HostFailWith("flock", err, error);
    return nullptr;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
    // The lock holds all the same; only the next refusal's message is poorer.
  }
  return std::unique_ptr<THostDirLock>(new THostDirLock(path, fd));
}
