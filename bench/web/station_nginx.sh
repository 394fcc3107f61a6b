#!/usr/bin/env bash
# The station program as a user runs it (scripts/station: an empty station
# directory, its default settings, the LAN trace on) beside nginx with one
# worker serving the same bytes saved as files, on one machine, wrk as the
# client (2 threads, 50 connections). Side by side in one run: each round
# runs every case on both servers, one right after the other, the order
# alternating from round to round, and keeps the ratio of the two rates; the
# table gives the median of the rounds' ratios and their spread, so the
# machine's drift on a shared host cancels. Not a test (benches do not run in
# CI): the figures go to bench/README.md ("Station program beside nginx").
#
#   bench/web/station_nginx.sh [build-dir]        (default build/release)
#
# Needs wrk, nginx (Debian nginx-light), curl, python3 and unshare
# (util-linux): scripts/setup installs them. Run as root: the whole bench
# runs in a network namespace of its own (its own loopback and port 80, so
# stations of other runs on the machine are not in the way).
# Settings:
#   BRIXY_BENCH_SECS    seconds per wrk run (default 5)
#   BRIXY_BENCH_ROUNDS  rounds of all cases on both servers (default 5)
#   BRIXY_BENCH_IDLE    idle kept-alive connections held (default 1000)
#   BRIXY_BENCH_STARTS  starts of each program timed to its first answer
#                       (default 10, alternating with nginx's)
#   BRIXY_BENCH_LOAD    busy loops run beside the bench to load the machine
#                       (default 0); they end with the bench
#   BRIXY_BENCH_CASES   only the cases whose name matches this regex
#   BRIXY_BENCH_PROGRAM a station program to run instead of building one
#                       (to set an older build beside this one)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
if [ -z "${BRIXY_BENCH_IN_NETNS:-}" ]; then
  command -v unshare >/dev/null 2>&1 || { echo "station_nginx: unshare is missing"; exit 1; }
  exec env BRIXY_BENCH_IN_NETNS=1 unshare --net -- "$0" "$@"
fi
ip link set lo up 2>/dev/null || python3 -c '
import fcntl, socket, struct
s = socket.socket(); ifr = struct.pack("16sH", b"lo", 0)
flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, ifr))[1]
fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 1))'

build="${1:-build/release}"
secs="${BRIXY_BENCH_SECS:-5}"
rounds="${BRIXY_BENCH_ROUNDS:-5}"
idle="${BRIXY_BENCH_IDLE:-1000}"
starts="${BRIXY_BENCH_STARTS:-10}"
load="${BRIXY_BENCH_LOAD:-0}"
only="${BRIXY_BENCH_CASES:-.}"
port=80

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "station_nginx: $tool is missing (scripts/setup installs it)"
    exit 1
  }
done
program="${BRIXY_BENCH_PROGRAM:-}"
if [ -z "$program" ]; then
  cmake --preset release -B "$build" >/dev/null
  cmake --build "$build" --target brixy-data-pc -j "${BRIXY_JOBS:-3}" >/dev/null
  program="$build/brixy-data-pc"
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
ulimit -n 8192

work="$(mktemp -d /tmp/station_nginx_XXXXXX)"
chmod 755 "$work"
station_pid=""
nginx_pid=""
busy_pids=()
cleanup() {
  set +e
  for pid in "${busy_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$station_pid" ]; then
    kill -KILL "$station_pid" 2>/dev/null
    wait "$station_pid" 2>/dev/null
  fi
  if [ -n "$nginx_pid" ]; then
    kill -TERM "$nginx_pid" 2>/dev/null
    wait "$nginx_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- load: busy loops beside the bench, stopped with it ---
for _ in $(seq 1 "$load"); do
  ( exec python3 -c 'while True: pass' ) &
  busy_pids+=($!)
done
[ "$load" -gt 0 ] && sleep 5
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"

# nginx's configuration: one worker serving $work/www on nginx_port.
nginx_port=8080
mkdir -p "$work/www"
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
error_log $work/nginx_error.log;
pid $work/nginx.pid;
events { worker_connections 8192; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  keepalive_requests 10000000;
  keepalive_timeout 60;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
echo "ok" >"$work/www/ready.txt"

# --- start-up: program start to first 200, alternating with nginx's ---
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
st_first=()
st_listen=()
ng_first=()
first_ratio=()
for n in $(seq 1 "$starts"); do
  rm -rf "$work/start"
  mkdir -p "$work/start"
  one_station() {
    read -r f l <<<"$(python3 bench/web/first_answer.py "$port" /System/Session-1 -- \
      "$program" --dir "$work/start")"
    [ "$f" = timeout ] && { echo "station_nginx: a start never answered"; exit 1; }
    st_first+=("$f")
    st_listen+=("$l")
  }
  one_nginx() {
    read -r f _ <<<"$(python3 bench/web/first_answer.py "$nginx_port" /ready.txt -- \
      nginx -c "$work/nginx.conf" -p "$work")"
    ng_first+=("$f")
  }
  if [ $((n % 2)) = 1 ]; then one_nginx; one_station; else one_station; one_nginx; fi
  first_ratio+=("$(awk -v s="${st_first[-1]}" -v g="${ng_first[-1]}" 'BEGIN { printf "%.2f", s / g }')")
done

# --- the station for the wrk runs, from an empty directory ---
mkdir -p "$work/station"
setsid "$program" --dir "$work/station" </dev/null >"$work/station.out" 2>&1 &
station_pid=$!
for _ in $(seq 1 3000); do
  curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/System/Session-1" && break
  sleep 0.005
done
base="http://127.0.0.1:$port"

# Logged in by the log-in form; the style sheet, gui.js (built-in file
# 492168), the gzip-kept jQuery (1972902) and a 100 KB file in the flash
# store.
bench=station_nginx
. "$top/bench/web/station_session.sh"
# A resource page: an analog point added from the resources' tree (the
# panel's "add" post, with the session's form token), then its own page.
# Made only when its case runs. The tree is looked for among the menu's
# pages (its place in the menu moves as menus grow): the first page with the
# panel's "add" field whose post of an analog point gives a resource.
ress=""
if [[ "resource page (logged in)" =~ $only ]]; then
  for menu in 2 1 3 4; do
    for sub in $(seq 1 12); do
      tree="$prefix/brix/GUI/Menu/MM$menu/MS$sub"
      panel=$(curl -s -b "$jar" "$base$tree")
      grep -aq 'name="C_00000001"' <<<"$panel" || continue
      token=$({ grep -ao 'name="VTOK" value="[^"]*"' <<<"$panel" || true; } |
        head -1 | sed 's/.*value="//; s/"$//')
      ress=$(curl -s -b "$jar" -d "C_00000001=559&VTOK=$token" "$base$tree" |
        { grep -ao "/VSID[0-9]*/brix/RESS/R[0-9][0-9]*" || true; } | head -1)
      [ -n "$ress" ] && break 2
    done
  done
  [ -n "$ress" ] || { echo "station_nginx: no resource was added"; exit 1; }
fi
gui="/WEB/LIB.js-492168"
jq="/WEB/LIB.js-1972902"
gz="Accept-Encoding: gzip"

# name | station path | nginx file | wrk header
cases=(
  "style sheet|$css|style.css|"
  "log-in page|/System/Session-1|login.html|"
  "System page (logged in)|$prefix/System|system.html|$cookie"
  "resource page (logged in)|$ress|resource.html|$cookie"
  "gui.js|$gui|gui.js|"
  "jQuery, gzip accepted|$jq|jquery.js.gz|$gz"
  "jQuery, decoded for the client|$jq|jquery.js|"
  "100 KB flash file|$flash|flash.txt|$cookie"
  "style sheet, Connection: close|$css|style.css|Connection: close"
)
declare -A bytes
selected=()
for c in "${cases[@]}"; do
  IFS='|' read -r name path file header <<<"$c"
  [[ "$name" =~ $only ]] || continue
  selected+=("$c")
  curl -s -b "$jar" -H "${header:-X-None: 1}" -o "$work/www/$file" "$base$path"
  chmod 644 "$work/www/$file"
  bytes[$name]=$(stat -c %s "$work/www/$file")
done
nginx -c "$work/nginx.conf" -p "$work" >"$work/nginx.out" 2>&1 &
nginx_pid=$!
for _ in $(seq 1 200); do
  curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$nginx_port/style.css" && break
  sleep 0.02
done

# --- idle kept-alive connections, measured before any wrk run ---
# Each connection does what a logged-in browser's does: one request of the
# session's page with its cookie, the whole answer read, then held open and
# idle. The resident memory of the station's process (and of nginx's worker,
# holding the same page) with them, against before them. Measured first: the
# heap the wrk runs grow would take the connections' memory in unnoticed.
hold_idle() {
  local port="$1" path="$2" pid="$3" header="${4:-}"
  python3 - "$port" "$path" "$idle" "$pid" "$header" <<'PY'
import socket, sys, time
port, path, count, pid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
extra = sys.argv[5] + "\r\n" if sys.argv[5] else ""
def rss():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
req = (f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n"
       f"Accept: text/html\r\n{extra}\r\n").encode()
def one():
    s = socket.create_connection(("127.0.0.1", port))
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
    return s
# A few connections first, so that what the first requests take once (the
# heap's first growth for a page) is not counted.
warm = [one() for _ in range(20)]
for s in warm:
    s.close()
time.sleep(0.5)
before = rss()
held = [one() for _ in range(count)]
time.sleep(1.0)
after = rss()
print(f"{(after - before) / count:.2f} {after - before} {after}")
for s in held:
    s.close()
PY
}
nginx_worker=$(awk '{ print $1 }' "/proc/$nginx_pid/task/$nginx_pid/children")
read -r st_idle st_idle_total st_rss <<<"$(hold_idle "$port" "$prefix/System" "$station_pid" "$cookie")"
read -r ng_idle ng_idle_total ng_rss <<<"$(hold_idle "$nginx_port" "/system.html" "$nginx_worker")"
sleep 1

# One wrk run: "requests/s p99-ms".
run_wrk() {
  local url="$1" header="$2" out
  if [ -n "$header" ]; then
    out=$(wrk -t2 -c50 -d"${secs}s" --latency -H "$header" "$url")
  else
    out=$(wrk -t2 -c50 -d"${secs}s" --latency "$url")
  fi
  printf '%s\n' "$out" | awk '
    /Requests\/sec/ { rps = $2 }
    /^ +99%/ { v = $2; ms = v + 0; if (v ~ /us$/) ms = ms / 1000; else if (v ~ /[^m]s$/) ms = ms * 1000; p99 = ms }
    END { printf "%s %.2f\n", rps, p99 }'
}

declare -A st_rps st_p99 ng_rps ng_p99 ratio
for round in $(seq 1 "$rounds"); do
  for c in "${selected[@]}"; do
    IFS='|' read -r name path file header <<<"$c"
    station_run() { read -r sr sp <<<"$(run_wrk "$base$path" "$header")"; }
    nginx_run() { read -r nr np <<<"$(run_wrk "http://127.0.0.1:$nginx_port/$file" "$header")"; }
    # The order alternates, so neither side always runs on a warmer machine.
    if [ $((round % 2)) = 1 ]; then nginx_run; station_run; else station_run; nginx_run; fi
    st_rps[$name]+="$sr "
    st_p99[$name]+="$sp "
    ng_rps[$name]+="$nr "
    ng_p99[$name]+="$np "
    ratio[$name]+="$(awk -v s="$sr" -v n="$nr" 'BEGIN { printf "%.3f", s / n }') "
  done
  echo "station_nginx: round $round of $rounds done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
done
load_end="$(cut -d' ' -f1-3 /proc/loadavg)"

# --- the tables ---
echo
echo "| Case | Bytes | Station req/s | nginx req/s | Station / nginx (median of rounds) | rounds | p99 station | p99 nginx |"
echo "|---|---|---|---|---|---|---|---|"
for c in "${selected[@]}"; do
  IFS='|' read -r name path file header <<<"$c"
  # shellcheck disable=SC2086
  sr=$(median ${st_rps[$name]}); nr=$(median ${ng_rps[$name]})
  # shellcheck disable=SC2086
  sp=$(median ${st_p99[$name]}); np=$(median ${ng_p99[$name]})
  # shellcheck disable=SC2086
  rm=$(median ${ratio[$name]})
  # shellcheck disable=SC2086
  spread=$(printf '%s\n' ${ratio[$name]} | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
  awk -v n="$name" -v b="${bytes[$name]}" -v sr="$sr" -v nr="$nr" -v sp="$sp" -v np="$np" \
      -v rm="$rm" -v spread="$spread" 'BEGIN {
    printf "| %s | %d | %.0f | %.0f | %.2fx | %s | %.2f ms | %.2f ms |\n", n, b, sr, nr, rm, spread, sp, np }'
done
echo
echo "Idle kept-alive connections ($idle held, before the wrk runs): station $st_idle KB each"
echo "($st_idle_total KB more resident, $st_rss KB in all), nginx worker $ng_idle KB each ($ng_idle_total KB, $ng_rss KB)."
echo
# shellcheck disable=SC2086
printf 'Start to first 200 over %s starts each (alternating): station median %s ms (max %s; listening at %s ms median),\n' \
  "$starts" "$(median "${st_first[@]}")" "$(printf '%s\n' "${st_first[@]}" | sort -g | tail -1)" \
  "$(median "${st_listen[@]}")"
printf 'nginx median %s ms (max %s); station / nginx median of the pairs %s (spread %s).\n' \
  "$(median "${ng_first[@]}")" "$(printf '%s\n' "${ng_first[@]}" | sort -g | tail -1)" \
  "$(median "${first_ratio[@]}")" \
  "$(printf '%s\n' "${first_ratio[@]}" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }')"
echo "Station starts (ms): ${st_first[*]}"
echo "nginx starts (ms): ${ng_first[*]}"
echo
echo "wrk -t2 -c50 -d${secs}s --latency, $rounds rounds; $(nproc) cores; $load busy loops beside;"
echo "load average $load_start at the start, $load_end at the end."
