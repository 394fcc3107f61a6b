#!/usr/bin/env bash
# FTP transfers of one 50 MB file, the station beside vsftpd on the same
# machine in one run, curl as the client (passive, binary): download and
# upload for a shared folder (the station's file mode) and for the node
# tree (the station's flash store), runs interleaved, the median MB/s of
# each and the station/vsftpd ratio. The station makes an upload durable
# before its 226 (fsync of the file and its folder) and vsftpd does not, so
# the shared upload is also set beside vsftpd's upload followed by that
# sync (shared_up_durable). The station's peak resident memory is
# read before and after its uploads. Not a test (benches do not run in CI):
# the figures go to bench/README.md ("FTP transfers beside vsftpd").
#
#   bench/ftp/station_vsftpd.sh PROGRAM
#
# PROGRAM is a built station program (build/release/brixy-data-pc). The
# script runs as root in a network namespace of its own (only its loopback
# up), so the station takes its default ports (FTP 21, the web 80)
# whatever else the machine runs; the tree cases go first, then the FTP
# connection's page gives it a shared folder. vsftpd gets a
# free high port and a configuration of its own in a temporary folder
# (anonymous, reading from and writing into that folder; never the system
# service). Settings: BRIXY_BENCH_RUNS runs per case and server (default
# 5), BRIXY_BENCH_MB the file size for the shared folder (default 50),
# BRIXY_BENCH_TREE_MB the one for the tree (default 40: the flash store
# of a new station has room for about 50 MB).
set -euo pipefail
program="$(realpath "${1:?the station program}")"
if [ -z "${BRIXY_BENCH_NETNS:-}" ]; then
  exec unshare -n env BRIXY_BENCH_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$program"
fi
runs="${BRIXY_BENCH_RUNS:-5}"
mb="${BRIXY_BENCH_MB:-50}"
tree_mb="${BRIXY_BENCH_TREE_MB:-40}"
for tool in vsftpd curl python3 unshare; do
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

mkdir -p "$work/station" "$work/pub/up" "$work/shared" "$work/empty"
chown ftp "$work/pub/up"
head -c $((mb * 1048576)) /dev/urandom >"$work/big.bin"
head -c $((tree_mb * 1048576)) "$work/big.bin" >"$work/tree.bin"
cp "$work/big.bin" "$work/pub/big.bin"
cp "$work/tree.bin" "$work/pub/tree.bin"
cp "$work/big.bin" "$work/shared/big.bin"

# --- vsftpd: anonymous, reads $work/pub, writes into $work/pub/up ---
vport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$vport
anonymous_enable=YES
anon_root=$work/pub
no_anon_password=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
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

# --- the station from an empty directory ---
setsid "$program" --dir "$work/station" --no </dev/null >"$work/station.out" 2>&1 &
station_pid=$!
for _ in $(seq 1 600); do
  curl -s --max-time 2 -o /dev/null "ftp://Admin:.@127.0.0.1/" && break
  sleep 0.1
done
hwm() { awk '/^VmHWM/ {print $2}' "/proc/$station_pid/status"; }

# Gives the station's FTP connection the shared folder, as its page does:
# a log-in, then the connection's property posted with the page's token.
share_folder() {
  local jar="$work/cookies" prefix token field
  prefix=$(curl -s -b "$jar" -c "$jar" -d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' \
             "http://127.0.0.1/System/Session-1" | grep -a -o '/VSID[0-9]\{10\}' | head -1)
  token=$(curl -s -b "$jar" -c "$jar" "http://127.0.0.1$prefix/Net/LAN-8" |
            grep -a -o 'name="VTOK" value="[0-9A-Fa-f]*"' | head -1 | grep -o '[0-9A-F]\{16,\}')
  field=$(printf ':Net.LAN.FTP.Dossier partag\xc3\xa9')
  curl -s -o /dev/null -b "$jar" -c "$jar" --data-urlencode "$field=$1" --data-urlencode "VTOK=$token" \
    "http://127.0.0.1$prefix/Net/LAN-8"
  curl -s --max-time 10 "ftp://Admin:.@127.0.0.1/" | grep -q ' big.bin' ||
    { echo "station_vsftpd: the shared folder was not taken"; exit 1; }
}

down() { curl -s -S --max-time 600 -o "$work/got.bin" -w '%{speed_download}' "$1"; }
# up URL FILE: the dirty pages of earlier uploads (either server's) are
# written out first, so neither server's upload waits for the other's.
up() { sync; curl -s -S --max-time 600 -o /dev/null -w '%{speed_upload}' -T "$2" "$1"; }
# up_durable URL FILE STORED: vsftpd's upload, then its file and folder made
# durable (fsync), as the station does before its 226; bytes a second over
# both.
up_durable() {
  local secs start
  sync
  secs=$(curl -s -S --max-time 600 -o /dev/null -w '%{time_total}' -T "$2" "$1")
  start=$EPOCHREALTIME
  sync "$3" "$(dirname "$3")"
  awk -v b="$(stat -c %s "$2")" -v c="$secs" -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b / (c + e - s) }'
}
# same WHO FILE
same() { cmp -s "$work/got.bin" "$2" || { echo "station_vsftpd: $1 differs"; exit 1; }; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The tree's file is readable again once the store has written it.
tree_ready() {
  for _ in $(seq 1 1200); do
    [ "$(curl -s --max-time 60 "ftp://Admin:.@127.0.0.1/Net/FlashDisk/tree.bin" | cmp -s - "$work/tree.bin" && echo y)" = y ] && return 0
    sleep 0.1
  done
  echo "station_vsftpd: the tree's file never became readable"; exit 1
}
# The tree's file deleted and its sectors free again before the next upload.
tree_clear() {
  curl -s --max-time 60 -o /dev/null -Q "DELE /Net/FlashDisk/tree.bin" "ftp://Admin:.@127.0.0.1/Net/FlashDisk/" || true
  for _ in $(seq 1 1200); do
    curl -s --max-time 60 -o /dev/null -Q "ALLO $((tree_mb * 1048576))" "ftp://Admin:.@127.0.0.1/Net/FlashDisk/" && return 0
    sleep 0.1
  done
  echo "station_vsftpd: the store never had room again"; exit 1
}

declare -A speeds
add() { speeds[$1]="${speeds[$1]:-} $2"; }
hwm_start=$(hwm)
for run in $(seq 1 "$runs"); do
  tree_clear
  add tree_up_station "$(up "ftp://Admin:.@127.0.0.1/Net/FlashDisk/tree.bin" "$work/tree.bin")"
  # (vsftpd's anonymous uploads never replace a file: a new name each run)
  add tree_up_vsftpd "$(up "ftp://127.0.0.1:$vport/up/tree$run.bin" "$work/tree.bin")"
  tree_ready
  add tree_down_station "$(down "ftp://Admin:.@127.0.0.1/Net/FlashDisk/tree.bin")"; same station "$work/tree.bin"
  add tree_down_vsftpd "$(down "ftp://127.0.0.1:$vport/tree.bin")"; same vsftpd "$work/tree.bin"
done
hwm_tree=$(hwm)

share_folder "$work/shared"
for run in $(seq 1 "$runs"); do
  # A new name for both servers each run: a file replaced is freed too, which
  # vsftpd is never asked to do.
  add shared_up_station "$(up "ftp://Admin:.@127.0.0.1/up$run.bin" "$work/big.bin")"
  add shared_up_vsftpd "$(up "ftp://127.0.0.1:$vport/up/big$run.bin" "$work/big.bin")"
  add shared_up_durable_vsftpd "$(up_durable "ftp://127.0.0.1:$vport/up/durable$run.bin" "$work/big.bin" "$work/pub/up/durable$run.bin")"
  cmp -s "$work/shared/up$run.bin" "$work/big.bin" || { echo "station_vsftpd: shared upload differs"; exit 1; }
  add shared_down_station "$(down "ftp://Admin:.@127.0.0.1/big.bin")"; same station "$work/big.bin"
  add shared_down_vsftpd "$(down "ftp://127.0.0.1:$vport/big.bin")"; same vsftpd "$work/big.bin"
done
hwm_shared=$(hwm)

echo "shared $mb MB, tree $tree_mb MB, median of $runs runs (MB/s), load $(cut -d' ' -f1-3 /proc/loadavg):"
for case in shared_down shared_up:shared_up shared_up:shared_up_durable tree_down tree_up; do
  s=$(printf '%s\n' ${speeds[${case%%:*}_station]} | median)
  v=$(printf '%s\n' ${speeds[${case##*:}_vsftpd]} | median)
  awk -v c="${case##*:}" -v s="$s" -v v="$v" 'BEGIN {
    printf "  %-18s station %7.1f  vsftpd %7.1f  station/vsftpd %.2f\n", c, s / 1048576, v / 1048576, s / v }'
done
awk -v a="$hwm_start" -v b="$hwm_tree" -v c="$hwm_shared" 'BEGIN {
  printf "station peak resident memory: %.0f MB at start, %.0f MB after the tree cases, %.0f MB after the shared ones\n",
         a / 1024, b / 1024, c / 1024 }'
