/*
 * Holds the pointer to the one hardware object and does the work that needs no platform. The
 * constructor registers the object, AfterCreate then runs its start-up through virtual calls, Tick
 * drives the host's own work, the figures and a scheduled restart, and the destructor clears the
 * pointer. The copy and append helpers are built on the virtual file operations, so they follow
 * whatever host is in place.
 */
#include "kernel/host/hard.h"

#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ops.h"

namespace {

THard* g_hard = nullptr;

constexpr size_t kExtMax = 15;

uint8_t Percent64(int64_t free, int64_t size) {
  // Sizes below 100 give a divisor of 0 and answer 0. The division truncates first, so 150 free of
  // 199 gives 150 / 1, which the clamp brings down to 100.
  const int64_t divisor = size / 100;
  if (divisor == 0) return 0;
  const int64_t p = free / divisor;
  return static_cast<uint8_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
}

}  // namespace

THard* Hard() { return g_hard; }

void THardDeleter::operator()(THard* hard) const {
  if (hard == nullptr) return;
  hard->Done();
  delete hard;
}

THard::THard() { g_hard = this; }

THard::~THard() {
  if (g_hard == this) g_hard = nullptr;
}

// Runs after the constructor, not in it: only on the complete object do SetMode, Init and
// SetSignal reach the host class's overrides.
void THard::AfterCreate() {
  SetMode(4);
  ResetStats();
  Init();
  KernelReset();
  SetSignalState(0);
}

void THard::Init() { InitHook(); }

void THard::Tick() {
  PlatformTick();
  const int32_t uptime = UptimeSecs();
  if (uptime >= next_stats_time_) {
    ResetStats();
    next_stats_time_ = uptime + kStatsPeriodSecs;
  }
  if (restart_armed_ && uptime > restart_time_) {
    // Disarmed before the call, so a RestartIn made from inside Restart stays scheduled.
    restart_armed_ = false;
    restart_time_ = 0;
    Restart();
  }
}

void THard::RestartIn(int32_t secs) {
  restart_time_ = UptimeSecs() + secs;
  restart_armed_ = true;
}

void THard::ResetStats() {
  mem_size_ = kStartMemory;
  mem_free_ = kStartMemory;
  storage_size_ = kStartStorage;
  storage_free_ = kStartStorage;
  file_count_ = kStartFileCount;
  free_file_count_ = kStartFileCount;
}

uint8_t THard::MemFreePercent() const { return Percent64(mem_free_, mem_size_); }
uint8_t THard::DiskFreePercent() const { return Percent64(storage_free_, storage_size_); }

void THard::SetSignalState(uint8_t state) {
  signal_ = state;
  SetSignal(state);
}

void THard::SetText(std::string_view text) { text_ = text.substr(0, kShortTextMax); }

bool THard::FileCopy(std::string_view source, std::string_view target, bool append) {
  TBuffer data;
  if (!FileRead(source, &data)) return false;
  return append ? FileAppend(target, &data) : FileWrite(target, &data);
}

bool THard::FileAppendText(std::string_view name, std::string_view text) {
  if (text.empty()) return false;
  TBuffer data;
  if (!data.AppendStr(text)) return false;
  return FileAppend(name, &data);
}

uint8_t THard::FileKind(std::string_view name) {
  return static_cast<uint8_t>(FileKindFromExt(GetFileExt(name)));
}

std::string THard::StripFileExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string THard::GetFileExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot + 1, kExtMax));
}

std::string THard::ChangeFileExt(std::string_view name, std::string_view ext) {
  // The extension is passed without its dot: "Structure.VZ4" with "bak" gives "Structure.bak".
  return StripFileExt(name) + "." + std::string(ext.substr(0, kExtMax));
}

std::string THard::GetFileDir(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) return {};
  return std::string(path.substr(0, sep));
}
