#include "kernel/flash/board_host.h"

#include <algorithm>
#include <cstring>

#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/structure_file_pick.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/structure_save.h"

namespace {

// The part of a line before its first ".".
std::string_view SectionOf(std::string_view line) {
  const size_t dot = line.find('.');
  return dot == std::string_view::npos ? line : line.substr(0, dot);
}

std::string KeyName(std::string_view section, std::string_view key) {
  return std::string(section) + "." + std::string(key);
}

// A structure-file name as the store knows it: without any directory.
std::string BareName(std::string_view name) {
  const size_t sep = name.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

}  // namespace

// Hears the store's notices: when it goes away, the host forgets it.
class TFlashStoreWatch : public TObject {
 public:
  explicit TFlashStoreWatch(THard_RB417& host) : host_(host) {}
  void Notice(TNod* /*node*/, int notice) {
    if (notice == kNoticeUnsubscribed) host_.StoreGone();
  }

 private:
  THard_RB417& host_;
};

THard_RB417::THard_RB417(std::string_view station_dir)
    : THard_Win(station_dir), watch_(std::make_unique<TFlashStoreWatch>(*this)) {}

THard_RB417::~THard_RB417() { SetFlashStore(nullptr); }

void THard_RB417::SetFlashStore(TNodFlashDisk* store) {
  if (store_ == store) return;
  TNodFlashDisk* old = store_;
  store_ = nullptr;
  if (old != nullptr) old->Unsubscribe(NodNoticeMethod<&TFlashStoreWatch::Notice>(watch_.get()));
  ForgetIni();
  if (store != nullptr &&
      store->Subscribe(NodNoticeMethod<&TFlashStoreWatch::Notice>(watch_.get()))) {
    store_ = store;
  }
}

void THard_RB417::StoreGone() {
  store_ = nullptr;
  ForgetIni();
}

TNodFlashDisk* THard_RB417::Store() const {
  // Files exist only once the store has built its file table at its start;
  // a configuration store read before then would be taken for empty.
  if (store_ == nullptr || !store_->Image().Exists()) return nullptr;
  const uint8_t state = store_->StoreState();
  return state == kFlashIdle || state == kFlashBusy ? store_ : nullptr;
}

void THard_RB417::SettleStore() {
  if (Store() != nullptr && store_->AgentCount() > 0) store_->DrainAgents();
}

// ---- the structure file ------------------------------------------------------------

bool THard_RB417::LoadConfig(TBuffer* buffer) {
  TNodFlashDisk* store = Store();
  if (buffer == nullptr || store == nullptr) return false;
  // A bare name: the store has no directories.
  std::string name = BareName(IniReadString("SYSTEM", "FILE_VZ4", StructureFileName()));
  if (name.size() > 127) name.resize(127);
  SetStructureFileName(name);
  // The file the last save left must be whole before it is read.
  SettleStore();
  // The file by its name, else the copy a save kept (a save stopped
  // between keeping the old file and writing the new one leaves only that
  // one); a damaged one is kept aside and told, never loaded.
  PickStructureFile(*store, name, ChangeFileExt(name, kBackupExt), *buffer);
  const bool loaded = buffer->Count() > 0;
  SetConfigStatus(loaded ? kComOk : kComErrorMedia);
  SetConfigSize(loaded ? buffer->Count() : 0);
  return loaded;
}

namespace {

// The bytes of a write kept in the buffer they were built in.
class TFlashBufferSource final : public TFlashWriteSource {
 public:
  explicit TFlashBufferSource(std::unique_ptr<TBuffer> buffer) : buffer_(std::move(buffer)) {}
  // Written: the next structure save builds in the same memory.
  ~TFlashBufferSource() override { ReturnStructureBuffer(std::move(buffer_)); }
  uint32_t Length() const override { return buffer_->Count(); }
  bool Read(uint32_t offset, uint8_t* out, uint32_t n) override {
    if (uint64_t(offset) + n > buffer_->Count()) return false;
    std::memcpy(out, buffer_->Data() + offset, n);
    return true;
  }

 private:
  std::unique_ptr<TBuffer> buffer_;
};

}  // namespace

bool THard_RB417::SaveConfig(TBuffer* buffer) {
  TNodFlashDisk* store = Store();
  if (buffer == nullptr || store == nullptr) return false;
  TNodFlashFile* current = store->FindFile(StructureFileName(), false);
  if (current != nullptr && current->FileState() == kFileBusy) {
    store->DrainAgents();  // the previous save first
  }
  return QueueConfig(*store, buffer->Count(),
                     [&](TNodFlashFile& file) { return file.Write(buffer); });
}

int THard_RB417::SaveConfigTaken(std::unique_ptr<TBuffer>& buffer) {
  TNodFlashDisk* store = Store();
  if (buffer == nullptr || store == nullptr) return 0;
  TNodFlashFile* current = store->FindFile(StructureFileName(), false);
  if (current != nullptr && current->FileState() == kFileBusy) return -1;
  const uint32_t length = buffer->Count();
  return QueueConfig(*store, length, [&](TNodFlashFile& file) {
    return file.Write(std::make_unique<TFlashBufferSource>(std::move(buffer)));
  }) ? 1 : 0;
}

bool THard_RB417::QueueConfig(TNodFlashDisk& store, uint32_t length,
                              const std::function<bool(TNodFlashFile&)>& write) {
  const std::string name = StructureFileName();
  const std::string backup = ChangeFileExt(name, kBackupExt);
  // Nothing is touched unless the new file's write will be queued.
  if (!store.Fits(length)) {
    SetConfigStatus(kComFull);
    return false;
  }
  if (store.FindFile(backup, false) != nullptr) store.DeleteFile(backup);
  if (store.FindFile(name, false) != nullptr) store.RenameFile(name, backup);
  TNodFlashFile* file = store.FindFile(name, true);
  const bool queued = file != nullptr && write(*file);
  SetConfigStatus(queued ? kComOk : kComErrorMedia);
  SetConfigSize(queued ? length : 0);
  // Someone waits for the settings to be safe: the image file is saved as
  // soon as the file is in the image.
  if (queued) store.SaveSoon();
  return queued;
}

TComResult THard_RB417::ConfigState() { return StoredFileState(StructureFileName()); }

TComResult THard_RB417::IniState() { return StoredFileState(kConfigFileName); }

TComResult THard_RB417::StoredFileState(std::string_view name) {
  TNodFlashDisk* store = Store();
  TNodFlashFile* file = store != nullptr ? store->FindFile(name, false) : nullptr;
  if (file == nullptr) return kComEnd;
  const TComResult result = file->ResultCode();
  if (result != kComOk || store->OnDisk(*file)) return result;
  // In the image but not yet in the image file: a kill now would lose it.
  return store->LastSaveError().empty() ? kComBusy : kComErrorMedia;
}

std::string THard_RB417::StorageError() {
  return store_ != nullptr ? store_->LastSaveError() : std::string();
}

bool THard_RB417::StorageBusy() {
  TNodFlashDisk* store = Store();
  return store != nullptr && store->AnyFileBusy();
}

int64_t THard_RB417::DiskFree() {
  TNodFlashDisk* store = Store();
  return store != nullptr ? int64_t(store->FreeBytes()) : 0;
}

// ---- files ----------------------------------------------------------------------------

bool THard_RB417::FileExist(std::string_view name, bool create) {
  TNodFlashDisk* store = Store();
  return store != nullptr && store->FindFile(name, create) != nullptr;
}

uint32_t THard_RB417::FileSize(std::string_view name) {
  TNodFlashDisk* store = Store();
  const int64_t size = store != nullptr ? store->FileSize(name) : -1;
  return size < 0 ? 0 : uint32_t(size);
}

bool THard_RB417::FileWrite(std::string_view name, const TBuffer* buffer) {
  TNodFlashDisk* store = Store();
  if (store == nullptr || buffer == nullptr) return false;
  // The writes still queued take their room first.
  if (store->FreeBytesAfterQueue() <= uint64_t(buffer->Count()) + kStorageMargin) return false;
  return store->WriteFile(name, buffer);
}

bool THard_RB417::FileAppend(std::string_view name, const TBuffer* buffer) {
  TNodFlashDisk* store = Store();
  if (store == nullptr || buffer == nullptr) return false;
  if (store->FreeBytesAfterQueue() <= uint64_t(buffer->Count()) + kStorageMargin) return false;
  SettleStore();
  TBuffer whole;
  TNodFlashFile* file = store->FindFile(name, false);
  // A file whose contents cannot be read is not replaced by the new bytes
  // alone; one never written is empty.
  if (file != nullptr && !file->Load(TNodFlashFile::kLoadContents, &whole) &&
      file->FileState() != kFileInit) {
    return false;
  }
  if (!whole.AppendBuffer(buffer)) return false;
  return store->WriteFile(name, &whole);
}

bool THard_RB417::FileRead(std::string_view name, TBuffer* buffer) {
  TNodFlashDisk* store = Store();
  return store != nullptr && store->ReadFile(name, buffer);
}

bool THard_RB417::FileRename(std::string_view old_name, std::string_view new_name) {
  TNodFlashDisk* store = Store();
  return store != nullptr && store->RenameFile(old_name, new_name);
}

bool THard_RB417::FileClear(std::string_view name) {
  TNodFlashDisk* store = Store();
  if (store == nullptr || store->FindFile(name, false) == nullptr) return false;
  TBuffer empty;
  return store->WriteFile(name, &empty);
}

bool THard_RB417::FileDelete(std::string_view name) {
  TNodFlashDisk* store = Store();
  return store != nullptr && store->DeleteFile(name);
}

uint32_t THard_RB417::FileDate(std::string_view name) {
  TNodFlashDisk* store = Store();
  TNodFlashFile* file = store != nullptr ? store->FindFile(name, false) : nullptr;
  return file != nullptr ? file->Date() : 0;
}

// ---- the configuration store ------------------------------------------------------------

bool THard_RB417::IniCurrent(TNodFlashDisk& store) const {
  const TNodFlashFile* file = store.FindFile(kConfigFileName, false);
  return (file != nullptr ? file->ChangeSerial() : 0) == ini_serial_;
}

bool THard_RB417::OpenIni() {
  TNodFlashDisk* store = Store();
  // Without a running store the copy in memory is all there is.
  if (ini_ && (store == nullptr || IniCurrent(*store))) return true;
  if (store == nullptr) return false;
  // Read what the last write left, not a refusal of a busy store.
  SettleStore();
  auto text = std::make_unique<TBuffer>(256, 256);
  TNodFlashFile* file = store->FindFile(kConfigFileName, true);
  if (file != nullptr && !file->Load(TNodFlashFile::kLoadContents, text.get())) text->Clear();
  ini_base_.assign(text->View());
  ini_serial_ = file != nullptr ? file->ChangeSerial() : 0;
  for (const auto& edit : ini_edits_) edit(*text);
  // A section walk goes on where it was.
  text->Seek(ini_ ? std::min(ini_->Position(), text->Count()) : 0);
  ini_ = std::move(text);
  return true;
}

void THard_RB417::IniEdit(std::function<void(TBuffer&)> edit) {
  edit(*ini_);
  ini_edits_.push_back(std::move(edit));
}

void THard_RB417::ForgetIni() {
  ini_.reset();
  ini_base_.clear();
  ini_serial_ = 0;
  ini_edits_.clear();
}

void THard_RB417::IniClear(std::string_view section) {
  if (!OpenIni()) return;
  IniEdit([section = std::string(section)](TBuffer& text) {
    TBuffer out(256, 256);
    std::string_view rest = text.View();
    while (!rest.empty()) {
      const size_t cr = rest.find('\r');
      const std::string_view line = rest.substr(0, cr);
      rest = cr == std::string_view::npos ? std::string_view() : rest.substr(cr + 1);
      if (line.empty() || StrSameText(SectionOf(line), section)) continue;
      out.AppendStr(line);
      out.AppendCr();
    }
    text.SetLength(0, false);
    text.AppendBuffer(&out);
  });
}

bool THard_RB417::IniReload() {
  ForgetIni();
  return OpenIni();
}

bool THard_RB417::IniFlush() {
  if (!OpenIni()) return false;
  TNodFlashDisk* store = store_;
  TNodFlashFile* file = store->FindFile(kConfigFileName, true);
  if (file == nullptr) return false;
  if (file->FileState() == kFileBusy) store->DrainAgents();
  // Nothing to change in a file that is whole in the image.
  if (file->FileState() == kFileOk && ini_->View() == ini_base_) {
    ini_edits_.clear();
    return true;
  }
  if (!store->WriteFile(kConfigFileName, ini_.get())) return false;
  ini_base_.assign(ini_->View());
  ini_serial_ = file->ChangeSerial();
  ini_edits_.clear();
  store->SaveSoon();
  return true;
}

bool THard_RB417::IniReadBool(std::string_view section, std::string_view key, bool def) {
  return OpenIni() ? ini_->GetValueBool(KeyName(section, key), def) : def;
}

void THard_RB417::IniWriteBool(std::string_view section, std::string_view key, bool value) {
  if (!OpenIni()) return;
  IniEdit([name = KeyName(section, key), value](TBuffer& text) { text.SetValueBool(name, value); });
}

int32_t THard_RB417::IniReadInt(std::string_view section, std::string_view key, int32_t def) {
  return OpenIni() ? ini_->GetValueInt(KeyName(section, key), def) : def;
}

void THard_RB417::IniWriteInt(std::string_view section, std::string_view key, int32_t value) {
  if (!OpenIni()) return;
  IniEdit([name = KeyName(section, key), value](TBuffer& text) { text.SetValueInt(name, value); });
}

std::string THard_RB417::IniReadString(std::string_view section, std::string_view key,
                                       std::string_view def) {
  if (!OpenIni()) return std::string(def);
  std::string out;
  ini_->GetValue(KeyName(section, key), def, out);
  return out;
}

void THard_RB417::IniWriteString(std::string_view section, std::string_view key,
                                 std::string_view value) {
  if (!OpenIni()) return;
  IniEdit([name = KeyName(section, key), value = std::string(value)](TBuffer& text) {
    text.SetValue(name, value);
  });
}

void THard_RB417::IniSectionReset() {
  if (ini_) ini_->Seek(0);
}

bool THard_RB417::IniNextEntry(std::string_view section, std::string& out, size_t max_len) {
  if (!OpenIni()) return false;
  const std::string_view text = ini_->View();
  size_t pos = ini_->Position();
  while (pos < text.size()) {
    const size_t cr = text.find('\r', pos);
    const size_t end = cr == std::string_view::npos ? text.size() : cr;
    std::string line;
    for (char c : text.substr(pos, end - pos)) {
      if (uint8_t(c) >= 32) line += c;
    }
    if (line.size() > max_len) line.resize(max_len);
    pos = cr == std::string_view::npos ? text.size() : cr + 1;
    const size_t dot = line.find('.');
    if (line.empty() || dot == std::string::npos || !StrSameText(line.substr(0, dot), section)) {
      continue;
    }
    ini_->Seek(uint32_t(pos));
    out = line.substr(dot + 1, max_len);
    return true;
  }
  ini_->Seek(uint32_t(text.size()));
  return false;
}

bool THard_RB417::IniDeleteKey(std::string_view section, std::string_view key) {
  if (!OpenIni()) return false;
  const std::string name = KeyName(section, key);
  const bool found = ini_->DeleteValue(name);
  ini_edits_.push_back([name](TBuffer& text) { text.DeleteValue(name); });
  return found;
}
