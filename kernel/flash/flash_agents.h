// The flash store's agents: queued jobs that make every change of the image,
// one step per scheduler pass (TNodFlashDisk runs the head of its queue).
//
// Kinds: write a file's contents, rename a file, delete a file, erase a
// sector, write the hardware header. No step copies more than 32,768 bytes
// into the image, so a pass stays short whatever the file size.
//
// An agent holds its store by reference (the store owns it and outlives it)
// and its file node by pointer; a file node that goes away while its agent
// waits tells the store, which clears that pointer (ForgetFile). A write or
// rename whose file is gone ends at its next step; the delete queued by the
// file's release trashes whatever it had written.
//
// A new sector is complete in memory only at the end of its copy steps, and
// its old twin becomes trash only then; the store saves its image file only
// between agents, so the file never holds a half-written version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/flash/flash_image.h"
#include "kernel/flash/hardware_header.h"

class TBuffer;
class TNodFlashDisk;
class TNodFlashFile;

inline constexpr uint32_t kFlashCopyChunk = 32768;
inline constexpr size_t kFlashAgentTextMax = 63;

class TFlashAgent {
 public:
  TFlashAgent(TNodFlashDisk& store, TNodFlashFile* file, uint16_t file_id);
  virtual ~TFlashAgent() = default;
  TFlashAgent(const TFlashAgent&) = delete;
  TFlashAgent& operator=(const TFlashAgent&) = delete;

  // Runs one step; false when the agent has finished.
  bool Step();
  // One line for the console (63 characters at most).
  std::string Describe() const;

  TNodFlashFile* File() const { return file_; }
  void ForgetFile() { file_ = nullptr; }
  uint16_t FileId() const { return file_id_; }
  uint8_t Progress() const { return progress_; }
  // At least one step has run.
  bool Started() const { return steps_ > 0; }
  // The sector an erase agent will erase; -1 for other kinds.
  virtual int32_t ErasesSector() const { return -1; }
  // Free bytes (whole sectors' payloads) the agent may still take.
  virtual uint64_t PendingBytes() const { return 0; }
  // The file's parts as found when the agent planned.
  const TFlashPartList& Parts() const { return parts_; }

 protected:
  virtual bool DoStep() { return false; }
  virtual std::string DescribeText() const;

  enum class TTarget : uint8_t {
    kChosen,   // the copy cursor is set
    kKept,     // the old sector holds these very bytes: nothing to copy
    kNoSpace,  // no erased file sector is left
  };
  // Picks the sector for a part's new bytes (sector-sized): the old sector
  // of that part when the bytes equal it (kept) or only clear its bits
  // (programmed in place), else the first erased sector.
  TTarget ChooseTarget(uint16_t part, const uint8_t* bytes);
  // Copies up to 32,768 bytes of the cursor; false when the image refused.
  bool CopyChunk();
  bool CopyDone() const { return copy_left_ == 0; }

  TNodFlashDisk& store_;
  TNodFlashFile* file_;
  uint16_t file_id_;
  TFlashPartList parts_;
  uint8_t progress_ = 0;
  // The copy cursor.
  const uint8_t* copy_source_ = nullptr;
  uint32_t copy_target_ = 0;
  uint32_t copy_left_ = 0;
  uint16_t target_sector_ = 0;

 private:
  uint32_t steps_ = 0;
};

// Where a write takes its bytes from, one sector's worth at a time: a copy
// made when the write is queued, or something that never sat in memory
// whole (an upload kept on the host's disk while it arrived). The agent owns
// its source and frees it when it ends.
class TFlashWriteSource {
 public:
  virtual ~TFlashWriteSource() = default;
  virtual uint32_t Length() const = 0;
  // n bytes from the offset on into out; false when they cannot be had
  // (the write then ends "#ErrWri").
  virtual bool Read(uint32_t offset, uint8_t* out, uint32_t n) = 0;
};

// The bytes of a write, copied when it is queued.
class TFlashBytesSource final : public TFlashWriteSource {
 public:
  explicit TFlashBytesSource(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
  uint32_t Length() const override { return uint32_t(bytes_.size()); }
  bool Read(uint32_t offset, uint8_t* out, uint32_t n) override;

 private:
  std::vector<uint8_t> bytes_;
};

class TFlashAgentWrite final : public TFlashAgent {
 public:
  // The bytes are copied at once; the caller may reuse its buffer.
  TFlashAgentWrite(TNodFlashDisk& store, TNodFlashFile& file, const uint8_t* bytes,
                   uint32_t length);
  TFlashAgentWrite(TNodFlashDisk& store, TNodFlashFile& file,
                   std::unique_ptr<TFlashWriteSource> source);

  uint32_t Length() const { return length_; }
  uint32_t Position() const { return position_; }
  // The sectors of the parts not yet placed, counted as if none could be
  // kept or programmed in place.
  uint64_t PendingBytes() const override;

 protected:
  bool DoStep() override;
  std::string DescribeText() const override;

 private:
  enum : uint8_t { kPlan, kEraseOld, kNextPart, kCopy, kFinish, kFinished };

  void Plan();
  void EraseOld();
  void NextPart();
  void Copy();
  // Builds part p of the source from position_ into the sector buffer;
  // false when the source failed.
  bool PrepareSector();
  void SetProgress();
  // Old sectors the plan may free first: the parts found that the file
  // node also counts.
  uint16_t ReusableParts() const;

  std::unique_ptr<TFlashWriteSource> source_;
  uint32_t length_ = 0;
  std::vector<uint8_t> sector_;
  std::string file_name_;
  uint8_t step_state_ = kPlan;
  uint8_t result_ = 0;
  uint32_t position_ = 0;
  uint16_t part_ = 0;
  uint16_t counter_ = 0;
};

class TFlashAgentRename final : public TFlashAgent {
 public:
  TFlashAgentRename(TNodFlashDisk& store, TNodFlashFile& file, std::string new_name);

 protected:
  bool DoStep() override;
  std::string DescribeText() const override;

 private:
  std::vector<uint8_t> sector_;
  std::string new_name_;
  uint8_t step_state_ = 0;
  uint16_t old_first_ = 0;
};

class TFlashAgentDelete final : public TFlashAgent {
 public:
  TFlashAgentDelete(TNodFlashDisk& store, uint16_t file_id);

 protected:
  bool DoStep() override;
  std::string DescribeText() const override;

 private:
  std::string name_;
};

class TFlashAgentClearSector final : public TFlashAgent {
 public:
  // trash_only: made for a sector turned into trash; the erase is skipped
  // when the sector no longer is trash by then.
  TFlashAgentClearSector(TNodFlashDisk& store, uint16_t sector, bool trash_only);
  int32_t ErasesSector() const override { return sector_; }

 protected:
  bool DoStep() override;
  std::string DescribeText() const override;

 private:
  uint16_t sector_;
  bool trash_only_;
  uint8_t step_state_ = 0;
};

class TFlashAgentZ4HH final : public TFlashAgent {
 public:
  TFlashAgentZ4HH(TNodFlashDisk& store, const THardwareHeader& header);

 protected:
  bool DoStep() override;
  std::string DescribeText() const override;

 private:
  THardwareHeaderBytes header_;
};
