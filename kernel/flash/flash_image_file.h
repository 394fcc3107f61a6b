// TFlashImageFile: the host file that mirrors a flash image, read once and
// saved atomically in slices.
//
// A save never stalls a tick and never leaves a torn file:
// - Begin opens a temporary file beside the target and takes the image as it
//   is at that moment (the snapshot);
// - each Step writes the next slice of sectors (the slice size bounds the
//   work of one tick);
// - then the file's flush to the disk is started and later Steps only look
//   whether it has ended; the file is renamed over the target and the
//   directory's flush is started and awaited the same way. Until the rename
//   the old file stays whole.
// - The old file is kept under a second name for the rename (freeing a
//   large file's blocks inside the rename would hold up the tick) and given
//   back a few megabytes per Step afterwards.
// The flushes run in the kernel (an asynchronous fsync request), not in a
// thread of ours; a host that refuses such requests gets plain flushes,
// which then hold up the tick that makes them.
// The image may change while a save runs: BeforeModify, called before every
// change, first writes the old bytes of each sector the save has not yet
// written, so the file always holds the snapshot. A failure at any point
// abandons the temporary file; the caller keeps its changed flag and tries
// again later.
//
// Finish does what remains of a save at once (for a stop); Abort drops it.
//
// The host's file calls stay here and in kernel/host/linux; the store above
// sees only this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/linux/host_error.h"

class TAsyncFlush;

class TFlashImageFile {
 public:
  enum class TLoad : uint8_t {
    kRead,     // the file was read (perhaps shorter than the image)
    kMissing,  // there is no such file
    kFailed,   // it exists but cannot be read
  };

  // Bytes written per Step unless told otherwise.
  static constexpr uint32_t kDefaultSliceBytes = 512 * 1024;
  // Bytes of the replaced file given back per Step.
  static constexpr uint64_t kReleaseBytes = 2 * 1024 * 1024;

  explicit TFlashImageFile(std::string path);
  ~TFlashImageFile();
  TFlashImageFile(const TFlashImageFile&) = delete;
  TFlashImageFile& operator=(const TFlashImageFile&) = delete;

  const std::string& Path() const { return path_; }

  // At most size bytes from the file's start into data; got becomes the
  // number read.
  TLoad Load(uint8_t* data, uint32_t size, uint32_t& got, THostError* error);

  // ---- saving ----------------------------------------------------------

  // Starts a save of the image (data stays valid and in place until the
  // save ends); false when the temporary file cannot be made.
  bool Begin(const uint8_t* data, uint32_t size, uint32_t sector_size, THostError* error);
  bool Saving() const { return phase_ != TPhase::kIdle; }
  // One slice of the save. Answers false when the save failed (it is then
  // abandoned); Saving() turns false once it is committed.
  bool Step(THostError* error);
  // The rest of the save at once; false when it failed.
  bool Finish(THostError* error);
  void Abort();
  // The old bytes of the range's unsaved sectors go to the file first.
  void BeforeModify(uint32_t offset, uint32_t length);

  void SetSliceBytes(uint32_t bytes) { slice_bytes_ = bytes < 1 ? 1 : bytes; }
  uint32_t SliceBytes() const { return slice_bytes_; }
  // Bytes the last Step wrote (the copies BeforeModify made not counted).
  uint32_t LastStepBytes() const { return last_step_bytes_; }
  uint32_t SavesDone() const { return saves_done_; }
  // The flushes run without holding up the caller.
  bool AsyncFlushes() const;

 private:
  enum class TPhase : uint8_t {
    kIdle,
    kWrite,      // slices of sectors into the temporary file
    kSyncData,   // the temporary file's flush runs
    kSyncDir,    // renamed; the directory's flush runs
    kReleaseOld, // the replaced file's blocks go back, a slice per Step
  };

  bool WriteSector(uint32_t n);
  bool Fail(const char* call, int err, THostError* error);
  // The next phase once every sector is written, or once a flush ended.
  bool StartDataSync(bool wait, THostError* error);
  bool RenameAndSyncDir(bool wait, THostError* error);
  void Done();
  // Waits for a flush still running (so no request outlives its file).
  void RetireFlush();
  // Takes over the file at old_path_ to give its blocks back in slices and
  // then remove it; a second name of the target only loses that name.
  void AdoptOldFile();
  // Gives back one slice (all with all) of the adopted file.
  void ReleaseOld(bool all);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int dir_fd_ = -1;
  std::string old_path_;
  int old_fd_ = -1;
  uint64_t old_left_ = 0;
  TPhase phase_ = TPhase::kIdle;
  std::unique_ptr<TAsyncFlush> flush_;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t sector_size_ = 0;
  uint32_t sector_count_ = 0;
  std::vector<bool> written_;
  uint32_t cursor_ = 0;  // next sector to write
  // A failure while copying old bytes, reported by the next Step.
  const char* pending_call_ = nullptr;
  int pending_errno_ = 0;
  uint32_t slice_bytes_ = kDefaultSliceBytes;
  uint32_t last_step_bytes_ = 0;
  uint32_t saves_done_ = 0;
};
