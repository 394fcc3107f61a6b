// TFlashImageFile: the host file that mirrors a flash image, read once and
// saved atomically in slices.
//
// A save never stalls a tick and never leaves a torn file:
// - Begin opens a temporary file beside the target and takes the image as it
//   is at that moment (the snapshot);
// - each Step writes the next slice of sectors (the slice size bounds the
//   work of one tick) and starts their write-back; later Steps wait for that
//   write-back a few slices at a time, so the closing flush has little left;
// - the last Step flushes the file, renames it over the target and syncs the
//   directory. Until then the old file stays whole.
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
#include <string>
#include <vector>

#include "kernel/host/linux/host_error.h"

class TFlashImageFile {
 public:
  enum class TLoad : uint8_t {
    kRead,     // the file was read (perhaps shorter than the image)
    kMissing,  // there is no such file
    kFailed,   // it exists but cannot be read
  };

  // Bytes written per Step unless told otherwise.
  static constexpr uint32_t kDefaultSliceBytes = 2 * 1024 * 1024;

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
  bool Saving() const { return fd_ >= 0; }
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

 private:
  enum class TPhase : uint8_t { kWrite, kWaitWriteBack, kCommit };

  bool WriteSector(uint32_t n);
  bool Fail(const char* call, int err, THostError* error);
  bool Commit(THostError* error);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t sector_size_ = 0;
  uint32_t sector_count_ = 0;
  std::vector<bool> written_;
  uint32_t cursor_ = 0;   // next sector to write
  uint32_t synced_ = 0;   // sectors whose write-back was waited for
  TPhase phase_ = TPhase::kWrite;
  // A failure while copying old bytes, reported by the next Step.
  const char* pending_call_ = nullptr;
  int pending_errno_ = 0;
  uint32_t slice_bytes_ = kDefaultSliceBytes;
  uint32_t last_step_bytes_ = 0;
  uint32_t saves_done_ = 0;
};
