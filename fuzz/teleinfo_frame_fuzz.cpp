// Tele-information bytes come from a meter's line as they are. Cut into
// chunks, they are assembled into frames, each decoded into a meter whose
// points read every variable of its type: the buffer stays under its cap,
// each frame runs from STX to ETX, and what is stored stays within the
// points.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "meters/teleinfo/tic_decode.h"
#include "meters/teleinfo/tic_frame.h"
#include "meters/teleinfo/tic_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int type = data[0] % kMeterTypeCount;
  const size_t chunk = 1 + data[1] % 64;
  std::vector<int> variables;
  for (int i = 0; i < MeterVariableCount(type); ++i) variables.push_back(i);
  TFakeTicMeter meter(type, variables, type == kMeterTypePmePmi);
  meter.folder = (data[1] & 0x80) != 0;
  meter.now = 800000000;
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
  TTicAssembly assembly;
  for (size_t at = 0; at < line.size(); at += chunk) {
    if (!TicAssembleFrame(line.substr(at, chunk), assembly)) {
      if (assembly.buffer.size() > kTicAssemblyCap) std::abort();
      continue;
    }
    const std::string frame = TicTakeFrame(assembly);
    if (frame.size() < 2 || frame.front() != kTicStx || frame.back() != kTicEtx) std::abort();
    TicDecodeFrame(meter, frame);
    if (meter.periods.size() > 1 + at) std::abort();
  }
  for (const auto& p : meter.points) {
    if (p.stamp.size() > 15 || p.unit.size() > 15) std::abort();
  }
  return 0;
}
