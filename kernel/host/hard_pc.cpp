/*
 * Carries out the hardware contract on a disk. File names pass through HostPath, which places
 * relative ones in the parameter directory, and then go to the Host functions that do the work.
 * Init makes the directories and opens the INI store, which the settings, the serial port map and
 * the window positions share; Done closes it. The section walk and the debug log keep their state
 * between calls, so each has a call that starts it afresh.
 */
#include "kernel/host/hard_pc.h"

#include <cmath>

#include "kernel/host/host_files.h"
#include "kernel/host/host_spawn.h"
#include "kernel/host/kernel_state.h"
#include "kernel/host/result_codes.h"
#include "kernel/host/serial.h"
#include "kernel/host/serial_port.h"
#include "kernel/lib/serial_settings.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

// Keeps the trailing slash: "/opt/st/station" gives "/opt/st/". A path without any slash gives
// "./", so the result is never empty.
std::string DirOfProgram() {
  const std::string exe = HostExePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

// Milliseconds of the local day now.
int32_t NowMsOfDay() { return TimeOfDay(LocalNow()) * 1000 + NowMs(); }

int32_t MsOfDay(double date_time) {
  // The fraction of the date-time is its time of day: 45000.25 gives 21600000 (06:00). A fraction
  // that rounds up to a full 86400000 becomes 0 through the modulo, which keeps the result below
  // one day.
  const double day = date_time - std::floor(date_time);
  return static_cast<int32_t>(std::llround(day * 86400000.0) % 86400000);
}

}  // namespace

THard_Win::THard_Win(std::string_view station_dir)
    : station_dir_(WithSlash(station_dir.empty() ? DirOfProgram() : std::string(station_dir))) {}

THard_Win::~THard_Win() = default;

void THard_Win::Init() {
  // The directories come first, because the INI file lives in the parameter directory and its
  // first write needs that directory to be there.
  HostForceDirs(GetParamDir());
  HostForceDirs(GetProfileDir());
  // The file itself is made by the first write.
  ini_.Open(GetParamDir() + std::string(kIniFileName));
}

void THard_Win::Done() {
  // The deleter calls this before the destructor runs, while the object is still whole. Dropping
  // the list also ends a section walk that was left half done.
  ini_.Close();
  section_list_.reset();
}

// Starts nothing itself: it only clears the kernel's running state and returns, so the Tick that
// called it still runs to its end.
void THard_Win::Restart() { ClearKernelRunning(); }

std::string THard_Win::HostPath(std::string_view name) {
  // Absolute names pass unchanged and all others are put behind the parameter directory. The
  // directory operations below do not come through here; they take their paths as given.
  if (!name.empty() && name.front() == '/') return std::string(name);
  return GetParamDir() + std::string(name);
}

// ---- the structure file ------------------------------------------------------------

bool THard_Win::LoadConfig(TBuffer* buffer) {
  // A null buffer counts as a failed load, with the error status and size 0. After a good read the
  // position goes back to 0, so the caller parses from the first byte.
  if (buffer != nullptr && FileRead(StructureFileName(), buffer)) {
    buffer->Seek(0);
    SetConfigStatus(kComOk);
    SetConfigSize(buffer->Count());
    return true;
  }
  SetConfigStatus(kComErrorMedia);
  SetConfigSize(0);
  return false;
}

bool THard_Win::SaveConfig(TBuffer* buffer) {
  SetConfigStatus(kComOk);
  // Unlike in LoadConfig, a null buffer is a success here: the status becomes kComOk and the
  // recorded size keeps its earlier value.
  if (buffer == nullptr) return true;
  // Atomic: the previous structure file stays whole until the new one is.
  if (FileWrite(StructureFileName(), buffer)) {
    SetConfigSize(buffer->Count());
    return true;
  }
  SetConfigStatus(kComErrorMedia);
  SetConfigSize(0);
  return false;
}

int64_t THard_Win::DiskFree() {
  const int64_t free = HostDiskFree(station_dir_);
  // A negative answer from the host is reported as 0 bytes free.
  return free < 0 ? 0 : free;
}

// ---- files ----------------------------------------------------------------------------

bool THard_Win::FileExist(std::string_view name, bool create) {
  const std::string path = HostPath(name);
  // The test is for readability, so without the create flag a file that is there but cannot be
  // read answers false.
  if (HostCanRead(path)) return true;
  return create && HostCreateFile(path) && HostFileExists(path);
}

uint32_t THard_Win::FileSize(std::string_view name) {
  THostFileStat st;
  if (!HostStat(HostPath(name), st) || st.IsDir) return 0;
  // Sizes past 32 bits are held at the maximum instead of wrapping: a file of 5000000000 bytes
  // reports 4294967295, where a plain cast would give 705032704.
  return st.Size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.Size);
}

bool THard_Win::FileWrite(std::string_view name, const TBuffer* buffer) {
  if (buffer == nullptr) return false;
  return HostWriteFileAtomic(HostPath(name), buffer->Data(), buffer->Count());
}

bool THard_Win::FileAppend(std::string_view name, const TBuffer* buffer) {
  if (buffer == nullptr) return false;
  return HostAppendFile(HostPath(name), buffer->Data(), buffer->Count());
}

bool THard_Win::FileRead(std::string_view name, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  return HostReadFile(HostPath(name), *buffer);
}

bool THard_Win::FileRename(std::string_view old_name, std::string_view new_name) {
  return HostRenameFile(HostPath(old_name), HostPath(new_name));
}

bool THard_Win::FileClear(std::string_view name) { return HostTruncateFile(HostPath(name)); }

bool THard_Win::FileDelete(std::string_view name) { return HostDeleteFile(HostPath(name)); }

uint32_t THard_Win::FileDate(std::string_view name) {
  THostFileStat st;
  if (!HostStat(HostPath(name), st) || st.IsDir) return 0;
  return static_cast<uint32_t>(HostUnixToLocalKernelSecs(st.MTimeUnix));
}

std::string THard_Win::GetExeName() { return HostExePath(); }

std::string THard_Win::GetExePath() {
  const std::string exe = GetExeName();
  // Without a separator the answer is empty, not "./" as in DirOfProgram.
  const size_t sep = exe.find_last_of("/:");
  return sep == std::string::npos ? std::string() : exe.substr(0, sep + 1);
}

bool THard_Win::DirExists(std::string_view dir) {
  return !dir.empty() && HostDirExists(std::string(dir));
}

bool THard_Win::ForceDirs(std::string_view dir) { return HostForceDirs(std::string(dir)); }

bool THard_Win::DeleteDirTree(std::string_view dir) {
  std::string path(dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The loop above keeps one last character, so "/" and "///" both arrive here as "/" and are
  // refused, as is an empty path. "a/b//" goes on as "a/b".
  if (path.empty() || path == "/") return false;
  return HostDeleteDirTree(path);
}

void THard_Win::ListFiles(std::string_view dir, TBuffer* out, bool with_dirs, bool recursive,
                          std::string_view filter) {
  if (out == nullptr) return;
  const std::string base = WithSlash(std::string(dir));
  std::vector<THostDirEntry> entries;
  // A directory that cannot be listed adds nothing, and since there is no result the caller cannot
  // tell it from an empty one.
  if (!HostListDir(base, entries)) return;
  for (const THostDirEntry& e : entries) {
    if (e.IsDir) {
      // The filter is not applied to directories; with the flag set they are all listed.
      if (with_dirs) out->AppendShortStrRaw(base + e.Name + "/");
    } else if (filter.empty() || StrSameText(e.Name, filter)) {
      out->AppendShortStrRaw(base + e.Name);
    }
  }
  if (!recursive) return;
  // A second pass over the same entries, so everything directly in this directory comes before the
  // contents of its subdirectories. It descends even when with_dirs is false and the directories
  // themselves were not listed.
  for (const THostDirEntry& e : entries) {
    if (e.IsDir) ListFiles(base + e.Name + "/", out, with_dirs, recursive, filter);
  }
}

// ---- the INI file ------------------------------------------------------------------------

bool THard_Win::IniReadBool(std::string_view section, std::string_view key, bool def) {
  // The default travels as text, so an absent key and a stored value go through the same
  // conversion back. IniReadInt works the same way.
  return TextToBoolLoose(IniReadString(section, key, BoolToText(def)));
}

void THard_Win::IniWriteBool(std::string_view section, std::string_view key, bool value) {
  IniWriteString(section, key, BoolToText(value));
}

int32_t THard_Win::IniReadInt(std::string_view section, std::string_view key, int32_t def) {
  return TextToIntLoose(IniReadString(section, key, IntToText(def)));
}

void THard_Win::IniWriteInt(std::string_view section, std::string_view key, int32_t value) {
  IniWriteString(section, key, IntToText(value));
}

std::string THard_Win::IniReadString(std::string_view section, std::string_view key,
                                     std::string_view def) {
  // The cut to kShortTextMax applies to the default as well as to a stored value, so callers get
  // the same limit with the store open or closed.
  if (!ini_.IsOpen()) return std::string(def.substr(0, kShortTextMax));
  return ini_.ReadOr(section, key, def).substr(0, kShortTextMax);
}

void THard_Win::IniWriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  ini_.Write(section, key, value);
}

void THard_Win::IniSectionReset() {
  if (section_list_) {
    // An empty list is the sign for IniNextEntry to collect the keys anew.
    section_list_->clear();
  } else {
    section_list_.emplace();
  }
}

// The list holds the section's keys still to give, then the section's name
// as its last element; once only the name is left the walk is over, until
// the next IniSectionReset.
bool THard_Win::IniNextEntry(std::string_view section, std::string& out, size_t max_len) {
  out.clear();
  if (!section_list_) IniSectionReset();
  std::deque<std::string>& list = *section_list_;
  // Only a fresh walk finds the list empty. With keys A and B in section S it becomes A, B, S; two
  // calls take A and B, and the third finds S alone and answers false. The name that stays behind
  // keeps later calls from starting over.
  if (list.empty()) {
    for (const std::string& key : ini_.Keys(section)) list.push_back(key);
    list.emplace_back(section);
  }
  if (list.size() <= 1) return false;
  const std::string key = list.front();
  list.pop_front();
  // The section comes from the list's last element, not from the argument, so a walk stays in the
  // section it began with. A key deleted since the walk began gives "key=" with an empty value.
  out = (key + "=" + ini_.ReadOr(list.back(), key, "")).substr(0, max_len);
  return true;
}

bool THard_Win::IniDeleteKey(std::string_view section, std::string_view key) {
  return ini_.DeleteKey(section, key);
}

// ---- the debug log -------------------------------------------------------------------------

void THard_Win::DebugLogStart() {
  if (debug_log_) {
    // A log already started is emptied and its buffer used again; the start time below is set anew
    // in both cases.
    debug_log_->Clear();
  } else {
    debug_log_ = std::make_unique<TBuffer>(kDebugLogBlock, kDebugLogBlock);
  }
  debug_log_start_ms_ = NowMsOfDay();
}

void THard_Win::DebugLog(std::string_view first, std::string_view second, double time) {
  if (!debug_log_) return;
  const int32_t now = NowMsOfDay();
  // Four columns parted by tabs: milliseconds since the start, milliseconds since the given time,
  // and the two texts. Started at 1000 and called at 1500 with time 0, the line begins with "500"
  // and two tabs; the second column stays empty but keeps its place.
  std::string line = IntToText(now - debug_log_start_ms_) + "\t";
  if (time != 0) line += IntToText(now - MsOfDay(time));
  line += "\t";
  line += first;
  line += "\t";
  line += second;
  line += "\r\n";
  debug_log_->AppendStr(line);
}

void THard_Win::DebugLogSave(bool save) {
  if (!debug_log_) return;
  if (save) {
    debug_log_file_ = GetParamDir() + FormatDateTimeMsCompact(LocalDateTimeNow()) +
                      "_DebugMonitor.txt";
    FileWrite(debug_log_file_, debug_log_.get());
  }
  // The log is emptied whether or not it was saved, but it stays started with its old start time,
  // so later lines go on counting from there.
  debug_log_->Clear();
}

// ---- serial ports ----------------------------------------------------------------------------

std::string THard_Win::SerialDeviceName(std::string_view port) {
  std::string device;
  // An entry in the map wins over the default device; an entry with an empty value counts as
  // absent.
  if (ini_.IsOpen() && ini_.Read(kSerialSection, port, device) && !device.empty()) return device;
  return DefaultSerialDevice(port);
}

std::vector<std::string> THard_Win::SerialPortNames() {
  std::vector<std::string> names;
  // Drops empty and overlong names and those already in the list, ignoring case. The first one
  // added keeps its place, so names from the map come before those of the devices found.
  const auto add = [&names](std::string name) {
    if (name.empty() || name.size() > kSerialPortNameMax) return;
    for (const std::string& n : names)
      if (StrSameText(n, name)) return;
    names.push_back(std::move(name));
  };
  std::vector<std::string> mapped;
  if (ini_.IsOpen()) mapped = ini_.Keys(kSerialSection);
  for (const std::string& key : mapped) add(key);
  for (const std::string& device : HostSerialDevices()) {
    constexpr std::string_view kLegacy = "/dev/ttyS";
    if (device.starts_with(kLegacy)) {
      // Device numbers start at 0 and COM names at 1, so "/dev/ttyS0" is offered as "COM1". If the
      // map has its own COM1, the device is offered as "/dev/ttyS0" instead.
      const std::string com = "COM" + IntToText(TextToIntLoose(device.substr(kLegacy.size())) + 1);
      // A name the map sends elsewhere reaches this device only by its path.
      bool remapped = false;
      for (const std::string& key : mapped) remapped = remapped || StrSameText(key, com);
      add(remapped ? device : com);
    } else {
      add(device);
    }
  }
  return names;
}

// ---- window positions --------------------------------------------------------------------------

std::string THard_Win::WindowPosText(const TWindowPos& w) {
  // The order of the fields is what LoadWindowPos counts on: left 1, top 2, visible 5. A window at
  // 10, 20 sized 300 by 200 and visible gives "10|20|300|200|1".
  return IntToText(w.Left) + "|" + IntToText(w.Top) + "|" + IntToText(w.Width) + "|" +
         IntToText(w.Height) + "|" + (w.Visible ? "1" : "0");
}

bool THard_Win::LoadWindowPos(TWindowPos& window, std::string_view key) {
  if (!ini_.IsOpen()) return false;
  // The window's present values serve as the default text, so a key not yet saved yields the
  // window's own position and visibility. Width and height are stored but not taken back, and the
  // visible flag is only returned, not put into the window.
  const std::string text = ini_.ReadOr(kWindowSection, key, WindowPosText(window));
  window.Left = StrFieldToInt(text, 1, -32768, 32767);
  window.Top = StrFieldToInt(text, 2, -32768, 32767);
  return StrFieldToBool(text, 5);
}

void THard_Win::SaveWindowPos(const TWindowPos& window, std::string_view key) {
  ini_.Write(kWindowSection, key, WindowPosText(window));
}

// ---- outside the class ------------------------------------------------------------------------

bool ReadHostFile(std::string_view name, void* block, uint32_t& size) {
  // On entry size is the room in the block, on return the count the read left in n; it is set
  // after a failure too. The name is used as given, without HostPath.
  size_t n = size;
  const bool ok = HostReadFileBlock(std::string(name), block, n);
  size = static_cast<uint32_t>(n);
  return ok;
}

bool WriteHostFile(std::string_view name, const void* block, uint32_t length) {
  return HostWriteFileAtomic(std::string(name), block, length);
}

bool HostShellOpen(std::string_view file, std::string_view params, std::string_view dir) {
  std::vector<std::string> argv{std::string(file)};
  // The parameters go over as one single argument, spaces included; an empty text adds no argument
  // at all.
  if (!params.empty()) argv.emplace_back(params);
  return HostSpawnDetached(argv, std::string(dir));
}

bool OpenWebInterface(uint16_t port) { return HostOpenBrowser(LocalWebAddress(port)); }

std::string HostCurrentDir() { return HostGetCwd().substr(0, kShortTextMax); }

bool HostChangeDir(std::string_view dir, std::string& previous) {
  // A path this long is refused before anything changes, so previous keeps its old value. Past
  // this point previous is overwritten even if the change of directory then fails.
  if (dir.size() >= kShortTextMax) return false;
  const std::string target(dir);  // dir may view previous itself
  previous = HostCurrentDir();
  return HostChdir(target);
}
