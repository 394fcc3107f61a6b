// THard_Win: the PC host (on Linux), with the operations the platform layer
// offers around it.
//
// It fills THard with the station's directories, the files and directories
// of the disk, its own small INI file (window positions and the serial port
// map) and a debug log. The class keeps the name the rest of the station
// knows it by; callers use THard.
//
// Directories:
//   station directory  --dir DIR (default: the program's directory), "/" ended
//   parameters         station directory + "param/"  (GetParamDir, GetDataDir)
//   profiles           parameters + "profil/"        (GetProfileDir)
//   INI file           parameters + "brixy-Data-PC.INI"
//   debug logs         parameters + YYYYMMDDhhmmss.mmm + "_DebugMonitor.txt"
// GetExeDir gives the station directory; GetExeName and GetExePath the
// program file itself. Host paths are not cut.
//
// File names given to the file operations are host paths; a relative name
// is taken in the parameter directory, so nothing depends on the process's
// present directory. Whole-file writes are atomic (a temporary
// file renamed into place): a failed write leaves the old file whole.
//
// The INI-key operations reach the INI file and write at once; IniClear,
// IniReload and IniFlush keep THard's defaults. The serial port map is the
// INI's section "COM": key "COMn" names the device of port n (default
// /dev/ttyS(n-1)); "PIPEn" has no default.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/host/hard.h"
#include "kernel/host/host_ini_file.h"

class TBuffer;

// A window's place, as the window-position texts keep it.
struct TWindowPos {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Visible = false;
};

class THard_Win : public THard {
 public:
  static constexpr std::string_view kIniFileName = "brixy-Data-PC.INI";
  static constexpr std::string_view kWindowSection = "WINDOW_POS";
  static constexpr std::string_view kSerialSection = "COM";
  // Capacity and growth step of the debug log.
  static constexpr uint32_t kDebugLogBlock = 524288;

  void Init() override;
  void Done() override;

  std::string GetExeDir() override { return station_dir_; }
  std::string GetDataDir() override { return GetParamDir(); }
  std::string GetParamDir() override { return station_dir_ + "param/"; }
  std::string GetProfileDir() override { return GetParamDir() + "profil/"; }

  // Clears the kernel's run flag: the next tick rebuilds the tree.
  void Restart() override;

  bool LoadConfig(TBuffer* buffer) override;
  bool SaveConfig(TBuffer* buffer) override;
  bool FileReady() override { return true; }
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
  std::string GetExeName() override;
  std::string GetExePath() override;
  bool DirExists(std::string_view dir) override;
  bool ForceDirs(std::string_view dir) override;
  bool DeleteDirTree(std::string_view dir) override;
  void ListFiles(std::string_view dir, TBuffer* out, bool with_dirs, bool recursive,
                 std::string_view filter) override;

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

  void DebugLogStart() override;
  void DebugLog(std::string_view first, std::string_view second, double time) override;
  void DebugLogSave(bool save) override;

  std::string SerialDeviceName(std::string_view port) override;
  // The names of section "COM" of the INI file (the installer's map, which
  // may name pseudo-terminals or links), then the host's serial devices:
  // /dev/ttyS<n> as COM<n+1> unless the map gives that name another device,
  // the others by their path (when it fits a port name).
  std::vector<std::string> SerialPortNames() override;

  // ---- the unit's operations outside THard ---------------------------------------
  // Reads the key of "WINDOW_POS" (default: the window's present text) and
  // moves the window to its left and top (each clamped to -32768..32767;
  // width and height stay); answers the visible field. False when the INI
  // is not open.
  bool LoadWindowPos(TWindowPos& window, std::string_view key);
  void SaveWindowPos(const TWindowPos& window, std::string_view key);
  // left|top|width|height|visible (visible 0 or 1).
  static std::string WindowPosText(const TWindowPos& window);

  // The host INI file itself (the board host still keeps its window
  // positions and serial map here while its INI keys go elsewhere).
  THostIniFile& HostIni() { return ini_; }
  // A name as the file operations take it: absolute paths as they are,
  // relative names in the parameter directory.
  std::string HostPath(std::string_view name);
  const std::string& DebugLogFile() const { return debug_log_file_; }

 protected:
  friend class THard;
  // station_dir: empty for the program's directory.
  explicit THard_Win(std::string_view station_dir);
  ~THard_Win() override;

 private:
  std::string station_dir_;
  THostIniFile ini_;
  std::optional<std::deque<std::string>> section_list_;
  std::unique_ptr<TBuffer> debug_log_;
  int32_t debug_log_start_ms_ = 0;
  std::string debug_log_file_;
};

// ---- whole-file operations for the flash store's image ------------------------------
// At most size bytes from the start of the file into block; size becomes the
// number read. True when no error occurred.
bool ReadHostFile(std::string_view name, void* block, uint32_t& size);
// Creates or replaces the file with the block, atomically.
bool WriteHostFile(std::string_view name, const void* block, uint32_t length);

// ---- programs and the present directory ------------------------------------------------
// Starts the program file with params as its one argument (none when
// empty), in dir, without a shell; true once started.
bool HostShellOpen(std::string_view file, std::string_view params, std::string_view dir);
// The web interface in the desktop's browser: "http://127.0.0.1:PORT/"
// (without ":PORT" for 0), opened with xdg-open.
bool OpenWebInterface(uint16_t port);
// The process's present directory (at most 255 characters).
std::string HostCurrentDir();
// A text of 255 characters or more is refused (false) and changes nothing;
// else previous gets the present directory and dir becomes the new one.
bool HostChangeDir(std::string_view dir, std::string& previous);
