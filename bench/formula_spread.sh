#!/usr/bin/env bash
# Formulas beside muparser over several process starts: runs formula_bench's
# side-by-side rounds (BM_SideBySide) in N fresh processes, one after the
# other, and tabulates each expression's ratio (ours / muparser, median of a
# run's rounds) per start, with the smallest, median and largest. A run-to-run
# jump that the rounds inside one process cannot show (where the process's
# memory happens to lie) shows here. Not a test: figures go to
# bench/README.md ("Formulas beside muparser").
#
#   bench/formula_spread.sh [build-dir] [starts]   (default build/release, 10)
#
# BRIXY_BENCH_CPU pins every run to that core (taskset), as the README's runs.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
build="${1:-build/release}"
starts="${2:-10}"
bench="$build/bench/formula_bench"
[ -x "$bench" ] || {
  cmake --preset release -B "$build" >/dev/null
  cmake --build "$build" --target formula_bench -j "${BRIXY_JOBS:-3}" >/dev/null
}
pin=()
[ -n "${BRIXY_BENCH_CPU:-}" ] && pin=(taskset -c "$BRIXY_BENCH_CPU")
out="$(mktemp /tmp/formula_spread_XXXXXX)"
trap 'rm -f "$out"' EXIT
for n in $(seq 1 "$starts"); do
  "${pin[@]}" "$bench" --benchmark_filter=SideBySide --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="$n" '/^"BM_SideBySide/ {
      # name,iterations,real_time,cpu_time,time_unit,bytes,items,label,error_occurred,error_message,counters...
      print n, $0 }' >>"$out"
done
python3 - "$out" "$starts" <<'PY'
import csv, sys, statistics
rows = {}
header = None
for line in open(sys.argv[1]):
    n, rest = line.split(" ", 1)
    fields = next(csv.reader([rest]))
    rows.setdefault(fields[7], []).append((int(n), fields))
# The counters follow the fixed columns, in the order google benchmark
# sorts them: muparser_ns, ours_ns, ratio.
print(f"| Expression | ratio per start (1..{sys.argv[2]}) | min | median | max |")
print("|---|---|---|---|---|")
for label, runs in rows.items():
    ratios = [float(f[-1]) for _, f in sorted(runs)]
    print(f"| `{label}` | {' '.join(f'{r:.2f}' for r in ratios)} | {min(ratios):.2f} | "
          f"{statistics.median(ratios):.2f} | {max(ratios):.2f} |")
PY
echo "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
