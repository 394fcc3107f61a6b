# Sourced by the station benches once the station answers on $base: logs in
# by the log-in form and prepares the pages both benches fetch. Needs $base,
# $work (a scratch folder) and $bench (the bench's name, for messages).
# Sets: prefix (the session's path prefix), jar (the cookie jar), cookie (a
# "Cookie:" header with the session's key, as wrk and raw sockets send it),
# css (the style sheet the log-in page names), flash (the export link of a
# 100 KB file uploaded into the flash store).

# The session's key comes back in a cookie, kept in a jar as a browser keeps
# it.
jar="$work/cookies"
prefix=$(curl -s -c "$jar" -d 'C_00010001=Admin&C_00010002=.&BP_12=1' "$base/System/Session-1" |
  grep -o '/VSID[0-9A-Za-z]*' | head -1)
[ -n "$prefix" ] || { echo "$bench: the log-in failed"; exit 1; }
cookie="Cookie: $(awk '$6 ~ /^VSID/ { print $6 "=" $7; exit }' "$jar")"
css=$(curl -s "$base/System/Session-1" | grep -o '/WEB/[^"]*\.css[^"]*' | head -1)

# The 100 KB file goes in through the store's page (with the session's form
# token) and is read back by its export link. Through a file: a pipe into
# "head" would end base64 by SIGPIPE, which pipefail counts as a failure.
head -c 80000 /dev/urandom | base64 -w 100 >"$work/bench100k.b64"
head -c 102400 "$work/bench100k.b64" >"$work/bench100k.txt"
store="$prefix/Net/FlashDisk-1"
token=$(curl -s -b "$jar" "$base$store" | grep -o 'name="VTOK" value="[^"]*"' | head -1 |
  sed 's/.*value="//; s/"$//')
curl -s -o /dev/null -b "$jar" -F "VTOK=$token" \
  -F "UpLoad=@$work/bench100k.txt;filename=bench100k.txt" "$base$store"
flash="$store?EXP=bench100k%2Etxt&"
for _ in $(seq 1 100); do
  [ "$(curl -s -o /dev/null -b "$jar" -w '%{size_download}' "$base$flash")" = 102400 ] && break
  sleep 0.1
done
