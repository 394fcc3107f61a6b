// TFlashImageFile: the host file that mirrors a flash image, read once and
// saved atomically in small steps.
//
// A save never stalls a tick and never leaves a torn file:
// - Begin opens a temporary file beside the target and takes the image as it
//   is at that moment (the snapshot);
// - each Step writes the next bytes of the image in chunks of 64 KB, and
//   stops at its byte limit or as soon as its time budget is spent, so the
//   work of one tick stays small whatever the disk and the machine's load;
// - then the file's flush to the disk is started and later Steps only look
//   whether it has ended; the file is renamed over the target and the
//   directory's flush is started and awaited the same way. Until the rename
//   the old file stays whole.
// - The replaced file is kept under a second name and becomes the next
//   save's temporary file, so a save overwrites blocks the disk holds
//   already: neither allocating a new file nor freeing the old one holds up
//   a tick.
// The image may change while a save runs: BeforeModify, called before every
// change, first writes the old bytes of each sector the save has not yet
// written whole, so the file always holds the snapshot. A failure at any
// point abandons the temporary file; the caller keeps its changed flag and
// tries again later.
//
// Finish does what remains of a save at once (for a stop); Abort drops it.
//
// The host's file calls are THostStagedFile's (kernel/host/linux); this
// class decides what goes to the file and when.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/host_error.h"

class TFlashImage;
class THostStagedFile;

class TFlashImageFile {
 public:
  enum class TLoad : uint8_t {
    kRead,     // the file was read (perhaps shorter than the image)
    kMissing,  // there is no such file
    kFailed,   // it exists but cannot be read
  };

  // Bytes of one host read while loading into an image.
  static constexpr uint32_t kLoadSliceBytes = 256 * 1024;
  // Bytes of one host write; the time budget is looked at between them.
  static constexpr uint32_t kChunkBytes = 64 * 1024;
  // Bytes written per Step at most unless told otherwise.
  static constexpr uint32_t kDefaultSliceBytes = 1024 * 1024;
  // Time after which a Step writes no further chunk (0: no time bound).
  static constexpr int64_t kDefaultStepBudgetUs = 1500;
  // Monotonic microseconds; the host's steady clock unless a test sets one.
  using TNowUs = std::function<int64_t()>;

  explicit TFlashImageFile(std::string path);
  ~TFlashImageFile();
  TFlashImageFile(const TFlashImageFile&) = delete;
  TFlashImageFile& operator=(const TFlashImageFile&) = delete;

  const std::string& Path() const { return path_; }

  // At most size bytes from the file's start into data; got becomes the
  // number read.
  TLoad Load(uint8_t* data, uint32_t size, uint32_t& got, THostError* error);
  // The previous image: the file the last save replaced, which it keeps
  // beside the target (until the next save begins).
  const std::string& PreviousPath() const;
  TLoad LoadPrevious(uint8_t* data, uint32_t size, uint32_t& got, THostError* error);
  // The same into a blank image, slice by slice (TFlashImage::LoadBytes):
  // the erased stretches of the file take the image no memory.
  TLoad Load(TFlashImage& image, uint32_t& got, THostError* error);
  TLoad LoadPrevious(TFlashImage& image, uint32_t& got, THostError* error);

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
  // A Step writes at least one chunk, then none once budget_us have passed.
  void SetStepBudgetUs(int64_t budget_us) { step_budget_us_ = budget_us < 0 ? 0 : budget_us; }
  int64_t StepBudgetUs() const { return step_budget_us_; }
  void SetClock(TNowUs now_us);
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
  };

  bool WriteSector(uint32_t n, THostError* error);
  // The next chunk at the cursor; false when the write failed.
  bool WriteChunk(THostError* error);
  bool Fail(THostError* error, const THostError& cause);
  // The next phase once every sector is written, or once a flush ended.
  bool StartDataSync(bool wait, THostError* error);
  bool RenameAndSyncDir(bool wait, THostError* error);
  void Done();

  std::string path_;
  std::unique_ptr<THostStagedFile> host_;
  TPhase phase_ = TPhase::kIdle;
  TNowUs now_us_;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t sector_size_ = 0;
  uint32_t sector_count_ = 0;
  // Sectors whose snapshot bytes are all in the file.
  std::vector<bool> written_;
  uint32_t cursor_ = 0;  // next byte to write
  // A failure while copying old bytes, reported by the next Step.
  THostError pending_;
  uint32_t slice_bytes_ = kDefaultSliceBytes;
  int64_t step_budget_us_ = kDefaultStepBudgetUs;
  uint32_t last_step_bytes_ = 0;
  uint32_t saves_done_ = 0;
};
