// Loads arbitrary bytes as a trace image into digital and analog traces of a
// few capacities, and reads every loaded trace through its windows,
// positions and text export; the CRC field is mended first half of the
// time, so the loader's checks behind it are reached.
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "trends/traces/trace_store.h"

namespace {

TManualClockSource& Clock() {
  static TManualClockSource clock;
  return clock;
}

void Walk(TTrace& t) {
  std::string value, time;
  if (t.SelectTimeRange(INT32_MIN, INT32_MAX, false, true)) {
    while (t.ReadAsText(value, time)) {
    }
  }
  if (t.SelectTimeRange(100, 50, true, false)) {
    int32_t when = 0;
    while (t.ReadTime(when)) {
    }
  }
  TTracePoint p = t.FirstSampleFrom(1);
  for (int n = 0; n < 100000 && p.Position != 0; ++n) p = t.NextSample(p.Position);
  int32_t pos = t.FirstPositionAfter(0);
  for (int n = 0; n < 100000 && t.NextPosition(pos); ++n) {
  }
  uint8_t rec[kTraceRecordAnalog];
  double percent = 0;
  t.NeighbourAnalog(rec, percent, t.OldestTime(), false);
  t.NeighbourDigital(rec, t.OldestTime(), true);
  t.PeriodsSinceLast();
  auto again = t.SaveToBuffer();
  (void)again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    KernelClock().SetSource(&Clock());
    ClockInit();
    ClockTick();
    Clock().Advance(11000);
    ClockTick();
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  const bool mend = (data[0] & 1) != 0;
  for (uint32_t capacity : {10u, 64u}) {
    for (int kind = 0; kind < 2; ++kind) {
      TBuffer image;
      image.AppendBytes(data + 1, uint32_t(size - 1));
      if (mend && image.Count() >= kTraceImageHeader) {
        std::memset(image.Data(), 0, 4);
        const uint32_t crc = Crc32Update(kCrc32Start, image.Data(), image.Count());
        for (int i = 0; i < 4; ++i) image.Data()[i] = uint8_t(crc >> (8 * i));
      }
      if (kind == 0) {
        TTraceDigital t(nullptr, capacity);
        if (t.LoadFromBuffer(&image)) Walk(t);
      } else {
        TTraceAnalog t(nullptr, capacity);
        if (t.LoadFromBuffer(&image)) Walk(t);
      }
    }
  }
  return 0;
}
