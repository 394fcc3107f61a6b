// The station's tick and readiness dispatch, side by side with what one would
// otherwise write: a loop that sleeps 10 ms after its work, and a bare epoll
// loop.
//
// Tick benchmarks run 100 ticks with 2 ms of work each and report the mean
// period and the worst deviation from 10 ms (manual time = wall time of the
// 100 ticks).
#include <fcntl.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <benchmark/benchmark.h>

#include "kernel/host/host_loop.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kTicks = 100;
constexpr auto kWork = std::chrono::milliseconds(2);

void Work() {
  const auto until = TClock::now() + kWork;
  while (TClock::now() < until) {
  }
}

void ReportPeriods(benchmark::State& state, const std::vector<double>& periods_ms) {
  double sum = 0;
  double worst = 0;
  for (double p : periods_ms) {
    sum += p;
    worst = std::max(worst, std::fabs(p - 10.0));
  }
  state.counters["period_ms"] = sum / static_cast<double>(periods_ms.size());
  state.counters["worst_dev_ms"] = worst;
}

void BM_TickHostLoop(benchmark::State& state) {
  auto loop = THostLoop::Create();
  std::vector<double> periods;
  for (auto _ : state) {
    int ticks = 0;
    TClock::time_point last{};
    const auto start = TClock::now();
    loop->SetTickHandler([&] {
      const auto now = TClock::now();
      if (ticks > 0) periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++ticks;
      Work();
    });
    loop->RunUntil([&] { return ticks >= kTicks; }, 10000);
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
  }
  ReportPeriods(state, periods);
}
BENCHMARK(BM_TickHostLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TickSleepLoop(benchmark::State& state) {
  std::vector<double> periods;
  for (auto _ : state) {
    TClock::time_point last{};
    const auto start = TClock::now();
    for (int ticks = 0; ticks < kTicks; ++ticks) {
      const auto now = TClock::now();
      if (ticks > 0) periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      Work();
      timespec ts{0, 10 * 1000000L};
      nanosleep(&ts, nullptr);
    }
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
  }
  ReportPeriods(state, periods);
}
BENCHMARK(BM_TickSleepLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One byte through a pipe and back out of the loop's dispatch.
void BM_DispatchHostLoop(benchmark::State& state) {
  auto loop = THostLoop::Create();
  int fds[2];
  if (pipe2(fds, O_NONBLOCK) != 0) return;
  char c = 'x';
  int seen = 0;
  loop->Watch(fds[0], kFdRead, [&](int fd, uint32_t) {
    char b;
    while (read(fd, &b, 1) == 1) ++seen;
  });
  for (auto _ : state) {
    if (write(fds[1], &c, 1) != 1) break;
    loop->RunOnce(-1);
  }
  loop->Unwatch(fds[0]);
  close(fds[0]);
  close(fds[1]);
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_DispatchHostLoop);

void BM_DispatchBareEpoll(benchmark::State& state) {
  const int ep = epoll_create1(0);
  int fds[2];
  if (pipe2(fds, O_NONBLOCK) != 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fds[0];
  epoll_ctl(ep, EPOLL_CTL_ADD, fds[0], &ev);
  char c = 'x';
  int seen = 0;
  for (auto _ : state) {
    if (write(fds[1], &c, 1) != 1) break;
    epoll_event out[64];
    const int n = epoll_wait(ep, out, 64, -1);
    for (int i = 0; i < n; ++i) {
      char b;
      while (read(out[i].data.fd, &b, 1) == 1) ++seen;
    }
  }
  close(fds[0]);
  close(fds[1]);
  close(ep);
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_DispatchBareEpoll);

}  // namespace
