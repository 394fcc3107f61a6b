#include "kernel/lib/load_faults.h"

#include "kernel/lib/clock.h"

namespace {

struct TLoadFaultLog {
  std::vector<TLoadFault> kept;
  uint32_t noted = 0;     // notes made
  uint32_t reported = 0;  // notes given by TakeNewLoadFaults
};

TLoadFaultLog& Log() {
  static TLoadFaultLog log;
  return log;
}

}  // namespace

void NoteLoadFault(std::string_view text) {
  TLoadFaultLog& log = Log();
  if (log.kept.size() >= kLoadFaultsKept) log.kept.erase(log.kept.begin());
  log.kept.push_back({UTCNow(), std::string(text)});
  ++log.noted;
}

const std::vector<TLoadFault>& LoadFaults() { return Log().kept; }

std::vector<TLoadFault> TakeNewLoadFaults() {
  TLoadFaultLog& log = Log();
  const uint32_t fresh = log.noted - log.reported;
  log.reported = log.noted;
  const size_t n = fresh < log.kept.size() ? fresh : log.kept.size();
  return {log.kept.end() - std::ptrdiff_t(n), log.kept.end()};
}

uint32_t LoadFaultCount() { return Log().noted; }

void ClearLoadFaults() { Log() = TLoadFaultLog{}; }
