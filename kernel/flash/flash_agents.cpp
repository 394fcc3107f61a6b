/*
 * Carries out changes to the emulated flash store in small steps: each agent does a little work
 * per Step, which returns true while there is more to do. Writing and renaming build a whole
 * sector in memory, let ChooseTarget pick where it goes and program it with repeated CopyChunk
 * calls. A replaced sector is normally trashed only after its successor is fully copied; a write
 * short of free sectors erases its old ones first. Deleting, clearing a sector and writing the
 * hardware header work on whole sectors and need no chunked copy.
 */
#include "kernel/flash/flash_agents.h"

#include <algorithm>
#include <cstring>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/little_endian.h"
#include "kernel/lib/number_text.h"

namespace {

std::string Id3(uint16_t id) { return IntToTextPadded(id, 3); }

std::string Percent(uint8_t progress) { return IntToText(progress) + "%"; }

using little_endian::Put32;


}  // namespace

// ---------------------------------------------------------------------------
// TFlashAgent

TFlashAgent::TFlashAgent(TNodFlashDisk& store, TNodFlashFile* file, uint16_t file_id)
    : store_(store), file_(file), file_id_(file_id) {}

bool TFlashAgent::Step() {
  ++steps_;
  return DoStep();
}

// Cuts the text to kFlashAgentTextMax bytes, so an agent's DescribeText may build in a long file
// name without checking.
std::string TFlashAgent::Describe() const {
  std::string text = DescribeText();
  if (text.size() > kFlashAgentTextMax) text.resize(kFlashAgentTextMax);
  return text;
}

std::string TFlashAgent::DescribeText() const { return Percent(progress_); }

// Picks the sector for one part and sets up the copy that CopyChunk then carries out. The part's
// old sector is preferred: identical bytes need no copy, and bytes that can be programmed over it
// reuse it. Otherwise a free sector is taken. Only the pointer to the bytes is kept, so the caller
// must leave them unchanged until the copy is done.
TFlashAgent::TTarget TFlashAgent::ChooseTarget(uint16_t part, const uint8_t* bytes) {
  TFlashImage& image = store_.Image();
  const uint32_t size = image.SectorSize();
  bool chosen = false;
  uint16_t target = 0;
  if (part < parts_.Count()) {
    TFlashPartEntry& entry = parts_.Entries[part];
    // Assumed until proven otherwise: an entry left in this state tells Copy that the new part
    // went to another sector and the old one must be trashed.
    entry.State = kPartPassedOver;
    const uint8_t* old = image.Data() + image.SectorOffset(entry.Sector);
    bool identical = false;
    const bool can = FlashCanProgram(bytes, old, size, identical);
    if (identical) {
      entry.State = kPartKept;
      return TTarget::kKept;
    }
    if (can) {
      entry.State = kPartProgrammed;
      target = entry.Sector;
      chosen = true;
    }
  }
  if (!chosen && !image.FirstFreeSector(target)) return TTarget::kNoSpace;
  copy_source_ = bytes;
  copy_target_ = image.SectorOffset(target);
  copy_left_ = size;
  target_sector_ = target;
  return TTarget::kChosen;
}

// Programs at most kFlashCopyChunk bytes, which bounds the work of one step. On failure the
// positions stay where they were and the caller ends the agent.
bool TFlashAgent::CopyChunk() {
  const uint32_t n = std::min(copy_left_, kFlashCopyChunk);
  if (!store_.Image().Program(copy_source_, copy_target_, n)) return false;
  copy_source_ += n;
  copy_target_ += n;
  copy_left_ -= n;
  return true;
}

// ---------------------------------------------------------------------------
// Write

bool TFlashBytesSource::Read(uint32_t offset, uint8_t* out, uint32_t n) {
  // The sum is taken in 64 bits, since a 32-bit offset plus n could wrap round and pass the check.
  // A range past the end is refused whole, never read short.
  if (uint64_t(offset) + n > bytes_.size()) return false;
  std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

TFlashAgentWrite::TFlashAgentWrite(TNodFlashDisk& store, TNodFlashFile& file, const uint8_t* bytes,
                                   uint32_t length)
    : TFlashAgentWrite(store, file,
                       std::make_unique<TFlashBytesSource>(std::string_view(
                           reinterpret_cast<const char*>(bytes), length))) {}

// The length is fixed here and read from source_, because the parameter has been moved from by
// then. No source counts as length 0.
TFlashAgentWrite::TFlashAgentWrite(TNodFlashDisk& store, TNodFlashFile& file,
                                   std::unique_ptr<TFlashWriteSource> source)
    : TFlashAgent(store, &file, file.FileId()),
      source_(std::move(source)),
      length_(source_ != nullptr ? source_->Length() : 0),
      sector_(store.Image().SectorSize(), 0xFF),
      file_name_(file.FileName()) {}

bool TFlashAgentWrite::DoStep() {
  if (file_ == nullptr) return false;  // the file went away
  switch (step_state_) {
    case kPlan:
      Plan();
      break;
    case kEraseOld:
      EraseOld();
      break;
    case kNextPart:
      NextPart();
      break;
    case kCopy:
      Copy();
      break;
    case kFinish:
      // The result reaches the file only in this step, so every outcome, good or bad, has to pass
      // through kFinish to release the file from its busy state.
      file_->SetFileState(result_);
      step_state_ = kFinished;
      return false;
    default:
      return false;
  }
  return true;
}

// The smaller of the file's own part count and the parts found in the image; a negative count is
// taken as 0.
uint16_t TFlashAgentWrite::ReusableParts() const {
  const int32_t counted = std::max<int32_t>(file_->PartCount(), 0);
  return uint16_t(std::min<int32_t>(counted, parts_.Count()));
}

// Decides before any sector is touched whether the file fits, so a write refused as full leaves
// the old version's sectors alone.
void TFlashAgentWrite::Plan() {
  TFlashImage& image = store_.Image();
  parts_ = store_.CheckFile(file_id_);
  file_->SetFileState(kFileBusy);
  const uint64_t payload = image.Payload();
  // Rounds up to whole sectors, the first part also carrying kFlashFirstPartExtra bytes. With a
  // payload of 1000 and an extra of 40, 2000 bytes need (2000 + 40 + 999) / 1000 = 3 parts.
  const uint64_t needed = (uint64_t(Length()) + kFlashFirstPartExtra + payload - 1) / payload;
  const uint64_t free = image.FreeSectorCount();
  auto begin_parts = [this] {
    file_->SetSize(0);
    file_->SetPartCount(0);
    position_ = 0;
    part_ = 0;
    result_ = kFileErrNotFound;
    step_state_ = kNextPart;
  };
  if (needed > kFlashMaxParts) {
    result_ = kFileErrFull;
    step_state_ = kFinish;
  } else if (needed < free) {
    begin_parts();
  } else if (needed < free + ReusableParts()) {
    // Only the old sectors that will really be freed count, so the write
    // never ends "full" after its old version is gone.
    counter_ = 0;
    step_state_ = kEraseOld;
  } else {
    result_ = kFileErrFull;
    step_state_ = kFinish;
  }
}

// Erases one old sector per step. The entries stay in parts_, so NextPart still considers these
// sectors first when it places the new parts.
void TFlashAgentWrite::EraseOld() {
  if (counter_ < ReusableParts()) {
    TFlashImage& image = store_.Image();
    image.EraseSector(image.SectorOffset(parts_.Entries[counter_].Sector));
    ++counter_;
    return;
  }
  file_->SetSize(0);
  file_->SetPartCount(0);
  position_ = 0;
  part_ = 0;
  result_ = kFileErrNotFound;
  step_state_ = kNextPart;
}

// Fills sector_ with the next part and moves position_ on. With a payload of 1000, an extra of 40
// and 2000 bytes, the parts take 960, 1000 and 40 bytes, and only the third is marked
// kFlashStatusLast. An empty file gives one part without data, marked last.
bool TFlashAgentWrite::PrepareSector() {
  TFlashImage& image = store_.Image();
  const uint32_t payload = image.Payload();
  const uint32_t length = Length();
  const bool first = part_ == 0;
  uint64_t c = uint64_t(length - position_) + (first ? kFlashFirstPartExtra : 0);
  if (c > payload) c = payload;
  const uint32_t d = uint32_t(first ? c - kFlashFirstPartExtra : c);
  TFlashSectorHeader header;
  header.FileId = file_id_;
  header.Part = part_;
  header.Length = uint32_t(c);
  header.Status = position_ + d < length ? kFlashStatusMore : kFlashStatusLast;
  EncodeSectorHeader(header, sector_.data());
  uint32_t at = kFlashSectorHeaderSize;
  if (first) {
    EncodeNameField(FlashStoredName(file_name_), sector_.data() + kFlashNameOffset);
    const uint32_t date = uint32_t(LocalNow());
    Put32(sector_.data() + kFlashDateOffset, date);
    file_->SetDate(date);
    at = kFlashFirstDataOffset;
  }
  // A failed read returns before position_ moves, and NextPart then ends the write with
  // kFileErrWrite.
  if (d > 0 && (source_ == nullptr || !source_->Read(position_, sector_.data() + at, d))) {
    return false;
  }
  // The rest is set to 0xFF, so that no bytes of the previous part, still in the shared buffer,
  // get into this one.
  std::memset(sector_.data() + at + d, 0xFF, sector_.size() - at - d);
  position_ += d;
  return true;
}

void TFlashAgentWrite::NextPart() {
  // The test for part 0 lets an empty file through once: its first part holds the name and the
  // date.
  if (position_ < Length() || part_ == 0) {
    if (!PrepareSector()) {
      result_ = kFileErrWrite;
      step_state_ = kFinish;
      return;
    }
    switch (ChooseTarget(part_, sector_.data())) {
      case TTarget::kChosen:
        result_ = kFileBusy;
        step_state_ = kCopy;
        return;
      case TTarget::kNoSpace:
        result_ = kFileErrFull;
        step_state_ = kFinish;
        return;
      case TTarget::kKept:
        // The part is in the image already: it counts as written.
        file_->SetSize(Length());
        file_->SetPartCount(int16_t(part_ + 1));
        ++part_;
        SetProgress();
        return;
    }
  }
  // The whole source is written: the old version's surplus parts become
  // trash, one per step.
  if (part_ < parts_.Count()) {
    const uint16_t old = parts_.Entries[part_].Sector;
    // The header is read again because EraseOld may have emptied the sector since the plan; only a
    // sector still holding a valid part of this file is trashed.
    const TFlashSectorHeader h = store_.Image().SectorHeader(old);
    if (h.FileId == file_id_ && h.State() == kSectorValid) store_.TrashSector(old);
    ++part_;
    return;
  }
  progress_ = 100;
  result_ = kFileOk;
  step_state_ = kFinish;
}

// Copies one chunk per step and books the part, in size and part count, only when its whole sector
// is programmed.
void TFlashAgentWrite::Copy() {
  if (!CopyChunk()) {
    result_ = kFileErrWrite;
    step_state_ = kFinish;
    return;
  }
  if (CopyDone()) {
    file_->SetSize(Length());
    file_->SetPartCount(int16_t(part_ + 1));
    // The old sector goes only now, with its replacement complete. A part programmed in place has
    // another state and is skipped, as trashing its entry would destroy the new data.
    if (part_ < parts_.Count() && parts_.Entries[part_].State == kPartPassedOver) {
      store_.TrashSector(parts_.Entries[part_].Sector);
    }
    ++part_;
    step_state_ = kNextPart;
  }
  SetProgress();
}

uint64_t TFlashAgentWrite::PendingBytes() const {
  // Relies on the order of the step states: kFinish and those after it mean that nothing is left
  // to write.
  if (step_state_ >= kFinish || file_ == nullptr) return 0;
  const uint64_t payload = store_.Image().Payload();
  if (payload == 0) return 0;
  const uint64_t needed = (uint64_t(Length()) + kFlashFirstPartExtra + payload - 1) / payload;
  // Counts whole sectors: 3 needed with part_ at 1 and a payload of 1000 gives 2000. While surplus
  // old parts are trashed part_ can exceed needed, and the test keeps the unsigned difference from
  // wrapping.
  return needed > part_ ? (needed - part_) * payload : 0;
}

void TFlashAgentWrite::SetProgress() {
  const uint32_t length = Length();
  // Short files show 100 at once, which also keeps a length of 0 out of the division below.
  if (length <= 100) {
    progress_ = 100;
    return;
  }
  // Multiplied in 64 bits: at position 50,000,000 the product is 5,000,000,000, too large for 32
  // bits.
  const uint64_t p = uint64_t(position_) * 100 / length;
  progress_ = uint8_t(std::min<uint64_t>(p, 100));
}

std::string TFlashAgentWrite::DescribeText() const {
  return "Write  File ID=" + Id3(file_id_) + " \"" + file_name_ + "\" (" +
         IntToTextGrouped(int32_t(position_)) + "/" + IntToTextGrouped(int32_t(Length())) +
         ") = " + Percent(progress_);
}

// ---------------------------------------------------------------------------
// Rename

TFlashAgentRename::TFlashAgentRename(TNodFlashDisk& store, TNodFlashFile& file,
                                     std::string new_name)
    : TFlashAgent(store, &file, file.FileId()),
      sector_(store.Image().SectorSize(), 0xFF),
      new_name_(std::move(new_name)) {}

// Only the first part holds the name, so a rename rewrites that one sector: state 0 builds and
// places it, state 1 copies it in chunks, and the last retires the old sector.
bool TFlashAgentRename::DoStep() {
  if (file_ == nullptr) return false;
  TFlashImage& image = store_.Image();
  switch (step_state_) {
    case 0: {
      parts_ = store_.CheckFile(file_id_);
      uint16_t first = 0;
      if (!image.FindPart(file_id_, 0, first) || image.SectorHeader(first).Length == 0) {
        file_->SetFileState(kFileErrNotFound);
        return false;
      }
      old_first_ = first;
      std::memcpy(sector_.data(), image.Data() + image.SectorOffset(first), sector_.size());
      // Compared in the form the sector stores, so two names that are stored alike count as the
      // same name.
      const std::string stored = FlashStoredName(new_name_);
      if (stored == DecodeNameField(sector_.data() + kFlashNameOffset)) {
        file_->SetFileState(kFileErrNotFound);
        return false;
      }
      EncodeNameField(stored, sector_.data() + kFlashNameOffset);
      if (ChooseTarget(0, sector_.data()) != TTarget::kChosen) {
        file_->SetFileState(kFileErrFull);
        return false;
      }
      file_->SetFileState(kFileBusy);
      step_state_ = 1;
      return true;
    }
    case 1:
      if (!CopyChunk()) {
        file_->SetFileState(kFileErrWrite);
        return false;
      }
      progress_ = uint8_t(100 - uint64_t(copy_left_) * 100 / image.SectorSize());
      if (CopyDone()) step_state_ = 2;
      return true;
    default:
      // When the new name could be programmed over the old sector, both are the same sector and it
      // must not be trashed.
      if (target_sector_ != old_first_) store_.TrashSector(old_first_);
      file_->SetFileState(kFileOk);
      progress_ = 100;
      return false;
  }
}

std::string TFlashAgentRename::DescribeText() const {
  return "Rename File ID=" + Id3(file_id_) + " to \"" + new_name_ + "\" " + Percent(progress_);
}

// ---------------------------------------------------------------------------
// Delete

TFlashAgentDelete::TFlashAgentDelete(TNodFlashDisk& store, uint16_t file_id)
    : TFlashAgent(store, nullptr, file_id) {
  // The name is taken now for the description, as the file's node may be gone by the time the step
  // runs.
  const TNodFlashFile* file = file_id == 0 ? nullptr : store.FileById(file_id);
  name_ = file != nullptr ? file->FileName() : "???";
}

// Trashes every sector of the file in a single step. File ID 0 stands for no file and changes
// nothing.
bool TFlashAgentDelete::DoStep() {
  if (file_id_ != 0) {
    TFlashImage& image = store_.Image();
    TFlashSectorHeader h;
    for (uint32_t n = 0; n <= image.HighestFileSector(); ++n) {
      if (!image.FileSectorHeader(n, h)) continue;
      // Trash already waits for its erase (or the scrubber).
      if (h.FileId == file_id_ && h.State() != kSectorTrash) store_.TrashSector(uint16_t(n));
    }
  }
  progress_ = 100;
  return false;
}

std::string TFlashAgentDelete::DescribeText() const {
  return "Delete File ID=" + Id3(file_id_) + " \"" + name_ + "\" " + Percent(progress_);
}

// ---------------------------------------------------------------------------
// Sector erase

TFlashAgentClearSector::TFlashAgentClearSector(TNodFlashDisk& store, uint16_t sector,
                                               bool trash_only)
    : TFlashAgent(store, nullptr, 0), sector_(sector), trash_only_(trash_only) {}

// The first step only shows 50 %; the erase comes in the second.
bool TFlashAgentClearSector::DoStep() {
  if (step_state_ == 0) {
    step_state_ = 1;
    progress_ = 50;
    return true;
  }
  TFlashImage& image = store_.Image();
  uint32_t offset = 0;
  uint16_t status = 0;
  // The state is in the low three bits of the status. It is read at the moment of erasing, so with
  // trash_only_ a sector put to another use since the agent was made is left alone.
  const bool still_trash = image.SectorStatus(sector_, status) && (status & 7) == kSectorTrash;
  if (image.SectorAddress(sector_, offset) && (!trash_only_ || still_trash)) {
    image.EraseSector(offset);
  }
  store_.SetLastEraseError(false);
  progress_ = 100;
  return false;
}

std::string TFlashAgentClearSector::DescribeText() const {
  return "Clear Sector ID=" + IntToText(sector_) + " " + Percent(progress_);
}

// ---------------------------------------------------------------------------
// Hardware header

TFlashAgentZ4HH::TFlashAgentZ4HH(TNodFlashDisk& store, const THardwareHeader& header)
    : TFlashAgent(store, nullptr, 0), header_(EncodeHardwareHeader(header)) {}

bool TFlashAgentZ4HH::DoStep() {
  TFlashImage& image = store_.Image();
  const uint32_t size = image.SectorSize();
  const uint32_t last = image.SectorOffset(image.LastSector());
  const uint32_t header = image.SectorOffset(image.HeaderSector());
  // The last sector is copied to memory before the erase, because its other contents must survive;
  // only the header bytes near its end are replaced. The same buffer then goes to both sectors,
  // which makes them identical.
  std::vector<uint8_t> buffer(image.Data() + last, image.Data() + last + size);
  std::memcpy(buffer.data() + (size - kFlashHardHeaderFromEnd), header_.data(), header_.size());
  image.EraseSector(header);
  image.EraseSector(last);
  image.Program(buffer.data(), header, size);
  image.Program(buffer.data(), last, size);
  progress_ = 100;
  return false;
}

std::string TFlashAgentZ4HH::DescribeText() const { return "Write Z4HH " + Percent(progress_); }
