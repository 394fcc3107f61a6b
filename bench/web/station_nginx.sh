#!/usr/bin/env bash
# The station program as a user runs it (scripts/station: an empty station
# directory, its default settings, the LAN trace on) beside nginx with one
# worker serving the same bytes saved as files, on one machine, wrk as the
# client (2 threads, 50 kept-alive connections), runs interleaved, medians
# of the runs. Not a test (benches do not run in CI): the figures go to
# bench/README.md ("Station program beside nginx").
#
#   bench/web/station_nginx.sh [build-dir]        (default build/release)
#
# Needs wrk, nginx (Debian nginx-light), curl and python3: scripts/setup
# installs them (apt-get install wrk nginx-light curl python3).
# The station listens on its default HTTP port, 80: the port must be free
# (and the script run as root). Settings:
#   BRIXY_BENCH_SECS   seconds per wrk run (default 10)
#   BRIXY_BENCH_RUNS   runs per case and server (default 3)
#   BRIXY_BENCH_IDLE   idle kept-alive connections held (default 1000)
#   BRIXY_BENCH_PROGRAM  a station program to run instead of building one
#                      (to set an older build beside this one)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
build="${1:-build/release}"
secs="${BRIXY_BENCH_SECS:-10}"
runs="${BRIXY_BENCH_RUNS:-3}"
idle="${BRIXY_BENCH_IDLE:-1000}"
port=80

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "station_nginx: $tool is missing (scripts/setup installs it)"
    exit 1
  }
done
if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/"; then
  echo "station_nginx: port $port is taken; stop what listens there first"
  exit 1
fi
program="${BRIXY_BENCH_PROGRAM:-}"
if [ -z "$program" ]; then
  cmake --preset release -B "$build" >/dev/null
  cmake --build "$build" --target brixy-data-pc -j "${BRIXY_JOBS:-4}" >/dev/null
  program="$build/brixy-data-pc"
fi
ulimit -n 8192

work="$(mktemp -d /tmp/station_nginx_XXXXXX)"
chmod 755 "$work"
station_pid=""
nginx_pid=""
cleanup() {
  set +e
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

# --- the station, from an empty directory; the time to its first answer ---
mkdir -p "$work/station"
start_ns=$(date +%s%N)
setsid "$program" --dir "$work/station" </dev/null >"$work/station.out" 2>&1 &
station_pid=$!
first_ms=""
for _ in $(seq 1 3000); do
  if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/System/Session-1"; then
    first_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
    break
  fi
  sleep 0.005
done
[ -n "$first_ms" ] || { echo "station_nginx: the station never answered"; cat "$work/station.out"; exit 1; }
base="http://127.0.0.1:$port"

# Logged in by the log-in form; the style sheet, gui.js (built-in file
# 492168) and a 100 KB file in the flash store.
bench=station_nginx
. "$top/bench/web/station_session.sh"
gui="/WEB/LIB.js-492168"

# --- nginx with one worker serving the same bytes ---
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/www"
cat >"$work/nginx.conf" <<EOF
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
EOF

# name | station path | nginx file | wrk header
cases=(
  "style sheet|$css|style.css|"
  "log-in page|/System/Session-1|login.html|"
  "System page (logged in)|$prefix/System|system.html|$cookie"
  "gui.js|$gui|gui.js|"
  "100 KB flash file|$flash|flash.txt|$cookie"
  "style sheet, Connection: close|$css|style.css|Connection: close"
)
declare -A bytes
for c in "${cases[@]}"; do
  IFS='|' read -r name path file header <<<"$c"
  curl -s -b "$jar" -o "$work/www/$file" "$base$path"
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
# (The session's connections: those before log-in are capped,
# LanMaxConnexions.)
hold_idle() {
  local port="$1" path="$2" pid="$3" header="${4:-}"
  python3 - "$port" "$path" "$idle" "$pid" "$header" <<'EOF'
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
EOF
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

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A st_rps st_p99 ng_rps ng_p99
for run in $(seq 1 "$runs"); do
  for c in "${cases[@]}"; do
    IFS='|' read -r name path file header <<<"$c"
    read -r r p <<<"$(run_wrk "$base$path" "$header")"
    st_rps[$name]+="$r "
    st_p99[$name]+="$p "
    read -r r p <<<"$(run_wrk "http://127.0.0.1:$nginx_port/$file" "$header")"
    ng_rps[$name]+="$r "
    ng_p99[$name]+="$p "
  done
  echo "station_nginx: run $run of $runs done" >&2
done

# --- the table ---
echo
echo "| Case | Bytes | Station req/s | nginx req/s | Station / nginx | p99 station | p99 nginx | p99 ratio |"
echo "|---|---|---|---|---|---|---|---|"
for c in "${cases[@]}"; do
  IFS='|' read -r name path file header <<<"$c"
  # shellcheck disable=SC2086
  sr=$(median ${st_rps[$name]}); nr=$(median ${ng_rps[$name]})
  # shellcheck disable=SC2086
  sp=$(median ${st_p99[$name]}); np=$(median ${ng_p99[$name]})
  awk -v n="$name" -v b="${bytes[$name]}" -v sr="$sr" -v nr="$nr" -v sp="$sp" -v np="$np" 'BEGIN {
    printf "| %s | %d | %.0f | %.0f | %.2fx | %.2f ms | %.2f ms | %.2fx |\n", n, b, sr, nr, sr / nr, sp, np, sp / np }'
done
echo
echo "Idle kept-alive connections ($idle held, before the wrk runs): station $st_idle KB each"
echo "($st_idle_total KB more resident, $st_rss KB in all), nginx worker $ng_idle KB each ($ng_idle_total KB, $ng_rss KB)."
echo "First HTTP answer ${first_ms} ms after the station's start on an empty directory."
echo "wrk -t2 -c50 -d${secs}s --latency, medians of $runs interleaved runs; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)."
