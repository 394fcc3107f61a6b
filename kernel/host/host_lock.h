// THostDirLock: one program per station directory. The lock is an exclusive
// advisory lock on a file (flock); the kernel drops it when the process
// ends in any way, so a killed program never leaves a stale lock behind.
// The holder writes its process id into the file, for the refusal message
// of the next one.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_lock.cpp.
#pragma once

#include <memory>
#include <string>

#include "kernel/host/host_error.h"

class THostDirLock {
 public:
  ~THostDirLock();
  THostDirLock(const THostDirLock&) = delete;
  THostDirLock& operator=(const THostDirLock&) = delete;

  // Takes the lock of the file at path (created when absent); nil when
  // another process holds it (*holder: the process id it wrote, empty when
  // unknown; *error: EWOULDBLOCK) or the file cannot be opened.
  static std::unique_ptr<THostDirLock> Acquire(const std::string& path, std::string* holder,
                                               THostError* error);
  const std::string& Path() const { return path_; }

 private:
  THostDirLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
};
