#!/usr/bin/env bash
# A 50 MB download from the station's FTP server beside vsftpd serving the
# same file on the same machine, curl as the client (passive, binary), runs
# interleaved, the median MB/s of each. Not a test (benches do not run in
# CI): the figures go to bench/README.md ("FTP download beside vsftpd").
#
#   bench/ftp/station_vsftpd.sh PROGRAM
#
# PROGRAM is a built station program (build/release/brixy-data-pc, or
# build/asan/brixy-data-pc). The upload that puts the file on the station
# is measured too (MB/s, and the station's peak resident memory after it:
# a tree-mode upload is gathered in memory). The station listens on its default FTP port, 21, which
# must be free (run as root); vsftpd gets a free high port and a
# configuration of its own in a temporary folder (never the system
# service). The file goes to the station by FTP first (into its WEB
# folder). Settings: BRIXY_BENCH_RUNS runs per server (default 5),
# BRIXY_BENCH_MB the file size (default 50).
set -euo pipefail
program="${1:?the station program}"
runs="${BRIXY_BENCH_RUNS:-5}"
mb="${BRIXY_BENCH_MB:-50}"
for tool in vsftpd curl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "station_vsftpd: $tool is missing"; exit 1; }
done
work="$(mktemp -d /tmp/station_vsftpd_XXXXXX)"
chmod 755 "$work"
station_pid=""
vsftpd_pid=""
cleanup() {
  set +e
  [ -n "$station_pid" ] && kill -KILL "$station_pid" 2>/dev/null && wait "$station_pid" 2>/dev/null
  [ -n "$vsftpd_pid" ] && kill -TERM "$vsftpd_pid" 2>/dev/null && wait "$vsftpd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/station" "$work/pub" "$work/empty"
head -c $((mb * 1048576)) /dev/urandom >"$work/pub/big.bin"

# --- vsftpd: anonymous read of $work/pub on a free port ---
vport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$vport
anonymous_enable=YES
anon_root=$work/pub
no_anon_password=YES
local_enable=NO
write_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
secure_chroot_dir=$work/empty
ftp_username=ftp
background=NO
xferlog_enable=NO
seccomp_sandbox=NO
CONF
chown root:root "$work/vsftpd.conf"
vsftpd "$work/vsftpd.conf" >"$work/vsftpd.out" 2>&1 &
vsftpd_pid=$!

# --- the station from an empty directory; the file sent to it first ---
setsid "$program" --dir "$work/station" --no </dev/null >"$work/station.out" 2>&1 &
station_pid=$!
for _ in $(seq 1 600); do
  curl -s --max-time 2 -o /dev/null "ftp://Admin:.@127.0.0.1/" && break
  sleep 0.1
done
hwm_before=$(awk '/^VmHWM/ {print $2}' "/proc/$station_pid/status")
up=$(curl -s -S --max-time 600 -w '%{speed_upload}' -T "$work/pub/big.bin" "ftp://Admin:.@127.0.0.1/WEB/big.bin")
hwm_after=$(awk '/^VmHWM/ {print $2}' "/proc/$station_pid/status")

speed() { curl -s -S --max-time 600 -o "$work/got.bin" -w '%{speed_download}' "$1"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
station_speeds=()
vsftpd_speeds=()
for _ in $(seq 1 "$runs"); do
  station_speeds+=("$(speed "ftp://Admin:.@127.0.0.1/WEB/big.bin")")
  cmp -s "$work/got.bin" "$work/pub/big.bin" || { echo "station_vsftpd: station file differs"; exit 1; }
  vsftpd_speeds+=("$(speed "ftp://127.0.0.1:$vport/big.bin")")
  cmp -s "$work/got.bin" "$work/pub/big.bin" || { echo "station_vsftpd: vsftpd file differs"; exit 1; }
done
s=$(printf '%s\n' "${station_speeds[@]}" | median)
v=$(printf '%s\n' "${vsftpd_speeds[@]}" | median)
awk -v s="$s" -v v="$v" -v mb="$mb" 'BEGIN {
  printf "%d MB download, median of runs (MB/s): station %.1f, vsftpd %.1f, station/vsftpd %.2f\n",
         mb, s / 1048576, v / 1048576, s / v }'
awk -v u="$up" -v a="$hwm_before" -v b="$hwm_after" -v mb="$mb" 'BEGIN {
  printf "%d MB upload to the station (tree mode): %.1f MB/s, peak resident memory %.0f MB before, %.0f MB after\n",
         mb, u / 1048576, a / 1024, b / 1024 }'
