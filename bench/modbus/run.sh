#!/usr/bin/env bash
# The Modbus figures (bench/modbus_bench.cpp): the station's slave beside
# libmodbus's server, and the tick cost of a 100-range master poll. Not a
# test; the figures go to bench/README.md.
#
#   bench/modbus/run.sh [build-dir]      (default build/release)
#
# Needs libmodbus-dev, python3-pymodbus (scripts/setup installs both).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
build="${1:-build/release}"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target modbus_bench -j "${BRIXY_JOBS:-3}"
exec "$build/bench/modbus_bench" --benchmark_counters_tabular=true
