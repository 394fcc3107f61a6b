/*
 * Keeps named files in a flash image and mirrors that image to a file on disk. A write, rename or
 * delete becomes an agent in the store's queue, and Cycle steps the agent at the head until it is
 * done. Reads go straight to the image, so they are refused while the store is busy or stopped.
 * Changes to the image raise a generation counter, which the save code compares to tell whether a
 * file's last change has reached the disk. The image must be loaded before the store starts, and
 * stopping drains the queue, then saves, then frees the image.
 */
#include "kernel/flash/flash_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_commands.h"
#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_image_load.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"

namespace {

// The image bytes one file part carries.
struct TPartData {
  const uint8_t* Data;
  uint32_t Length;
};

// The result points into the image itself, so use it before the image is changed or freed. The
// data offset depends on the part number because part 0 carries the name and date ahead of its
// data.
TPartData PartData(const TFlashImage& image, uint16_t sector) {
  const TFlashSectorHeader h = image.SectorHeader(sector);
  const uint8_t* base = image.Data() + image.SectorOffset(sector);
  return {base + TFlashImage::DataOffset(h.Part), image.DataLength(h)};
}

}  // namespace

// The table is indexed by the state's value, so its order must follow the state constants. Names
// are padded to seven characters, and a state past the end gives seven question marks.
std::string_view FlashFileStateName(uint8_t state) {
  static constexpr std::string_view kNames[] = {"Init...", "Ok     ", "Busy...",
                                                "#ErrMem", "#ErrWri", "#ErrPLo",
                                                "#ErrFul", "#ErrID ", "#ErrFou"};
  return state < std::size(kNames) ? kNames[state] : "???????";
}

TComResult FlashFileResultCode(uint8_t state) {
  switch (state) {
    case kFileInit: return kComWait;
    case kFileOk: return kComOk;
    case kFileBusy: return kComBusy;
    case kFileErrMem: return kComErrorMemory;
    case kFileErrWrite: return kComRefused;
    case kFileErrPartLost: return kComErrorMedia;
    case kFileErrFull: return kComFull;
    case kFileErrId: return kComErrorParam;
    case kFileErrNotFound: return kComEnd;
    default: return kComErrorUnknown;
  }
}

// The extension is filled in even when the result is false, because FindFile passes it on to
// FreeFileNodName. "Config.ini" gives the node name "Config~ini" and the extension "ini", provided
// CleanNodName leaves the mapped name as it is.
bool FileNameToNodName(std::string_view file_name, std::string& nod_name, std::string& ext) {
  const size_t dot = file_name.find_last_of(".~");
  ext = dot == std::string_view::npos ? std::string() : std::string(file_name.substr(dot + 1, 7));
  nod_name.clear();
  // Names of 1 to 19 characters can map. The others leave the node name empty, and the caller has
  // to pick a substitute.
  if (file_name.empty() || file_name.size() >= 20) return false;
  std::string mapped(file_name);
  std::replace(mapped.begin(), mapped.end(), '.', '~');
  if (CleanNodName(mapped) != mapped) return false;
  nod_name = mapped;
  return true;
}

std::string FreeFileNodName(const TNod& folder, std::string_view ext) {
  for (int i = 1; i <= 9999; ++i) {
    std::string name = "FILE" + IntToTextPadded(i, 4) + "~" + std::string(ext);
    if (name.size() > kVODNameMax) name.resize(kVODNameMax);
    const std::string clean = CleanNodName(name);
    if (!clean.empty() && folder.ChildByName(clean) == nullptr) return clean;
  }
  return {};
}

// ---------------------------------------------------------------------------
// TNodFlashDisk

BRIXY_NOD_CLASS_DEFINE(TNodFlashDisk, TNodFolder)

void TNodFlashDisk::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 0, kIconFolder, kTextFlashDiskLabel);
}

TNodFlashDisk::TNodFlashDisk() = default;

TNodFlashDisk::~TNodFlashDisk() {
  // A store freed without its release action still leaves no entry behind.
  if (registered_ && FlashConsoleRegistry() != nullptr) FlashConsoleRegistry()->Unregister(this);
}

void TNodFlashDisk::Action(int action) {
  // The base class acts first, so the store's own steps run on a node the base has already
  // handled.
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      if (FlashConsoleRegistry() != nullptr) {
        FlashConsoleRegistry()->Register(this);
        registered_ = true;
      }
      break;
    case kActStart:
      StartStore();
      break;
    case kActCycle:
      Cycle();
      break;
    case kActStop:
      StopStore();
      break;
    case kActRelease:
      if (registered_ && FlashConsoleRegistry() != nullptr) {
        FlashConsoleRegistry()->Unregister(this);
      }
      // Cleared so that the destructor does not unregister the store a second time.
      registered_ = false;
      break;
    default:
      break;
  }
}

bool TNodFlashDisk::IsIdle() const { return store_state_ == kFlashIdle && agents_.empty(); }

// False means the image could not be created. An unreadable image file still gives true: the store
// then works in memory with saving switched off. An empty path gives a store that has no file at
// all.
bool TNodFlashDisk::LoadImage(uint16_t sector_count, uint32_t sector_size,
                              const std::string& image_path) {
  if (!image_.Create(sector_count, sector_size)) return false;
  // The observer runs before the bytes change, so the image file is told of a change while the old
  // contents are still in place.
  image_.SetModifyObserver([this](uint32_t offset, uint32_t length) {
    ++image_generation_;
    if (image_file_) image_file_->BeforeModify(offset, length);
  });
  image_path_ = image_path;
  image_file_.reset();
  save_allowed_ = true;
  if (image_path.empty()) return true;
  image_file_ = std::make_unique<TFlashImageFile>(image_path);
  const TImageLoad load = LoadImageFiles(image_, *image_file_);
  image_damaged_ = load.Damaged;
  // The flag follows the load's own verdict, so that loading by itself does not ask for a save.
  image_.SetChanged(load.Changed);
  if (load.Unreadable) {
    // A file that cannot be read, or a damaged one that could not be kept
    // aside, is never overwritten.
    save_allowed_ = false;
    image_.SetChanged(true);
    SaveFailed(load.Error);
  }
  // Zero makes the save due at the next SaveTick instead of a full period later.
  if (load.Changed) next_save_ = 0;
  // This only queues the header. It reaches the image when its agent is stepped.
  if (load.NeedsHeader) WriteHardwareHeader(*this, StationHardwareHeader());
  return true;
}

// ---- lifecycle -------------------------------------------------------------

void TNodFlashDisk::StartStore() {
  store_state_ = kFlashIdle;
  SetScheduled(true);
  // The mapping must come before the scan, which depends on it to tell file sectors from the rest.
  image_.MapSectors();
  ScanFiles();
  // Makes the next ScrubStep start again from sector 0.
  scrub_restart_ = 1;
}

// Makes a node for each first part found, from the lowest sector up. Later parts need no node,
// since loading finds them by file id.
void TNodFlashDisk::ScanFiles() {
  if (!image_.Exists()) return;
  TFlashSectorHeader h;
  for (uint32_t n = 0; n <= image_.HighestFileSector(); ++n) {
    if (!image_.FileSectorHeader(n, h)) continue;
    // Id 0 stands for no file, and trashed or erased sectors must not bring a file back.
    if (h.FileId == 0 || h.Part != 0 || h.State() != kSectorValid) continue;
    if (FileById(h.FileId) != nullptr) {
      // A second first sector of the same file: the lower one counts.
      QueueAgent(std::make_unique<TFlashAgentClearSector>(*this, uint16_t(n), false));
      continue;
    }
    // The image stores dots as tildes. They are turned back here so that the lookup compares names
    // in the form the nodes keep.
    std::string name = image_.StoredName(uint16_t(n));
    std::replace(name.begin(), name.end(), '~', '.');
    TNodFlashFile* file = FindFile(name, true);
    // A name another id holds already stays with its first owner; CHK
    // deals with the rest.
    if (file == nullptr || file->FileId() != 0) continue;
    // The id has to be set before Load, which finds the parts by it.
    file->SetFileId(h.FileId);
    file->Load(TNodFlashFile::kLoadInfo, nullptr);
  }
}

void TNodFlashDisk::Cycle() {
  // The save goes before the agent step, so it judges the queue as the previous pass left it.
  SaveTick();
  ScrubStep();
  if (agents_.empty()) {
    store_state_ = kFlashIdle;
    return;
  }
  // While this is set, Load and ReadRange refuse, so a reader cannot see a file half way through a
  // change.
  store_state_ = kFlashBusy;
  // Agents queued by this step go behind the head, which stays in place.
  if (!agents_.front()->Step()) agents_.pop_front();
  // The last write done, the files read again at once (as after a drain):
  // a read or an append before the next pass must not find the store busy.
  if (agents_.empty()) store_state_ = kFlashIdle;
}

void TNodFlashDisk::StopStore() {
  // Every queued change reaches the image and the image reaches the disk
  // before the store goes away.
  DrainAgents();
  if (image_.Exists()) {
    FlushImage();
    // A flush that failed or was not allowed can leave a save open. That save was given a pointer
    // to the image's bytes, so it is ended before they are freed.
    if (image_file_) image_file_->Abort();
    image_.Free();
  }
  store_state_ = kFlashStopped;
}

// ---- sectors and agents ----------------------------------------------------

bool TNodFlashDisk::TrashSector(uint16_t n) {
  // The trash mark takes effect at once and CheckFile stops counting the sector, while the slow
  // erase waits in the queue. Marking fails for a sector outside the file set, and then nothing is
  // queued.
  if (!image_.WriteStatus(n, kFlashStatusTrash)) return false;
  QueueAgent(std::make_unique<TFlashAgentClearSector>(*this, n, true));
  return true;
}

// The store turns busy here, not at the next Cycle, so a read right after a write is refused
// instead of returning the old contents.
void TNodFlashDisk::QueueAgent(std::unique_ptr<TFlashAgent> agent) {
  if (!agent) return;
  store_state_ = kFlashBusy;
  agents_.push_back(std::move(agent));
}

TFlashAgent* TNodFlashDisk::AgentAt(size_t i) const {
  return i < agents_.size() ? agents_[i].get() : nullptr;
}

bool TNodFlashDisk::EraseQueuedFor(uint16_t sector) const {
  for (const auto& agent : agents_) {
    if (agent->ErasesSector() == sector) return true;
  }
  return false;
}

// Steps the whole queue now instead of over many cycles. The result is true when the queue is
// empty; a stopped store or one without an image steps nothing.
bool TNodFlashDisk::DrainAgents() {
  if (store_state_ == kFlashStopped || !image_.Exists()) return agents_.empty();
  // Every agent ends in a bounded number of steps; the limit only guards
  // against a fault turning this into an endless loop.
  for (uint64_t steps = 0; !agents_.empty() && steps < 100000000; ++steps) {
    if (!agents_.front()->Step()) agents_.pop_front();
  }
  if (agents_.empty() && store_state_ == kFlashBusy) store_state_ = kFlashIdle;
  return agents_.empty();
}

// Erases trashed sectors a few at a time, so that one cycle is not held up by a long run of
// erases. The cursor keeps its place between calls.
void TNodFlashDisk::ScrubStep() {
  if (scrub_restart_) {
    scrub_restart_ = 0;
    scrub_cursor_ = 0;
    scrubbing_ = true;
  }
  if (!scrubbing_ || !image_.Exists()) return;
  uint32_t erased = 0;
  uint16_t status = 0;
  while (scrub_cursor_ <= image_.HighestFileSector()) {
    const uint16_t n = scrub_cursor_;
    // The low three bits of the status hold the sector's state. A sector that a queued agent will
    // erase is left to that agent.
    if (image_.SectorStatus(n, status) && (status & 7) == kSectorTrash && !EraseQueuedFor(n)) {
      // Returning before the cursor moves on makes the next pass begin with this same sector.
      if (erased == kFlashScrubErasesPerPass) return;  // the rest on the next pass
      image_.EraseSector(image_.SectorOffset(n));
      ++erased;
    }
    ++scrub_cursor_;
  }
  scrubbing_ = false;
}

// The agents stay queued and only let go of the node, which is about to be freed.
void TNodFlashDisk::ForgetFile(TNodFlashFile* file) {
  for (auto& agent : agents_) {
    if (agent->File() == file) agent->ForgetFile();
  }
}

// ---- files -----------------------------------------------------------------

TNodFlashFile* TNodFlashDisk::FindFile(std::string_view name, bool create) {
  if (name.size() > kFlashNameMax) name = name.substr(0, kFlashNameMax);
  if (name.empty()) return nullptr;
  std::string nod_name, ext;
  const bool maps = FileNameToNodName(name, nod_name, ext);
  // Names such as "12.VZ4", with a leading digit and at most 19 characters, are neither found nor
  // created here.
  if (ext == "VZ4" && name.size() <= 19 && name[0] >= '0' && name[0] <= '9') return nullptr;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* file = NodCast<TNodFlashFile>(c);
    if (file != nullptr && StrSameText(file->FileName(), name)) return file;
  }
  if (!create) return nullptr;
  // A node of that name holding another file keeps it.
  if (!maps || ChildByName(nod_name) != nullptr) nod_name = FreeFileNodName(*this, ext);
  if (nod_name.empty()) return nullptr;
  auto* file = NodCast<TNodFlashFile>(
      AddChild(TNodFlashFile::StaticClass(), nod_name, State() == kNodRunning));
  // Sets the real file name, since the node may carry a substitute such as FILE0001~ini.
  if (file != nullptr) file->SetFileName(name);
  return file;
}

// Walks the whole tree below the store, so it also finds files inside subfolders, which FindFile
// does not.
TNodFlashFile* TNodFlashDisk::FileById(uint16_t file_id) const {
  const TNodClass& cls = TNodFlashFile::StaticClass();
  for (TNod* n = NextInTreeOfClass(this, cls); n != nullptr; n = n->NextInTreeOfClass(this, cls)) {
    auto* file = static_cast<TNodFlashFile*>(n);
    if (file->FileId() == file_id) return file;
  }
  return nullptr;
}

uint16_t TNodFlashDisk::NewFileId() const {
  // 0xFFFF is the id of an erased sector.
  std::vector<bool> used(0x10000, false);
  const TNodClass& cls = TNodFlashFile::StaticClass();
  for (TNod* n = NextInTreeOfClass(this, cls); n != nullptr; n = n->NextInTreeOfClass(this, cls)) {
    used[static_cast<TNodFlashFile*>(n)->FileId()] = true;
  }
  // Ids held by queued agents count as used. Otherwise a new file could take the id of a file
  // whose delete is still waiting and lose its own sectors to it.
  for (const auto& agent : agents_) used[agent->FileId()] = true;
  // The result lies between 1 and 0xFFFE. Zero means no id is free, and a file left with it
  // refuses to write.
  for (uint32_t id = 1; id < 0xFFFF; ++id) {
    if (!used[id]) return uint16_t(id);
  }
  return 0;
}

bool TNodFlashDisk::Claim(uint64_t bytes) {
  if (!Fits(bytes)) return false;
  claimed_ += bytes;
  return true;
}

// With 1000 bytes free, 200 claimed and 300 pending in agents, 500 remain. When more is pending
// than free the answer is 0, as the unsigned subtraction would wrap.
uint64_t TNodFlashDisk::FreeBytesAfterQueue() const {
  uint64_t pending = claimed_;
  for (const auto& agent : agents_) pending += agent->PendingBytes();
  const uint64_t free = FreeBytes();
  return pending < free ? free - pending : 0;
}

bool TNodFlashDisk::WriteFile(std::string_view name, const TBuffer* buffer) {
  // Space is checked before the lookup, so a write that is too large does not leave a new, empty
  // node behind. True at the end means the write is queued, not done.
  if (buffer == nullptr || !Fits(buffer->Count())) return false;
  TNodFlashFile* file = FindFile(name, true);
  return file != nullptr && file->Write(buffer);
}

bool TNodFlashDisk::ReadFile(std::string_view name, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  TNodFlashFile* file = FindFile(name, false);
  return file != nullptr && file->Load(TNodFlashFile::kLoadContents, buffer);
}

bool TNodFlashDisk::DeleteFile(std::string_view name) {
  TNodFlashFile* file = FindFile(name, false);
  if (file == nullptr) return false;
  // Freeing the node is what deletes the file: its release action queues the agent that removes
  // the sectors.
  TNod::Free(file);
  return true;
}

int64_t TNodFlashDisk::FileSize(std::string_view name) {
  TNodFlashFile* file = FindFile(name, false);
  return file == nullptr ? -1 : int64_t(file->Size());
}

bool TNodFlashDisk::RenameFile(std::string_view old_name, std::string_view new_name) {
  // A new name that is already in use is refused, even when it belongs to the same file.
  if (new_name.empty() || FindFile(new_name, false) != nullptr) return false;
  TNodFlashFile* file = FindFile(old_name, false);
  if (file == nullptr) return false;
  file->RenameFile(new_name);
  return true;
}

bool TNodFlashDisk::AnyFileBusy() const {
  const TNodClass& cls = TNodFlashFile::StaticClass();
  for (TNod* n = NextInTreeOfClass(this, cls); n != nullptr; n = n->NextInTreeOfClass(this, cls)) {
    if (static_cast<TNodFlashFile*>(n)->ResultCode() == kComBusy) return true;
  }
  return false;
}

// ---- persistence -----------------------------------------------------------

bool TNodFlashDisk::SaveRunning() const { return image_file_ && image_file_->Saving(); }

bool TNodFlashDisk::SaveDue() const {
  return image_file_ && save_allowed_ && image_.Exists() && image_.Changed() &&
         (save_soon_ || UptimeSecs() >= next_save_);
}

// The image holds no half-made change: no agent queued, or, once a save has
// waited a minute behind a busy queue, no agent begun.
bool TNodFlashDisk::ImageWhole(int32_t uptime) {
  if (agents_.empty()) return true;
  // A negative value means no save is waiting yet. The clock starts at the first refusal and
  // SaveTick resets it when a save begins.
  if (save_due_since_ < 0) save_due_since_ = uptime;
  return uptime - save_due_since_ >= kFlashSaveMaxWaitSecs && !agents_.front()->Started();
}

void TNodFlashDisk::SaveTick() {
  if (!image_file_ || !save_allowed_ || !image_.Exists()) return;
  if (image_file_->Saving()) {
    THostError error;
    // A failed step ends in SaveFailed. A good step with no save left running means the file is
    // complete.
    if (!image_file_->Step(&error)) {
      SaveFailed(error);
    } else if (!image_file_->Saving()) {
      SaveSucceeded();
    }
    return;
  }
  const int32_t uptime = UptimeSecs();
  if (uptime < next_save_ && !save_soon_) return;
  if (!image_.Changed()) {
    // A save asked for waits for the queued change it is for.
    if (save_soon_ && !agents_.empty()) return;
    save_soon_ = false;
    next_save_ = uptime + kFlashSavePeriodSecs;
    return;
  }
  if (!ImageWhole(uptime)) return;
  // Set before the save begins, so that a failed one is tried again after a full period and not on
  // every cycle.
  next_save_ = uptime + kFlashSavePeriodSecs;
  save_due_since_ = -1;
  save_soon_ = false;
  BeginSave();
}

bool TNodFlashDisk::BeginSave() {
  THostError error;
  // Changes from here on belong to the next save.
  image_.SetChanged(false);
  // Remembers which generation this save covers. Changes made while it runs get higher numbers and
  // are not counted as saved.
  saving_generation_ = image_generation_;
  if (!image_file_->Begin(image_.Data(), image_.Size(), image_.SectorSize(), &error)) {
    SaveFailed(error);
    return false;
  }
  return true;
}

void TNodFlashDisk::SaveFailed(const THostError& error) {
  // BeginSave cleared the flag, so it is set again to keep the unsaved changes due for a later
  // save.
  image_.SetChanged(true);
  last_save_error_ = image_path_ + ": " + error.Text();
  if (!save_allowed_) last_save_error_ += " (image not saved over it)";
  ++save_failures_;
  if (save_error_hook_) save_error_hook_(last_save_error_);
}

void TNodFlashDisk::SaveSucceeded() {
  saved_generation_ = saving_generation_;
  const bool recovered = !last_save_error_.empty();
  last_save_error_.clear();
  // The hook is called for the first success after a failure, not for ordinary saves.
  if (recovered && save_recovered_hook_) save_recovered_hook_();
}

bool TNodFlashDisk::OnDisk(const TNodFlashFile& file) const {
  // If a file's write ended at generation 12 and the last good save began at 10, the file is not
  // on disk yet; a save begun at 12 covers it. Without an image file there is nothing to wait for,
  // so the answer is true.
  return !image_file_ || file.WrittenGeneration() <= saved_generation_;
}

bool TNodFlashDisk::FlushImage() {
  if (!image_.Exists()) return false;
  DrainAgents();
  if (!image_file_) return true;
  if (!save_allowed_) return false;
  THostError error;
  // A save already under way began before the drained changes, so it is finished first and a
  // second save then takes whatever changed since.
  if (image_file_->Saving()) {
    if (!image_file_->Finish(&error)) {
      SaveFailed(error);
      return false;
    }
    SaveSucceeded();
  }
  if (!image_.Changed()) return true;
  if (!BeginSave()) return false;
  if (!image_file_->Finish(&error)) {
    SaveFailed(error);
    return false;
  }
  SaveSucceeded();
  return true;
}

// ---------------------------------------------------------------------------
// Declaration and the hardware header

TNodFlashDisk* DeclareFlashDisk(TNod* parent, int32_t index, std::string_view name,
                                uint16_t sector_count, uint32_t sector_size,
                                const std::string& image_dir, const TNodClass& cls) {
  if (parent == nullptr || !cls.InheritsFrom(TNodFlashDisk::StaticClass())) return nullptr;
  if (!TFlashImage::ValidGeometry(sector_count, sector_size)) return nullptr;
  auto* store = NodCast<TNodFlashDisk>(parent->DeclareNamedChild(
      index, cls, kNodDefaultFlags | kNodDeclared, name.substr(0, kVODNameMax)));
  if (store == nullptr) return nullptr;
  // Declaring a store that already has its image keeps that image, so its contents are not loaded
  // over.
  if (!store->Image().Exists()) {
    // The directory and the file name are joined as they are; no separator is added here.
    const std::string path = image_dir.empty() ? std::string() : image_dir + std::string(kFlashImageFileName);
    if (!store->LoadImage(sector_count, sector_size, path)) return nullptr;
  }
  store->Image().ClearFileSectors();
  return store;
}

void WriteHardwareHeader(TNodFlashDisk& store, const THardwareHeader& header) {
  // The shared station header changes at once, while the copy in the image follows when the agent
  // runs.
  StationHardwareHeader() = header;
  store.QueueAgent(std::make_unique<TFlashAgentZ4HH>(store, header));
}

// ---------------------------------------------------------------------------
// TNodFlashFile

BRIXY_NOD_CLASS_DEFINE(TNodFlashFile, TNodMajor)

void TNodFlashFile::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, kFlashFileClassId, kIconNode, kTextFlashFileLabel);
}

void TNodFlashFile::Action(int action) {
  TNodMajor::Action(action);
  switch (action) {
    case kActCreate:
      // Outside a flash disk this stays null, and loading, reading and writing then refuse.
      store_ = NodCast<TNodFlashDisk>(AncestorOfClass(TNodFlashDisk::StaticClass()));
      if (store_ != nullptr) change_serial_ = store_->NextChangeSerial();
      break;
    case kActStart:
      // Files live in the image, never in the structure file.
      MarkNotSaved();
      // A file that already has an id keeps it.
      if (file_id_ == 0 && store_ != nullptr) file_id_ = store_->NewFileId();
      break;
    case kActRelease:
      if (store_ != nullptr) {
        // Agents queued earlier must drop their pointer before this node is gone. The delete agent
        // below is given the id instead of the node for the same reason.
        store_->ForgetFile(this);
        // In a stopped store the nodes go away but the files stay in the image, so no delete is
        // queued.
        if (file_id_ != 0 && store_->StoreState() != kFlashStopped && store_->Image().Exists()) {
          store_->QueueAgent(std::make_unique<TFlashAgentDelete>(*store_, file_id_));
        }
      }
      break;
    default:
      break;
  }
}

void TNodFlashFile::SetName(std::string_view name) {
  TNodMajor::SetName(name);
  // Only an empty file name is taken from the node name, so renaming the node later does not
  // change the file's name.
  if (file_name_.empty()) file_name_ = GetName().Str();
  std::replace(file_name_.begin(), file_name_.end(), '~', '.');
}

void TNodFlashFile::SetFileName(std::string_view name) {
  file_name_.assign(name.substr(0, kFlashNameMax));
  std::replace(file_name_.begin(), file_name_.end(), '~', '.');
}

void TNodFlashFile::SetFileState(uint8_t state) {
  // Leaving the busy state marks the end of a queued change. The generation at that moment
  // includes the change, and OnDisk compares it with the last save.
  if (file_state_ == kFileBusy && state != kFileBusy && store_ != nullptr) {
    written_generation_ = store_->ImageGeneration();
  }
  file_state_ = state;
}

std::string TNodFlashFile::GetCaption() const { return file_name_.substr(0, kNodCaptionMax); }

bool TNodFlashFile::GetValue(TVODRecord& rec) {
  if (file_state_ == kFileBusy) return false;
  TBuffer* scratch = ScratchBuffer();
  if (scratch == nullptr || !Load(kLoadContents, scratch)) return false;
  MakeValueBLOB(rec, scratch);
  return true;
}

bool TNodFlashFile::SetValue(const TVODRecord& rec) {
  if (rec.ValueType == kVtBLOB) {
    // A record without contents writes nothing rather than emptying the file.
    return rec.Blob != nullptr && Write(rec.Blob);
  }
  return Write(ValueAsText(rec));
}

// The buffer is emptied first, even if the load is then refused. kLoadInfo refreshes size, date
// and part count, kLoadSize also sets the buffer's length, and kLoadContents copies the data.
bool TNodFlashFile::Load(int mode, TBuffer* buffer) {
  if (buffer != nullptr) buffer->Clear();
  if (store_ == nullptr || !store_->Image().Exists()) return false;
  const uint8_t store_state = store_->StoreState();
  if (store_state == kFlashBusy || store_state == kFlashStopped) return false;
  // Set in advance, so that the early returns for a failed buffer allocation below leave the right
  // error behind.
  file_state_ = kFileErrMem;
  const TFlashImage& image = store_->Image();
  const TFlashPartList parts = image.CheckFile(file_id_);
  if (parts.Status != kCheckOk) {
    // A missing part marks the file broken; its sectors stay for CHK.
    file_state_ = parts.Status;
    return false;
  }
  // The contents are appended part by part into a block reserved once, so
  // the bytes are written once and never cleared first.
  const bool contents = buffer != nullptr && mode == kLoadContents;
  if (contents && parts.Size > 0 && !buffer->Reserve(int32_t(parts.Size))) return false;
  if (buffer != nullptr && mode == kLoadSize && !buffer->SetLength(parts.Size, false)) return false;
  file_state_ = kFileOk;
  part_count_ = int16_t(parts.Count());
  size_ = parts.Size;
  date_ = image.StoredDate(parts.Entries.front().Sector);
  if (!contents) return true;
  for (const TFlashPartEntry& entry : parts.Entries) {
    const TPartData data = PartData(image, entry.Sector);
    if (!buffer->AppendBytes(data.Data, data.Length)) {
      buffer->Clear();
      return false;
    }
  }
  return true;
}

// Appends up to n bytes to what the buffer already holds. A range running past the end of the file
// gives fewer bytes and still returns true. Unlike Load, it leaves the file's state alone.
bool TNodFlashFile::ReadRange(uint32_t offset, uint32_t n, TBuffer& out) const {
  if (store_ == nullptr || !store_->Image().Exists()) return false;
  const uint8_t store_state = store_->StoreState();
  if (store_state == kFlashBusy || store_state == kFlashStopped) return false;
  const TFlashImage& image = store_->Image();
  const TFlashPartList parts = image.CheckFile(file_id_);
  if (parts.Status != kCheckOk) return false;
  const uint32_t before = out.Count();
  uint32_t at = 0;
  for (const TFlashPartEntry& entry : parts.Entries) {
    if (n == 0) break;
    const TPartData data = PartData(image, entry.Sector);
    // The offset is never below the start of the current part. With parts of 100 and 20 bytes,
    // offset 90 and n 20, the first part gives its last 10 bytes; offset is then 100 and n 10, and
    // the second part gives its first 10.
    if (offset < at + data.Length) {
      const uint32_t from = offset - at;
      const uint32_t take = std::min(data.Length - from, n);
      if (!out.AppendBytes(data.Data + from, take)) {
        // Cuts the buffer back to its earlier length, so a failed read leaves no partial data in
        // it.
        out.SetLength(before, false);
        return false;
      }
      offset += take;
      n -= take;
    }
    at += data.Length;
  }
  return true;
}

bool TNodFlashFile::Write(const TBuffer* buffer) {
  if (buffer == nullptr) return false;
  return Write(buffer->View());
}

bool TNodFlashFile::Write(std::string_view bytes) {
  return Write(std::make_unique<TFlashBytesSource>(bytes));
}

// Queues the write and returns; the agent takes over the source. A busy file refuses, so a second
// write cannot be queued behind the first.
bool TNodFlashFile::Write(std::unique_ptr<TFlashWriteSource> source) {
  if (source == nullptr || store_ == nullptr || file_state_ == kFileBusy) return false;
  if (!store_->Image().Exists() || store_->StoreState() == kFlashStopped) return false;
  if (file_id_ == 0) {
    file_state_ = kFileErrId;
    return false;
  }
  store_->QueueAgent(std::make_unique<TFlashAgentWrite>(*store_, *this, std::move(source)));
  file_state_ = kFileBusy;
  change_serial_ = store_->NextChangeSerial();
  return true;
}

bool TNodFlashFile::RenameFile(std::string_view new_name) {
  new_name = new_name.substr(0, kFlashNameMax);
  if (new_name.empty() || State() != kNodRunning) return false;
  std::string nod_name, ext;
  // When the new name cannot serve as a node name, the node keeps its old one and only the file
  // name changes.
  if (FileNameToNodName(new_name, nod_name, ext)) Rename(nod_name);
  if (new_name == file_name_) return true;
  SetFileName(new_name);
  // A file still in its initial state has been neither loaded nor written, so the new name is kept
  // in the node and no agent is queued.
  if (file_state_ != kFileInit && store_ != nullptr) {
    store_->QueueAgent(std::make_unique<TFlashAgentRename>(*store_, *this, file_name_));
    file_state_ = kFileBusy;
    change_serial_ = store_->NextChangeSerial();
  }
  return true;
}

void RegisterFlashClasses() { RegisterNodClass(TNodFlashFile::StaticClass()); }
