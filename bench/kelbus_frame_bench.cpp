// Field-bus frames: a body made into line bytes (CRC, escapes) and line bytes
// read back into a frame by the endpoint's receiver, per frame. Two bodies:
// a 40-byte read answer of plain bytes, and a frame of 120 data bytes made
// only of 0x10 (about 250 bytes on the line), the worst case for escaping.
// No library speaks this bus; the figures stand alone.
#include <benchmark/benchmark.h>

#include <string>

#include "fieldbus/kelbus/kelbus_com.h"
#include "fieldbus/kelbus/kelbus_frame.h"

namespace {

std::string Body(int which) {
  std::string body;
  if (which == 0) {
    KelBusFrame(0x44, 0x0A0B0C0D, std::string(36, 'A'), body);
  } else {
    KelBusFrame(0x49, 0x0A0B0C0D, std::string(120, '\x10'), body);
  }
  return body;
}

void BM_KelBusEncode(benchmark::State& state) {
  const std::string body = Body(static_cast<int>(state.range(0)));
  std::string wire;
  wire.reserve(256);
  for (auto _ : state) {
    wire.clear();
    benchmark::DoNotOptimize(KelBusWireFrame(body, wire));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KelBusEncode)->Arg(0)->Arg(1);

void BM_KelBusDecode(benchmark::State& state) {
  const std::string body = Body(static_cast<int>(state.range(0)));
  std::string wire;
  KelBusWireFrame(body, wire);
  size_t frames = 0;
  auto com = TComKelBUS::Create(
      "", 0, 12, [&](std::string_view, std::string&) { ++frames; }, nullptr);
  com->SetMode(TComKelBUS::kModeMasterOff);
  for (auto _ : state) {
    for (char c : wire) com->PutRxByte(static_cast<uint8_t>(c));
    com->ReceiveBytes();
  }
  if (static_cast<benchmark::IterationCount>(frames) != state.iterations())
    state.SkipWithError("a frame was lost");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KelBusDecode)->Arg(0)->Arg(1);

}  // namespace
