// The graphic terminal's display and link, on the station's side: drawing a
// page into display frames, queuing an application transfer into a
// session's ring, parsing event frames. The link itself is stop-and-wait:
// a frame leaves on a tick once the one before was acknowledged, so a
// transfer takes at least one 10-ms tick per frame (the counters give the
// frame counts that bound it).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"
#include "terminals/graphic/vgp_driver.h"
#include "terminals/graphic/vui_draw.h"

namespace {

void DrawPage(TVUIDisplayAbstract& d) {
  VUINewScreen(d);
  VUIPageHeader("Etats", "Chaufferie", true, -1, d);
  for (int row = 0; row < 6; ++row)
    VUITextRow(10, int16_t(60 + 24 * row), 180, 22, 6, 11, "Pompe de circulation", 180,
               uint8_t(10 + row), -1, -1, kVUIZoneRow, d);
  VUIImageButton(194, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                 kVUIZoneUp, d);
  VUIImageButton(194, 194, 54, 28, kVUIImgScrollDown, kVUIImgScrollDownPressed, kVUIZoneScroll,
                 kVUIZoneDown, d);
  d.SendFrame();
}

std::unique_ptr<TNetSocket> OpenSession() {
  std::unique_ptr<TNetSocket> s(TSocketVGP::StaticClass().Make());
  s->Event(kTeleOpened);
  return s;
}

// A page drawn and queued into the session's ring (the ring is emptied by
// opening a new session every 700 pages).
void BM_VGPPageIntoRing(benchmark::State& state) {
  auto made = OpenSession();
  auto* session = static_cast<TSocketVGP*>(made.get());
  int pages = 0;
  for (auto _ : state) {
    DrawPage(*session->Display());
    if (++pages == 700) {
      state.PauseTiming();
      made = OpenSession();
      session = static_cast<TSocketVGP*>(made.get());
      pages = 0;
      state.ResumeTiming();
    }
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ring bytes"] = double(TSocketVGP::RingBytes());
}
BENCHMARK(BM_VGPPageIntoRing);

// A 304,968-byte application cut into frames and queued.
void BM_VGPApplicationQueued(benchmark::State& state) {
  std::vector<uint8_t> file(39 + 304968, 0x55);
  file[27] = uint8_t(304968 & 0xFF);
  file[28] = uint8_t(304968 >> 8);
  file[29] = uint8_t(304968 >> 16);
  size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto made = OpenSession();
    auto* session = static_cast<TSocketVGP*>(made.get());
    state.ResumeTiming();
    session->Display()->SendApplication(file);
    frames = session->Waiting();
  }
  state.counters["frames"] = double(frames);
  state.counters["ticks at least"] = double(frames);
}
BENCHMARK(BM_VGPApplicationQueued);

// The image library built and queued.
void BM_VGPImageLibraryQueued(benchmark::State& state) {
  size_t frames = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto made = OpenSession();
    auto* session = static_cast<TSocketVGP*>(made.get());
    state.ResumeTiming();
    TBuffer package;
    BuildTerminalPackage(package);
    session->Display()->SendImageLibrary({package.Data(), package.Count()});
    frames = session->Waiting();
    bytes = package.Count();
  }
  state.counters["frames"] = double(frames);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_VGPImageLibraryQueued);

// A typical event frame: a key, a status and an entered text.
void BM_VGPEventParse(benchmark::State& state) {
  const std::vector<uint8_t> frame = {0, 7, 3, 13, 0, 253, 12, 9, 1, 38, 6, '1', '2', '3', '4', '5', '6'};
  TVUIDisplaySender display(kVUIWidth, kVUIHeight, nullptr);
  for (auto _ : state) {
    display.Parse(frame);
    uint8_t key = 0;
    benchmark::DoNotOptimize(display.TakeKey(key));
  }
}
BENCHMARK(BM_VGPEventParse);

}  // namespace
