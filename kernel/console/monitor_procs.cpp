/*
 * Keeps a fixed table of procedures that the console reaches by number, and enters flash stores in
 * it. A store's registration goes through TFlashRegistry, which enters a lambda around FlashProc
 * with the store as owner and then notes the store in the same entry, where MonitorFlashStore
 * finds it. Callers count entries from 1, the array from 0.
 */
#include "kernel/console/monitor_procs.h"

#include <array>

#include "kernel/console/monitor.h"
#include "kernel/flash/flash_commands.h"
#include "kernel/flash/flash_store.h"

namespace {

struct TEntry {
  TMonitorProcMethod Proc;
  const void* Owner = nullptr;
  TNodFlashDisk* Store = nullptr;
};

std::array<TEntry, kMonitorProcCount>& Table() {
  static std::array<TEntry, kMonitorProcCount> table;
  return table;
}

// The flash store's commands as a procedure: the first word of the text is
// the store command, the rest its arguments.
bool FlashProc(TNodFlashDisk* store, TMonitor& console, int mode, size_t max_length,
               std::string& text) {
  if (mode == kMonitorProcName) {
    text = store->ConsoleName().substr(0, max_length);
    return true;
  }
  if (mode != kMonitorProcRun) return false;
  // Without a blank, as in "DIR", substr(0, npos) takes the whole text and the arguments stay
  // empty; "REN a b" gives "REN" and "a b".
  const size_t blank = text.find(' ');
  const std::string command = text.substr(0, blank);
  const std::string args = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  TFlashConsoleReply reply = FlashConsoleCommand(*store, command, args, console.HexMode());
  console.Print(reply.Printed);
  if (!reply.Ok) text = reply.Message.substr(0, max_length);
  return reply.Ok;
}

class TFlashRegistry : public TFlashConsoleRegistry {
 public:
  void Register(TNodFlashDisk* store) override {
    RegisterMonitorProc(
        [store](TMonitor& console, int mode, size_t max_length, std::string& text) {
          return FlashProc(store, console, mode, max_length, text);
        },
        store);
    // RegisterMonitorProc takes an untyped owner, so the store is noted afterwards in the entry it
    // filled.
    for (TEntry& e : Table()) {
      if (e.Owner == store) e.Store = store;
    }
  }
  void Unregister(TNodFlashDisk* store) override { UnregisterMonitorProc(store); }
};

}  // namespace

int RegisterMonitorProc(TMonitorProcMethod proc, const void* owner) {
  if (!proc) return 0;
  auto& table = Table();
  for (int i = 0; i < kMonitorProcCount; ++i) {
    if (!table[i].Proc) {
      table[i].Proc = std::move(proc);
      table[i].Owner = owner;
      return i + 1;
    }
  }
  return 0;
}

void UnregisterMonitorProc(const void* owner) {
  for (TEntry& e : Table()) {
    // Clearing the whole entry drops Store too, so MonitorFlashStore cannot return a released
    // store. The other entries keep their numbers.
    if (e.Proc && e.Owner == owner) e = TEntry{};
  }
}

const TMonitorProcMethod* MonitorProc(int n) {
  if (n < 1 || n > kMonitorProcCount) return nullptr;
  const TEntry& e = Table()[n - 1];
  // Points into the table, so it must not be kept past the entry's release.
  return e.Proc ? &e.Proc : nullptr;
}

const void* MonitorProcOwner(int n) {
  if (n < 1 || n > kMonitorProcCount) return nullptr;
  return Table()[n - 1].Owner;
}

void ClearMonitorProcs() {
  for (TEntry& e : Table()) e = TEntry{};
}

void InstallFlashConsoleProcs() {
  // Static, because its address stays in use after this function returns.
  static TFlashRegistry registry;
  SetFlashConsoleRegistry(&registry);
}

TNodFlashDisk* MonitorFlashStore() {
  for (const TEntry& e : Table()) {
    if (e.Proc && e.Store != nullptr) return e.Store;
  }
  return nullptr;
}
