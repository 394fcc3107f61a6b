// THard_RB417: the board host, the hardware class the station runs. A PC host
// (THard_Win: directories, window positions, restart, directory listing and
// removal, debug log) that sends every file operation, the configuration
// store and the free-space question to the emulated flash store.
//
// Files have bare names (the store has no directories). The store is the one
// the hardware node declares and hands over with SetFlashStore; the host
// watches it and forgets it when the node goes, and every operation answers
// false, 0 or the default while there is none or it has not yet started.
//
// The configuration store is the text of the flash file "Config.ini", kept in
// memory from its first use: lines section + "." + key + "=" + value, each
// ended by CR, looked up without ASCII case. Changes stay in memory until
// IniFlush queues the writing of the file.
//
// The file may be replaced behind the host's back (the file manager, the
// console, FTP): the text in memory is only a copy of the file as last read.
// Every INI operation first reads the file again when it changed since, and
// the changes not yet flushed are kept as a list and made again on the new
// text; IniFlush writes the file as it stands with only those changes, so a
// stored Config.ini is never overwritten by an older copy.
//
// Writes are asynchronous: the store writes a file in steps on later ticks,
// and StorageBusy stays true until it is done. Reads that must see the last
// write (the structure file, the configuration store, appends) first let the
// store finish its queue.
//
// The structure file's state (ConfigState) is "Ok" only once the flash
// image file on the disk holds it: "Busy" while it is written into the image
// and until the image file is saved (a save is asked for at once), "Error
// Media" while the image file's saves fail.
//
// Config.ini's state after a flush (IniState) reads the same way.
//
// The structure file is saved under a new version only when its write can be
// queued: the previous one is kept under the extension "BAK", and a station
// whose structure file is missing loads that one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/hard_pc.h"

class TBuffer;
class TNodFlashDisk;
class TNodFlashFile;
class TFlashStoreWatch;

class THard_RB417 : public THard_Win {
 public:
  static constexpr std::string_view kExeName = "brixy-Data-PC.Z4APP";
  static constexpr std::string_view kConfigFileName = "Config.ini";
  static constexpr std::string_view kBackupExt = "BAK";
  // A file write must leave this much free in the store.
  static constexpr int64_t kStorageMargin = 1000000;

  // The store the file operations go to (nil: none).
  void SetFlashStore(TNodFlashDisk* store);
  TNodFlashDisk* FlashStore() const { return store_; }

  bool LoadConfig(TBuffer* buffer) override;
  bool SaveConfig(TBuffer* buffer) override;
  // The structure file handed over whole by a save spread over passes: the
  // store writes from the buffer itself, without a copy. 1 queued (the
  // buffer taken), 0 refused (the configuration state says why), -1 while
  // the previous structure file is still being written (buffer kept).
  int SaveConfigTaken(std::unique_ptr<TBuffer>& buffer);
  // The structure file's result code in the store; "End" without it.
  TComResult ConfigState() override;
  // The store's last failed save of its image file.
  std::string StorageError() override;
  bool FileReady() override { return true; }
  bool StorageBusy() override;
  int64_t DiskFree() override;

  bool FileExist(std::string_view name, bool create) override;
  uint32_t FileSize(std::string_view name) override;
  bool FileWrite(std::string_view name, const TBuffer* buffer) override;
  bool FileAppend(std::string_view name, const TBuffer* buffer) override;
  bool FileRead(std::string_view name, TBuffer* buffer) override;
  bool FileRename(std::string_view old_name, std::string_view new_name) override;
  bool FileClear(std::string_view name) override;
  bool FileDelete(std::string_view name) override;
  uint32_t FileDate(std::string_view name) override;
  std::string GetExeName() override { return std::string(kExeName); }
  std::string GetExePath() override { return {}; }
  bool DirExists(std::string_view) override { return false; }
  bool ForceDirs(std::string_view) override { return false; }

  void IniClear(std::string_view section) override;
  bool IniReload() override;
  bool IniFlush() override;
  TComResult IniState() override;
  bool IniReadBool(std::string_view section, std::string_view key, bool def) override;
  void IniWriteBool(std::string_view section, std::string_view key, bool value) override;
  int32_t IniReadInt(std::string_view section, std::string_view key, int32_t def) override;
  void IniWriteInt(std::string_view section, std::string_view key, int32_t value) override;
  std::string IniReadString(std::string_view section, std::string_view key,
                            std::string_view def) override;
  void IniWriteString(std::string_view section, std::string_view key,
                      std::string_view value) override;
  void IniSectionReset() override;
  bool IniNextEntry(std::string_view section, std::string& out, size_t max_len) override;
  bool IniDeleteKey(std::string_view section, std::string_view key) override;

  // The configuration store's text; nil until first used.
  const TBuffer* IniText() const { return ini_.get(); }

 protected:
  friend class THard;
  friend class TFlashStoreWatch;
  explicit THard_RB417(std::string_view station_dir);
  ~THard_RB417() override;

 private:
  // Keeps the structure file as its backup and queues the new one.
  bool QueueConfig(TNodFlashDisk& store, uint32_t length,
                   const std::function<bool(TNodFlashFile&)>& write);
  // The started store with its image, or nil.
  TNodFlashDisk* Store() const;
  // Lets the store finish its queued changes, so a read sees them.
  void SettleStore();
  // The text of Config.ini as the store holds it now, with the changes
  // not yet flushed made on it.
  bool OpenIni();
  // ConfigState and IniState: one stored file's way to the disk.
  TComResult StoredFileState(std::string_view name);
  // The store's Config.ini is still the one the text was read from.
  bool IniCurrent(TNodFlashDisk& store) const;
  // Makes a change on the text and keeps it for the next flush.
  void IniEdit(std::function<void(TBuffer&)> edit);
  void ForgetIni();
  void StoreGone();

  TNodFlashDisk* store_ = nullptr;
  std::unique_ptr<TFlashStoreWatch> watch_;
  std::unique_ptr<TBuffer> ini_;
  // The file's bytes the text was made from, its change serial (0: none),
  // and the changes made on it since.
  std::string ini_base_;
  uint64_t ini_serial_ = 0;
  std::vector<std::function<void(TBuffer&)>> ini_edits_;
};
