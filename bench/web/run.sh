#!/usr/bin/env bash
# The station's HTTP server beside nginx (one worker, its own temporary
# configuration on a free port), with wrk as the client, on loopback:
# a small node page over keep-alive, a 100 KB answer, and 1,000 idle
# kept-alive connections (resident memory). Not a test: the figures go to
# bench/README.md ("Web server").
#
#   bench/web/run.sh [build-dir]        (default build/release)
#
# BRIXY_BENCH_WEB_SECS sets each wrk run's duration (default 5 s).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
build="${1:-build/release}"

for tool in wrk nginx; do
  command -v "$tool" >/dev/null 2>&1 || { echo "web bench: $tool is missing (scripts/setup)"; exit 1; }
done
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target web_bench -j "${BRIXY_JOBS:-4}"
exec "$build/bench/web_bench" --benchmark_counters_tabular=true
