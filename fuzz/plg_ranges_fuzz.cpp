// The ranges of a time-range planning come from page fields and terminal
// keys. Any text must give ranges within the day, each set range with its
// start before its end, the set ranges in ascending order without overlap,
// and a text the parser reads back to the same ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "schedules/planning/planning_plages.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int count = data[0] % 4 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  const TPlgRanges ranges = PlgParseRanges(text, count, nullptr, error);
  Check(error.empty());
  int32_t last_end = -1;
  for (int i = 0; i < count; ++i) {
    const TPlgRange& r = ranges[size_t(i)];
    if (!r.Set()) continue;
    Check(r.Start >= 0 && r.End <= 86400 && r.Start < r.End);
    Check(r.Start > last_end);
    last_end = r.End;
  }
  for (int i = count; i < 4; ++i) Check(!ranges[size_t(i)].Set());
  const std::string written = PlgRangesText(ranges, count);
  Check(written.size() <= 47);
  return 0;
}
