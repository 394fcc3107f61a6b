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
// - Replace renames the temporary file over the target. The old image
//   keeps a second name (target + ".old") through the rename, so the
//   rename does not free its blocks; ReleaseOld gives them back a slice at
//   a time and then removes that name;
// - StartDirFlush makes the rename durable the same way (its failure
//   leaves a whole file under one of its two names and is not reported).
// Until Replace the old file stays whole; Abort drops the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/host/linux/host_error.h"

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
  // The flushes run without holding up the caller.
  bool AsyncFlushes() const;

  // Drops a save under way, then opens a fresh temporary file. A replaced
  // file that a crash left behind is taken over for release.
  bool Begin(THostError* error);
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

  // Gives back one slice of the replaced file (all with all); true while
  // some of it is left.
  bool ReleaseOld(bool all);
  bool HoldsOld() const { return old_fd_ >= 0; }
  // Bytes given back per ReleaseOld.
  void SetReleaseBytes(uint64_t bytes) { release_bytes_ = bytes < 1 ? 1 : bytes; }

  // Waits for a running flush, closes the files; removes the temporary file
  // unless it has replaced the target. The replaced file is given back.
  void Abort();

 private:
  // Takes over the file at old_path_ to give its blocks back in slices and
  // then remove it; a second name of the target only loses that name.
  void AdoptOldFile();

  std::string path_;
  std::string temp_;
  std::string old_path_;
  int fd_ = -1;
  int dir_fd_ = -1;
  int old_fd_ = -1;
  uint64_t old_left_ = 0;
  uint64_t release_bytes_ = 512 * 1024;
  bool replaced_ = false;
  std::unique_ptr<THostAsyncFlush> flush_;
};
