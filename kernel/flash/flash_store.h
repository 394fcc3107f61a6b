// The flash store node TNodFlashDisk and its files TNodFlashFile.
//
// The store keeps every file of the station inside one flash image
// (flash_image.h), mirrored to the host file "brixy-Data-PC.Flash" in the
// directory the host gives. It is a node ("FlashDisk", declared by the
// hardware node with DeclareFlashDisk); its TNodFlashFile children are the
// file table, one node per stored file, named by the file name with "." as
// "~" and never written to the structure file.
//
// Reading is immediate; every change of the image is made by a queued agent
// (flash_agents.h), one step per scheduler pass, the head agent only. Reads
// are refused while the store is busy (an agent queued) or stopped, so a
// reader never sees a file half written; callers retry on a later pass and
// test IsIdle or the file's ResultCode before relying on a write.
//
// Lifecycle of the store: declared (state 0, image loaded) -> start (state 1:
// sectors mapped, file table built from the image, cyclic action entered) ->
// busy (2) while agents are queued -> stop (3).
//
// Persistence. The image file is only ever replaced whole and atomically
// (TFlashImageFile: temporary file, flush, rename), in slices over several
// passes so that no pass writes more than one slice. A save starts at most
// every 10 s while the image changed, and only when the image is whole: no
// agent queued (or, when agents have kept the store busy for a minute, none
// begun), so the file never holds a file half written. A failed save keeps
// the changed flag and is reported (LastSaveError, the save-error hook); an
// image file that exists but cannot be read is never overwritten. Stopping
// the store first runs every queued agent to its end (DrainAgents), then
// saves. The runtime calls FlushImage before a restart.
//
// Durability. Every change of the image counts one generation; a save
// records the generation it began with once the file is renamed and synced.
// A file whose last write or rename ended after that generation is not yet
// on disk (OnDisk), so a caller can tell "written into the image" from
// "survives a kill". SaveSoon brings the next save forward for a write that
// a user waits on. Free space is counted after the queued writes
// (FreeBytesAfterQueue), so writes queued back to back cannot promise the
// same sectors twice.
//
// Only the main thread enters the store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/flash/flash_image.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/host_error.h"
#include "kernel/host/result_codes.h"
#include "tree/core/node.h"

class TBuffer;
class TFlashAgent;
class TFlashImageFile;
class TFlashWriteSource;
class TNodFlashFile;

inline constexpr std::string_view kFlashImageFileName = "brixy-Data-PC.Flash";
// WriteFile keeps this much free space in reserve.
inline constexpr uint64_t kFlashSpaceReserve = 5242880;
inline constexpr int32_t kFlashSavePeriodSecs = 10;
// A save waits at most this long for the agent queue to empty.
inline constexpr int32_t kFlashSaveMaxWaitSecs = 60;
// Trash sectors the scrubber erases per pass at most.
inline constexpr uint32_t kFlashScrubErasesPerPass = 16;
inline constexpr int32_t kFlashFileClassId = 42;

// Store states.
enum : uint8_t {
  kFlashDeclared = 0,
  kFlashIdle = 1,
  kFlashBusy = 2,
  kFlashStopped = 3,
};

// File states (TNodFlashFile::FileState); the console prints StateName.
enum : uint8_t {
  kFileInit = 0,
  kFileOk = 1,
  kFileBusy = 2,
  kFileErrMem = 3,
  kFileErrWrite = 4,
  kFileErrPartLost = 5,
  kFileErrFull = 6,
  kFileErrId = 7,
  kFileErrNotFound = 8,
};

// The name the console prints for a file state (7 characters).
std::string_view FlashFileStateName(uint8_t state);
// The shared result code of a file state.
TComResult FlashFileResultCode(uint8_t state);

// A file name as a node name: names shorter than 20 characters map to the
// name with '.' as '~' when that is a valid node name (true then); ext gets
// the text after the last '~' or '.' (7 characters).
bool FileNameToNodName(std::string_view file_name, std::string& nod_name, std::string& ext);
// The first free child name "FILE" + 0001..9999 + "~" + ext (19
// characters); empty when all are taken.
std::string FreeFileNodName(const TNod& folder, std::string_view ext);

// ---------------------------------------------------------------------------

class TNodFlashDisk : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFlashDisk)

 public:
  // No value, class id 0, label "FlashDisk".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // Started, no agent queued.
  bool IsIdle() const override;

  // ---- declaration and the image ---------------------------------------

  // Sets the geometry and loads the image from image_path
  // (flash_image_load.h): a sound file as it is; a missing file gives a
  // blank image (saved on the first passes, its hardware header written by
  // an agent) unless the previous image is beside it; a damaged one is kept
  // aside and the previous image loaded in its place when sound; a file
  // that cannot be read is never saved over. False for an unsupported
  // geometry or when memory is refused.
  bool LoadImage(uint16_t sector_count, uint32_t sector_size, const std::string& image_path);
  TFlashImage& Image() { return image_; }
  const TFlashImage& Image() const { return image_; }
  uint8_t StoreState() const { return store_state_; }
  void SetStoreState(uint8_t state) { store_state_ = state; }
  // The flash's vendor and device ids (always 0 for the image).
  uint16_t VendorId() const { return 0; }
  uint16_t DeviceId() const { return 0; }

  // ---- sector level ----------------------------------------------------

  void MapSectors() { image_.MapSectors(); }
  // Status 0x0000 into file sector n and an erase queued; false outside
  // the set.
  bool TrashSector(uint16_t n);
  bool LastEraseError() const { return last_erase_error_ != 0; }
  void SetLastEraseError(bool on) { last_erase_error_ = on ? 1 : 0; }
  uint64_t FreeBytes() const { return image_.FreeBytes(); }
  // The free bytes once every queued write has placed its bytes (0 at
  // least): the room a new write may count on.
  uint64_t FreeBytesAfterQueue() const;
  // Whether a write of that many bytes keeps the reserve free after the
  // queued writes.
  bool Fits(uint64_t length) const { return length + space_reserve_ < FreeBytesAfterQueue(); }
  // Room promised to writes whose bytes are still arriving (uploads under
  // way): FreeBytesAfterQueue counts it as taken, so writers that gather
  // their bytes side by side never count on the same sectors. Claim is
  // refused (nothing claimed) when the bytes do not Fit; each claim is
  // given back with Unclaim once its write is queued or abandoned.
  bool Claim(uint64_t bytes);
  void Unclaim(uint64_t bytes) { claimed_ -= std::min(bytes, claimed_); }
  uint64_t Claimed() const { return claimed_; }
  // Image check of a file (a broken chain only reports; nothing is queued).
  TFlashPartList CheckFile(uint16_t file_id) const { return image_.CheckFile(file_id); }

  // ---- agents ----------------------------------------------------------

  // Appends an agent; the store is busy from now on.
  void QueueAgent(std::unique_ptr<TFlashAgent> agent);
  size_t AgentCount() const { return agents_.size(); }
  // The agent at a 0-based queue position; nil past the end.
  TFlashAgent* AgentAt(size_t i) const;
  // An erase of that sector waits in the queue.
  bool EraseQueuedFor(uint16_t sector) const;
  // Runs every queued agent to its end at once (the agents they queue
  // included); false when the queue did not empty (the store is stopped).
  bool DrainAgents();
  // The trash scrubber: after each start, one sweep over the file sectors
  // erasing trash that no queued erase will take care of.
  void ScrubStep();

  // ---- files -----------------------------------------------------------

  // A direct child file of that name (ASCII case ignored); with create, a
  // new one when there is none. Nil for an empty name and for names like
  // 0123.VZ4 (a digit first, extension VZ4, at most 19 characters).
  TNodFlashFile* FindFile(std::string_view name, bool create);
  // The file node with that id in the store's subtree; nil for none.
  TNodFlashFile* FileById(uint16_t file_id) const;
  // The smallest id that no file node and no queued agent uses; 0 when all
  // are taken.
  uint16_t NewFileId() const;
  // Queues the write of the buffer's bytes (copied at once); false for a
  // nil buffer, when the free space after the queued writes would fall
  // under the reserve (Fits), or when the file cannot be made or is busy.
  bool WriteFile(std::string_view name, const TBuffer* buffer);
  // True when the buffer holds the file.
  bool ReadFile(std::string_view name, TBuffer* buffer);
  // True when the file existed (its node is freed, which queues the delete).
  bool DeleteFile(std::string_view name);
  // The file's size; -1 when there is no such file.
  int64_t FileSize(std::string_view name);
  bool RenameFile(std::string_view old_name, std::string_view new_name);
  // Some file's write or rename is still running (result code "Busy").
  bool AnyFileBusy() const;
  // The store's free space kept by WriteFile (tests of small images lower
  // it).
  uint64_t SpaceReserve() const { return space_reserve_; }
  void SetSpaceReserve(uint64_t bytes) { space_reserve_ = bytes; }

  // ---- persistence -----------------------------------------------------

  const std::string& ImagePath() const { return image_path_; }
  // The image file was missing, damaged or unreadable when it was loaded
  // (a first start aside): the store did not start from it as it was.
  bool ImageDamaged() const { return image_damaged_; }
  // Runs every queued agent, then writes the image file at once when the
  // image changed since its last save; false when the save failed.
  bool FlushImage();
  bool SaveRunning() const;
  // The image changed and its next save has fallen due (it starts once the
  // image is whole).
  bool SaveDue() const;
  // The error of the last failed save; empty after a good one.
  const std::string& LastSaveError() const { return last_save_error_; }
  uint32_t SaveFailures() const { return save_failures_; }
  // Called with the error text of every failed save.
  void SetSaveErrorHook(std::function<void(const std::string&)> hook) {
    save_error_hook_ = std::move(hook);
  }
  // Called once when a save succeeds after failed ones.
  void SetSaveRecoveredHook(std::function<void()> hook) { save_recovered_hook_ = std::move(hook); }
  // Starts the next save as soon as the image is whole rather than at the
  // next 10 s mark.
  void SaveSoon() { save_soon_ = true; }
  // Changes of the image so far, and those the image file holds.
  uint64_t ImageGeneration() const { return image_generation_; }
  uint64_t SavedGeneration() const { return saved_generation_; }
  // The file's last write or rename is in the image file (always, for a
  // store without one).
  bool OnDisk(const TNodFlashFile& file) const;
  // A serial that no file of this store has had yet.
  uint64_t NextChangeSerial() { return ++change_serial_; }
  TFlashImageFile* ImageFile() const { return image_file_.get(); }

  // The console procedure's name: the store's node name.
  std::string ConsoleName() const { return GetName().Str(); }

 protected:
  TNodFlashDisk();
  ~TNodFlashDisk() override;

 private:
  friend class TNodFlashFile;

  void StartStore();
  void StopStore();
  void ScanFiles();
  void Cycle();
  void SaveTick();
  bool ImageWhole(int32_t uptime);
  bool BeginSave();
  void SaveFailed(const THostError& error);
  void SaveSucceeded();
  // A file node goes away: its agents forget it.
  void ForgetFile(TNodFlashFile* file);

  TFlashImage image_;
  std::string image_path_;
  std::unique_ptr<TFlashImageFile> image_file_;
  bool save_allowed_ = true;
  bool image_damaged_ = false;
  uint8_t store_state_ = kFlashDeclared;
  uint8_t last_erase_error_ = 0;
  uint8_t scrub_restart_ = 0;
  bool scrubbing_ = false;
  uint16_t scrub_cursor_ = 0;
  std::deque<std::unique_ptr<TFlashAgent>> agents_;
  int32_t next_save_ = 0;
  bool save_soon_ = false;
  int32_t save_due_since_ = -1;
  std::string last_save_error_;
  uint32_t save_failures_ = 0;
  std::function<void(const std::string&)> save_error_hook_;
  std::function<void()> save_recovered_hook_;
  uint64_t image_generation_ = 0;
  uint64_t saving_generation_ = 0;
  uint64_t saved_generation_ = 0;
  uint64_t change_serial_ = 0;
  uint64_t space_reserve_ = kFlashSpaceReserve;
  uint64_t claimed_ = 0;
  bool registered_ = false;
};

// Declares the store as property index of parent under name (cut to 19),
// of class cls (TNodFlashDisk or a descendant), and loads its image from
// image_dir + "brixy-Data-PC.Flash". Nil when the node cannot be made or
// the geometry is not supported.
TNodFlashDisk* DeclareFlashDisk(TNod* parent, int32_t index, std::string_view name,
                                uint16_t sector_count, uint32_t sector_size,
                                const std::string& image_dir,
                                const TNodClass& cls = TNodFlashDisk::StaticClass());

// Queues the writing of the hardware header into the header sector and the
// last sector, and makes it the station's current header.
void WriteHardwareHeader(TNodFlashDisk& store, const THardwareHeader& header);

// ---------------------------------------------------------------------------

class TNodFlashFile : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFlashFile)

 public:
  // BLOB value, class id 42, label "File".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // An empty file name is taken from the node name; '~' in the file name
  // becomes '.'.
  void SetName(std::string_view name) override;
  // The file name (63 characters).
  std::string GetCaption() const override;
  // The contents as a BLOB in the shared scratch buffer; false while the
  // file is busy or cannot be read.
  bool GetValue(TVODRecord& rec) override;
  // A BLOB (or the value's text) as the new contents, through Write.
  bool SetValue(const TVODRecord& rec) override;

  TNodFlashDisk* Store() const { return store_; }
  uint8_t FileState() const { return file_state_; }
  // The end of a write or rename (busy to another state) notes the image
  // generation its bytes belong to.
  void SetFileState(uint8_t state);
  // The image generation of the last write or rename that ended.
  uint64_t WrittenGeneration() const { return written_generation_; }
  // Changes with every write or rename queued, and differs between files:
  // a reader that kept a copy of the contents knows it is stale.
  uint64_t ChangeSerial() const { return change_serial_; }
  std::string_view StateName() const { return FlashFileStateName(file_state_); }
  TComResult ResultCode() const { return FlashFileResultCode(file_state_); }
  uint16_t FileId() const { return file_id_; }
  void SetFileId(uint16_t id) { file_id_ = id; }
  uint32_t Date() const { return date_; }
  void SetDate(uint32_t date) { date_ = date; }
  int16_t PartCount() const { return part_count_; }
  void SetPartCount(int16_t count) { part_count_ = count; }
  uint32_t Size() const { return size_; }
  void SetSize(uint32_t size) { size_ = size; }
  // The full file name (127 characters).
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string_view name);
  uint32_t FileSize() const { return size_; }

  // Load modes.
  enum : int {
    kLoadContents = 0,  // the contents into the buffer
    kLoadInfo = 1,      // size, date and part count only
    kLoadSize = 2,      // also sizes the buffer, nothing copied
  };
  // True when the file is complete; false while the store is busy or
  // stopped (the state then unchanged) or when a part is missing.
  bool Load(int mode, TBuffer* buffer);
  // Appends up to n bytes of the contents from the offset on (fewer at the
  // end) without loading the rest: false, nothing appended, when Load would
  // fail.
  bool ReadRange(uint32_t offset, uint32_t n, TBuffer& out) const;
  // Queues a write of the bytes (copied at once) unless the file is busy,
  // has no id or its store is stopped; the file is busy from then on.
  bool Write(const TBuffer* buffer);
  bool Write(std::string_view bytes);
  // The same with bytes taken from the source a sector at a time.
  bool Write(std::unique_ptr<TFlashWriteSource> source);
  // Gives the file a new name (cut to 127; the node name follows when the
  // new name maps to one) and queues the rename of its first sector. False
  // for an empty name or a node that is not running.
  bool RenameFile(std::string_view new_name);

 protected:
  TNodFlashFile() = default;

 private:
  friend class TNodFlashDisk;

  TNodFlashDisk* store_ = nullptr;
  uint8_t file_state_ = kFileInit;
  uint16_t file_id_ = 0;
  uint32_t date_ = 0;
  int16_t part_count_ = 0;
  uint32_t size_ = 0;
  uint64_t written_generation_ = 0;
  uint64_t change_serial_ = 0;
  std::string file_name_;
};

// Enters TNodFlashFile in the class-id factory (id 42).
void RegisterFlashClasses();
