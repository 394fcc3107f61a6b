#!/usr/bin/env bash
# The station program's own work per HTTP request, counted in instructions by
# callgrind: what the program runs from a socket's readiness to its answer
# (TCvTCPWin::HandleEvent and below; the kernel's side is not counted).
# Unlike requests per second, the count does not move with the machine's
# load, so two builds can be set side by side on a shared machine. Not a
# test: the figures go to bench/README.md ("Station program beside nginx").
#
#   bench/web/station_instructions.sh [program] [requests]
#
# program: the station program (default build/release/brixy-data-pc);
# requests: per case (default 300). The cases are those of station_nginx.sh,
# one client after the other on one kept-alive connection (a new one per
# request for "Connection: close"). Needs valgrind, curl and python3. The
# station listens on its default HTTP port, 80: the port must be free (and
# the script run as root); the script runs in a network namespace of its own
# where unshare allows it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# In a network namespace of its own (its own loopback and port 80), as
# station_nginx.sh: stations of other runs on the machine are not in the way.
if [ -z "${BRIXY_BENCH_IN_NETNS:-}" ] && command -v unshare >/dev/null 2>&1 &&
   unshare --net true 2>/dev/null; then
  exec env BRIXY_BENCH_IN_NETNS=1 unshare --net -- "$0" "$@"
fi
[ -n "${BRIXY_BENCH_IN_NETNS:-}" ] && ip link set lo up 2>/dev/null
program="${1:-$top/build/release/brixy-data-pc}"
count="${2:-300}"
port=80
for tool in valgrind callgrind_control curl python3; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "station_instructions: $tool is missing"
    exit 1
  }
done
if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/"; then
  echo "station_instructions: port $port is taken; stop what listens there first"
  exit 1
fi

work="$(mktemp -d /tmp/station_instructions_XXXXXX)"
vg_pid=""
cleanup() {
  set +e
  if [ -n "$vg_pid" ]; then
    kill -TERM "$vg_pid" 2>/dev/null
    wait "$vg_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/station"
valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --collect-atstart=no \
  --toggle-collect='TCvTCPWin::HandleEvent(int, int)' \
  "$program" --dir "$work/station" </dev/null >"$work/station.out" 2>&1 &
vg_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 1 600); do
  curl -s -o /dev/null --max-time 2 "$base/System/Session-1" && break
  sleep 0.2
done

# The same pages as station_nginx.sh.
bench=station_instructions
. "$top/bench/web/station_session.sh"

# One case: counters zeroed, the requests, a dump; instructions per request.
dumps=0
run_case() {
  local name="$1" path="$2" header="$3" keep="$4"
  callgrind_control -z "$vg_pid" >/dev/null 2>&1
  python3 - "$port" "$path" "$header" "$count" "$keep" <<'EOF'
import socket, sys
port, path, header, count, keep = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
extra = header + "\r\n" if header else ""
req = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{extra}\r\n".encode()
def get(s):
    s.sendall(req)
    got = b""
    while b"\r\n\r\n" not in got:
        got += s.recv(65536)
    head, _, body = got.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        body += s.recv(65536)
s = None
for _ in range(count):
    if s is None:
        s = socket.create_connection(("127.0.0.1", port))
    get(s)
    if not keep:
        s.close()
        s = None
EOF
  callgrind_control -d "$vg_pid" >/dev/null 2>&1
  dumps=$((dumps + 1))
  local file="$work/cg.out.$dumps"
  for _ in $(seq 1 50); do
    [ -s "$file" ] && grep -q '^totals:\|^summary:' "$file" && break
    sleep 0.1
  done
  local ir
  ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$file")
  printf '| %s | %d |\n' "$name" $((ir / count))
}

echo "| Case | Instructions per request |"
echo "|---|---|"
run_case "style sheet" "$css" "" 1
run_case "log-in page" "/System/Session-1" "" 1
run_case "System page (logged in)" "$prefix/System" "$cookie" 1
run_case "gui.js" "/WEB/LIB.js-492168" "" 1
run_case "100 KB flash file" "$flash" "$cookie" 1
run_case "style sheet, Connection: close" "$css" "Connection: close" 0
echo
echo "$count requests per case, $(basename "$program"), callgrind $(valgrind --version)."
