// THostStagedFile: the host side of a file replaced atomically by a save
// done in steps (the flash image's), so that no single call holds up the
// tick for long.
//
// The caller drives the save:
// - Begin makes a fresh temporary file beside the target (target + ".tmp",
//   with the target's permissions);
// - WriteAt puts bytes at any offset of it, StartWriteBack hints the kernel
//   to begin writing a range out;
// - StartDataFlush flushes the temporary file: a kernel-side request
//   (Linux AIO fdatasync, served by the kernel's own workers, not by a
//   thread of ours) whose end PollFlush collects on later calls; a host
//   that refuses such requests gets the plain call, which then waits;
// - Replace renames the temporary file over the target. The old file keeps
//   a second name (target + ".old") through the rename and becomes the next
//   save's temporary file: a save overwrites blocks the disk holds already
//   (and pages the host has cached) instead of making a new file and freeing
//   the old one, which on a file system that discards freed blocks held a
//   caller for tens of milliseconds. The price is a second copy of the file
//   on the disk;
// - StartDirFlush makes the rename durable the same way (its failure
//   leaves a whole file under one of its two names and is not reported).
// Until Replace the old file stays whole; Abort drops the temporary file.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_staged_file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/host/host_error.h"

class THostAsyncFlush;

class THostStagedFile {
 public:
  // Where a flush stands.
  enum class TFlush : uint8_t { kRunning, kDone, kFailed };

  explicit THostStagedFile(std::string path);
  ~THostStagedFile();
  THostStagedFile(const THostStagedFile&) = delete;
  THostStagedFile& operator=(const THostStagedFile&) = delete;

  const std::string& Path() const { return path_; }
  // The second name the last save left the replaced file under.
  const std::string& OldPath() const { return old_path_; }
  // The flushes run without holding up the caller.
  bool AsyncFlushes() const;

  // Drops a save under way, then opens the temporary file, sized to size
  // bytes: the replaced file of the last save when there is one.
  bool Begin(uint64_t size, THostError* error);
  // All n bytes at offset of the temporary file.
  bool WriteAt(const uint8_t* data, size_t n, uint64_t offset, THostError* error);
  // Starts writing the range to the disk; only a hint, errors show at the
  // flush.
  void StartWriteBack(uint64_t offset, uint64_t length);

  // The temporary file's data to the disk; with wait (or when the host
  // refuses a kernel-side request) done in place.
  TFlush StartDataFlush(bool wait, THostError* error);
  // The end of the running flush; kDone when none runs.
  TFlush PollFlush(bool wait, THostError* error);
  // Closes the temporary file and renames it over the target.
  bool Replace(THostError* error);
  // The directory's flush after Replace; never fails.
  TFlush StartDirFlush(bool wait);
  // Closes the directory once its flush ended.
  void EndDirFlush();

  // Waits for a running flush and closes the files. A temporary file that
  // has not replaced the target is kept as the next save's (under the name
  // of the replaced file), or removed when there is one already.
  void Abort();

 private:
  // The next save's temporary file: the replaced file of the last save,
  // unless the temporary file is there already. A second name of the target
  // (a save cut short between its two renames) only loses that name.
  void ReuseOldFile();

  std::string path_;
  std::string temp_;
  std::string old_path_;
  int fd_ = -1;
  int dir_fd_ = -1;
  bool replaced_ = false;
  std::unique_ptr<THostAsyncFlush> flush_;
};
