#!/usr/bin/env bash
# The station runtime's timing figures (not a test): start to first tick with
# no image and with a full 64 MB image, tick intervals over an idle minute
# (p50/p99/max, goal p99 <= 12 ms) beside a sleeping loop, and the tick's
# work while the flash image is written (goal: max pass <= 5 ms).
#
#   bench/station_tick.sh [build-dir]      (default build/release)
#
# BRIXY_BENCH_IDLE_SECS sets the idle period (default 60 s).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
build="${1:-build/release}"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target station_bench -j "${BRIXY_JOBS:-$(nproc)}"
exec "$build/bench/station_bench" --benchmark_counters_tabular=true
