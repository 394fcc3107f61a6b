// THard: the station's platform contract. One process-wide hardware object
// through which every other part reaches directories, files, the
// configuration store, restarts, the memory and storage figures and a debug
// log; nothing outside the host classes touches the host's files directly.
//
// THard itself is abstract in spirit: every operation has a harmless default
// (an empty text, false, 0, nothing done) and a host class fills what its
// platform offers. The PC host THard_Win (hard_pc.h) fills directories and
// files on the disk; the board host, derived from it, sends files and the
// configuration store to the flash store (so every file operation here is
// virtual).
//
// Contracts every host keeps:
// - Directory texts end with "/" when not empty; callers append file names.
// - FileRead answers true with the whole file in the buffer (its previous
//   content replaced); after a failure callers do not use the buffer.
// - FileWrite creates or replaces the file with the buffer's bytes,
//   FileAppend appends them (creating the file); both true on success.
// - FileExist with the create flag makes an empty file when there is none.
// - FileDate: the modification time as local kernel seconds, 0 when missing.
// - ListFiles appends one counted text (TBuffer::AppendShortStrRaw) per
//   entry: each file whose name equals the filter (ASCII case-insensitive,
//   empty takes all) as directory + name, with the directories flag each
//   subdirectory as directory + name + "/", and with the recursive flag each
//   subdirectory listed the same way afterwards.
// - StorageBusy is true while storage still writes; the window closes, and
//   the journal and resources run their storage steps, only when it is false.
// - The INI operations are one key-value store addressed by section and key
//   (ASCII case-insensitive); reads give the default when the key is absent
//   or the store cannot be reached.
//
// Life: made by THard::Create<Host>(...), which runs the creation sequence;
// the new object becomes the kernel's hardware object (Hard()) and stops
// being it when freed. Done runs before the object is destroyed. Host
// classes keep their constructors protected and befriend THard.
//
// Main thread only; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/result_codes.h"

class TBuffer;
class THard;

// The hardware object, or nil before it is made and after it is freed.
THard* Hard();

// Frees a hardware object: its Done first (virtually), then the object.
struct THardDeleter {
  void operator()(THard* hard) const;
};
template <class T>
using THardPtr = std::unique_ptr<T, THardDeleter>;

class THard {
 public:
  // The start values of the figures.
  static constexpr uint32_t kStartMemory = 1000000;
  static constexpr int64_t kStartStorage = 10000000;
  static constexpr uint32_t kStartFileCount = 10000;
  // Seconds between two resets of the figures.
  static constexpr int32_t kStatsPeriodSecs = 10;

  // The virtual constructor: makes a host of class T and runs the creation
  // sequence (mode 4, figures reset, Init, kernel reset, signal state 0).
  template <class T, class... Args>
  static THardPtr<T> Create(Args&&... args) {
    THardPtr<T> hard(new T(std::forward<Args>(args)...));
    hard->AfterCreate();
    return hard;
  }
  virtual ~THard();
  THard(const THard&) = delete;
  THard& operator=(const THard&) = delete;

  // ---- virtual operations ---------------------------------------------------
  virtual void Init();  // default: InitHook
  virtual void Done() {}
  virtual bool SetSignal(uint8_t /*state*/) { return false; }

  virtual std::string GetExeDir() { return {}; }
  virtual std::string GetDataDir() { return {}; }
  virtual std::string GetParamDir() { return {}; }
  virtual std::string GetProfileDir() { return {}; }
  // No host fills it: firmware names reach the file operations unchanged.
  virtual std::string GetFirmwareDir() { return {}; }

  // Once per 10 ms tick, after the clock has advanced: PlatformTick, the
  // figures every 10 s, a scheduled restart once its time has passed.
  virtual void Tick();
  virtual void Restart() {}
  // Schedules a restart once the uptime has passed now + secs (0: at the
  // next second boundary); a later call moves it.
  virtual void RestartIn(int32_t secs);
  virtual void PlatformTick() {}
  // Asks the host computer to reboot; no host does anything.
  virtual void RebootHost(uint8_t /*mode*/) {}
  virtual void InitHook() {}

  // The structure file. Both set the configuration status and size.
  virtual bool LoadConfig(TBuffer* /*buffer*/) { return false; }
  virtual bool SaveConfig(TBuffer* /*buffer*/) { return false; }
  // The result code of the last load or save (kComOk, kComBusy while the
  // board host still writes, ...).
  virtual TComResult ConfigState() { return config_status_; }
  // Why the station's storage last failed to reach the disk; empty while
  // it keeps up.
  virtual std::string StorageError() { return {}; }
  virtual bool FileReady() { return false; }
  virtual bool StorageBusy() { return false; }
  virtual int64_t DiskFree() { return 0; }

  // ---- files ------------------------------------------------------------------
  virtual bool FileExist(std::string_view /*name*/, bool /*create*/) { return false; }
  virtual uint32_t FileSize(std::string_view /*name*/) { return 0; }
  virtual bool FileWrite(std::string_view /*name*/, const TBuffer* /*buffer*/) { return false; }
  virtual bool FileAppend(std::string_view /*name*/, const TBuffer* /*buffer*/) { return false; }
  virtual bool FileRead(std::string_view /*name*/, TBuffer* /*buffer*/) { return false; }
  virtual bool FileRename(std::string_view /*old_name*/, std::string_view /*new_name*/) {
    return false;
  }
  virtual bool FileClear(std::string_view /*name*/) { return false; }
  virtual bool FileDelete(std::string_view /*name*/) { return false; }
  virtual uint32_t FileDate(std::string_view /*name*/) { return 0; }
  virtual std::string GetExeName() { return {}; }
  virtual std::string GetExePath() { return {}; }
  virtual bool DirExists(std::string_view /*dir*/) { return false; }
  virtual bool ForceDirs(std::string_view /*dir*/) { return false; }
  virtual bool DeleteDirTree(std::string_view /*dir*/) { return false; }
  // Hooks for the remote-administration resource; no host acts on them.
  virtual void AfterFileDelete(std::string_view /*name*/) {}
  virtual void StructureFileChanged(std::string_view /*received*/, std::string_view /*new_name*/) {}
  virtual void ListFiles(std::string_view /*dir*/, TBuffer* /*out*/, bool /*with_dirs*/,
                         bool /*recursive*/, std::string_view /*filter*/) {}

  // ---- the configuration store -------------------------------------------------
  virtual void IniClear(std::string_view /*section*/) {}
  virtual bool IniReload() { return false; }
  virtual bool IniFlush() { return false; }
  // The state of the stored configuration file after a flush, read as
  // ConfigState: kComOk once the disk holds it, kComBusy while it is still
  // on its way, an error while saves fail.
  virtual TComResult IniState() { return kComOk; }
  virtual bool IniReadBool(std::string_view /*section*/, std::string_view /*key*/, bool /*def*/) {
    return false;
  }
  virtual void IniWriteBool(std::string_view /*section*/, std::string_view /*key*/, bool /*value*/) {}
  virtual int32_t IniReadInt(std::string_view /*section*/, std::string_view /*key*/,
                             int32_t /*def*/) {
    return 0;
  }
  virtual void IniWriteInt(std::string_view /*section*/, std::string_view /*key*/,
                           int32_t /*value*/) {}
  virtual std::string IniReadString(std::string_view /*section*/, std::string_view /*key*/,
                                    std::string_view /*def*/) {
    return {};
  }
  virtual void IniWriteString(std::string_view /*section*/, std::string_view /*key*/,
                              std::string_view /*value*/) {}
  // A section walk: IniSectionReset, then IniNextEntry until it answers
  // false; each entry is key + "=" + value cut to max_len.
  virtual void IniSectionReset() {}
  virtual bool IniNextEntry(std::string_view /*section*/, std::string& /*out*/,
                            size_t /*max_len*/) {
    return false;
  }
  virtual bool IniDeleteKey(std::string_view /*section*/, std::string_view /*key*/) {
    return false;
  }

  virtual uint8_t SetMode(uint8_t mode) {
    mode_ = mode;
    return mode;
  }

  // ---- the debug log ---------------------------------------------------------------
  virtual void DebugLogStart() {}
  // time: an OLE date-time whose time of day is compared with now (0: none).
  virtual void DebugLog(std::string_view /*first*/, std::string_view /*second*/,
                        double /*time*/) {}
  virtual void DebugLogSave(bool /*save*/) {}

  // ---- host additions ------------------------------------------------------------------
  // The host device that carries a serial port name ("COM1", "PIPE2");
  // empty when the host has none for it.
  virtual std::string SerialDeviceName(std::string_view /*port*/) { return {}; }
  // The port names a serial network may take on this host, in the order
  // to offer them; empty when the host knows none.
  virtual std::vector<std::string> SerialPortNames() { return {}; }

  // ---- non-virtual operations ------------------------------------------------------------
  void ResetStats();
  uint32_t MemSize() const { return mem_size_; }
  uint32_t MemFree() const { return mem_free_; }
  int64_t StorageSize() const { return storage_size_; }
  int64_t StorageFree() const { return storage_free_; }
  uint32_t FileCount() const { return file_count_; }
  uint32_t FreeFileCount() const { return free_file_count_; }
  // 0..100: free / (size / 100), clamped; 0 when the divisor is 0.
  uint8_t MemFreePercent() const;
  uint8_t DiskFreePercent() const;

  uint8_t Mode() const { return mode_; }
  uint8_t SignalState() const { return signal_; }
  void SetSignalState(uint8_t state);
  const std::string& Text() const { return text_; }
  // The debug text, at most 255 characters.
  void SetText(std::string_view text);

  TComResult ConfigStatus() const { return config_status_; }
  void SetConfigStatus(TComResult status) { config_status_ = status; }
  uint32_t ConfigSize() const { return config_size_; }
  void SetConfigSize(uint32_t size) { config_size_ = size; }
  // The structure file's name, which the hardware node keeps here (the PC
  // host resolves a bare name in its parameter directory).
  const std::string& StructureFileName() const { return structure_file_name_; }
  void SetStructureFileName(std::string_view name) { structure_file_name_ = name; }
  // No host of this system comes up after a watchdog restart.
  bool WatchdogRestart() const { return false; }
  bool RestartPending() const { return restart_armed_; }
  int32_t RestartTime() const { return restart_time_; }
  int32_t NextStatsTime() const { return next_stats_time_; }

  // Source read whole, then written (or appended); true when both worked.
  bool FileCopy(std::string_view source, std::string_view target, bool append);
  // False for an empty text.
  bool FileAppendText(std::string_view name, std::string_view text);
  // Kind 1..28 of the name's extension (FileKindFromExt); 0 when none.
  static uint8_t FileKind(std::string_view name);

  // Name texts.
  static std::string StripFileExt(std::string_view name);
  // What follows the last ".", at most 15 characters.
  static std::string GetFileExt(std::string_view name);
  static std::string ChangeFileExt(std::string_view name, std::string_view ext);
  // The path before its last "/" or "\" (without it); empty without one.
  static std::string GetFileDir(std::string_view path);

 protected:
  THard();

 private:
  void AfterCreate();

  uint8_t mode_ = 0;
  std::string text_;
  uint8_t signal_ = 0;
  int32_t next_stats_time_ = 0;
  uint32_t mem_size_ = kStartMemory;
  uint32_t mem_free_ = kStartMemory;
  int64_t storage_size_ = kStartStorage;
  int64_t storage_free_ = kStartStorage;
  uint32_t file_count_ = kStartFileCount;
  uint32_t free_file_count_ = kStartFileCount;
  TComResult config_status_ = kComOk;
  uint32_t config_size_ = 0;
  std::string structure_file_name_ = "Structure.VZ4";
  // A restart time of 0 is a valid time (RestartIn(0) in the first second),
  // so whether one is scheduled is kept apart.
  bool restart_armed_ = false;
  int32_t restart_time_ = 0;
};
