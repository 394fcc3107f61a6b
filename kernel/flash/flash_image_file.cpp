/*
 * Loads a flash image from its host file and saves it in small steps while the image may go on
 * changing. Begin takes a snapshot by pointer, without copying; Step or Finish then moves the save
 * through writing, data flush, rename and directory flush. BeforeModify has to run before every
 * change during the write phase, because it puts the old sectors into the staged file while they
 * still exist. cursor_ and written_ record what is already there.
 */
#include "kernel/flash/flash_image_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "kernel/flash/flash_image.h"
#include "kernel/host/host_files.h"
#include "kernel/host/host_staged_file.h"

namespace {

int64_t SteadyNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TFlashImageFile::TLoad LoadFile(const std::string& path, uint8_t* data, uint32_t size,
                                uint32_t& got, THostError* error) {
  got = 0;
  THostError local;
  size_t n = size;
  // n goes in as the room available and comes back as the number of bytes read.
  if (!HostReadFileBlock(path, data, n, &local)) {
    if (error != nullptr) *error = local;
    return local.Errno == ENOENT ? TFlashImageFile::TLoad::kMissing
                                 : TFlashImageFile::TLoad::kFailed;
  }
  got = uint32_t(n);
  return TFlashImageFile::TLoad::kRead;
}

TFlashImageFile::TLoad LoadFileSlices(const std::string& path, TFlashImage& image, uint32_t& got,
                                      THostError* error) {
  got = 0;
  std::vector<uint8_t> slice(std::min(TFlashImageFile::kLoadSliceBytes, image.Size()));
  while (got < image.Size()) {
    const size_t want = std::min<size_t>(slice.size(), image.Size() - got);
    size_t n = want;
    THostError local;
    if (!HostReadFileAt(path, got, slice.data(), n, &local)) {
      if (error != nullptr) *error = local;
      // A file that disappears after the first slice is a failure, not a missing file, since the
      // image is already partly filled.
      return got == 0 && local.Errno == ENOENT ? TFlashImageFile::TLoad::kMissing
                                               : TFlashImageFile::TLoad::kFailed;
    }
    image.LoadBytes(got, slice.data(), uint32_t(n));
    got += uint32_t(n);
    // A short read is taken as the file's end. It still returns kRead, so the caller must compare
    // got with the image size.
    if (n < want) break;
  }
  return TFlashImageFile::TLoad::kRead;
}

}  // namespace

TFlashImageFile::TFlashImageFile(std::string path)
    : path_(std::move(path)), host_(std::make_unique<THostStagedFile>(path_)), now_us_(SteadyNowUs) {}

TFlashImageFile::~TFlashImageFile() { Abort(); }

bool TFlashImageFile::AsyncFlushes() const { return host_->AsyncFlushes(); }

// An empty function restores the steady clock, so Step can call now_us_ without a test.
void TFlashImageFile::SetClock(TNowUs now_us) { now_us_ = now_us ? std::move(now_us) : SteadyNowUs; }

TFlashImageFile::TLoad TFlashImageFile::Load(uint8_t* data, uint32_t size, uint32_t& got,
                                             THostError* error) {
  return LoadFile(path_, data, size, got, error);
}

const std::string& TFlashImageFile::PreviousPath() const { return host_->OldPath(); }

TFlashImageFile::TLoad TFlashImageFile::LoadPrevious(uint8_t* data, uint32_t size, uint32_t& got,
                                                     THostError* error) {
  return LoadFile(PreviousPath(), data, size, got, error);
}

TFlashImageFile::TLoad TFlashImageFile::Load(TFlashImage& image, uint32_t& got,
                                             THostError* error) {
  return LoadFileSlices(path_, image, got, error);
}

TFlashImageFile::TLoad TFlashImageFile::LoadPrevious(TFlashImage& image, uint32_t& got,
                                                     THostError* error) {
  return LoadFileSlices(PreviousPath(), image, got, error);
}

// The cause may be a reference to pending_, so Abort must not reset that member.
bool TFlashImageFile::Fail(THostError* error, const THostError& cause) {
  Abort();
  if (error != nullptr) *error = cause;
  return false;
}

bool TFlashImageFile::Begin(const uint8_t* data, uint32_t size, uint32_t sector_size,
                            THostError* error) {
  Abort();
  // Only whole sectors are accepted, because WriteSector copies a full sector from the snapshot.
  if (data == nullptr || sector_size == 0 || size % sector_size != 0) {
    return HostFailWith("open", EINVAL, error);
  }
  if (!host_->Begin(size, error)) return false;
  phase_ = TPhase::kWrite;
  data_ = data;
  size_ = size;
  sector_size_ = sector_size;
  sector_count_ = size / sector_size;
  written_.assign(sector_count_, false);
  cursor_ = 0;
  // An error kept by BeforeModify is cleared here; until then Step and Finish go on reporting it.
  pending_ = THostError{};
  last_step_bytes_ = 0;
  return true;
}

void TFlashImageFile::Abort() {
  host_->Abort();
  phase_ = TPhase::kIdle;
  written_.clear();
  data_ = nullptr;
}

bool TFlashImageFile::WriteSector(uint32_t n, THostError* error) {
  const uint64_t at = uint64_t(n) * sector_size_;
  if (!host_->WriteAt(data_ + at, sector_size_, at, error)) return false;
  written_[n] = true;
  return true;
}

bool TFlashImageFile::WriteChunk(THostError* error) {
  const uint32_t n = cursor_ / sector_size_;
  const uint32_t sector_end = (n + 1) * sector_size_;
  // Skipping adds nothing to last_step_bytes_, so the slice limit counts only bytes written here.
  if (written_[n]) {
    // BeforeModify wrote it whole already.
    cursor_ = sector_end;
    return true;
  }
  // A chunk stops at the sector's end, so that the sector can be marked written as soon as the
  // cursor gets there.
  const uint32_t length = std::min({kChunkBytes, slice_bytes_, sector_end - cursor_});
  if (!host_->WriteAt(data_ + cursor_, length, cursor_, error)) return false;
  cursor_ += length;
  last_step_bytes_ += length;
  if (cursor_ == sector_end) written_[n] = true;
  return true;
}

void TFlashImageFile::BeforeModify(uint32_t offset, uint32_t length) {
  // Once writing is over the staged file holds the full snapshot and changes need no copy. After
  // an error the save is lost anyway.
  if (phase_ != TPhase::kWrite || length == 0 || pending_.Failed()) return;
  const uint32_t first = offset / sector_size_;
  // Uses the last byte touched: with 65,536-byte sectors, offset 65,530 and length 6 stay within
  // sector 0.
  const uint32_t last = (offset + (length - 1)) / sector_size_;
  for (uint32_t n = first; n <= last && n < sector_count_; ++n) {
    // A sector the cursor is in gets its written part again: the same
    // snapshot bytes, as nothing changed them yet.
    if (written_[n]) continue;
    // There is no way to report a failure to the code making the change, so it waits in pending_
    // for the next Step or Finish.
    if (!WriteSector(n, &pending_)) return;
  }
}

bool TFlashImageFile::StartDataSync(bool wait, THostError* error) {
  // All bytes are in the staged file now, so the image's memory is no longer needed by this save.
  data_ = nullptr;
  written_.clear();
  phase_ = TPhase::kSyncData;
  THostError cause;
  switch (host_->StartDataFlush(wait, &cause)) {
    case THostStagedFile::TFlush::kRunning:
      return true;
    case THostStagedFile::TFlush::kFailed:
      return Fail(error, cause);
    case THostStagedFile::TFlush::kDone:
      break;
  }
  return RenameAndSyncDir(wait, error);
}

bool TFlashImageFile::RenameAndSyncDir(bool wait, THostError* error) {
  THostError cause;
  // Reached once the data flush is over, so the final name is not given to a file whose contents
  // are still being flushed.
  if (!host_->Replace(&cause)) return Fail(error, cause);
  phase_ = TPhase::kSyncDir;
  // Makes the rename itself durable.
  if (host_->StartDirFlush(wait) == THostStagedFile::TFlush::kRunning) return true;
  Done();
  return true;
}

void TFlashImageFile::Done() {
  host_->EndDirFlush();
  phase_ = TPhase::kIdle;
  ++saves_done_;
}

bool TFlashImageFile::Step(THostError* error) {
  last_step_bytes_ = 0;
  if (pending_.Failed()) return Fail(error, pending_);
  switch (phase_) {
    case TPhase::kIdle:
      return true;
    case TPhase::kWrite: {
      const uint32_t start = cursor_;
      // The clock is read only when a time budget is set.
      const int64_t began = step_budget_us_ > 0 ? now_us_() : 0;
      THostError cause;
      while (cursor_ < size_ && last_step_bytes_ < slice_bytes_) {
        if (!WriteChunk(&cause)) return Fail(error, cause);
        // Tested after a chunk, so even a tiny budget lets each step move forward.
        if (step_budget_us_ > 0 && now_us_() - began >= step_budget_us_) break;
      }
      host_->StartWriteBack(start, cursor_ - start);
      // The step that writes the last byte also starts the flush, without waiting for it.
      return cursor_ < size_ || StartDataSync(false, error);
    }
    case TPhase::kSyncData: {
      THostError cause;
      switch (host_->PollFlush(false, &cause)) {
        case THostStagedFile::TFlush::kRunning:
          return true;
        case THostStagedFile::TFlush::kFailed:
          return Fail(error, cause);
        case THostStagedFile::TFlush::kDone:
          break;
      }
      return RenameAndSyncDir(false, error);
    }
    case TPhase::kSyncDir:
      // A failed directory flush ends the save like a finished one, because the file has already
      // been replaced.
      if (host_->PollFlush(false, nullptr) != THostStagedFile::TFlush::kRunning) Done();
      return true;
  }
  return true;
}

// Completes from whatever phase Step had reached, ignoring the slice total and time budget and
// waiting for each flush.
bool TFlashImageFile::Finish(THostError* error) {
  if (pending_.Failed()) return Fail(error, pending_);
  switch (phase_) {
    case TPhase::kIdle:
      return true;
    case TPhase::kWrite: {
      THostError cause;
      while (cursor_ < size_) {
        if (!WriteChunk(&cause)) return Fail(error, cause);
      }
      return StartDataSync(true, error);
    }
    case TPhase::kSyncData: {
      THostError cause;
      if (host_->PollFlush(true, &cause) == THostStagedFile::TFlush::kFailed) {
        return Fail(error, cause);
      }
      return RenameAndSyncDir(true, error);
    }
    case TPhase::kSyncDir:
      host_->PollFlush(true, nullptr);
      Done();
      return true;
  }
  return true;
}
