#!/usr/bin/env bash
# A Linux lobby host seats netcheck.exe under Wine, whose name and chat line (beyond ASCII)
# cross the Windows command line; then the host starts the game and the joiner sees it.
#   lobby_across_systems.sh LINUX_NETCHECK WINE_RUN WINE_PREFIX NETCHECK_EXE
set -euo pipefail
linux_netcheck=$1 wine_run=$2 prefix=$3 netcheck_exe=$4
if [ ! -x "$linux_netcheck" ]; then
  echo "skipped: no Linux netcheck at $linux_netcheck (build the Linux side first)"
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls FILE for a line matching PATTERN for up to 30 seconds.
wait_for() {
  for _ in $(seq 300); do
    grep -q -- "$2" "$1" && return 0
    sleep 0.1
  done
  echo "FAILED: no line '$2' in $1:"
  cat "$1"
  return 1
}

mkfifo "$work/host.in"
"$linux_netcheck" lobby-host --port 0 --player Ann <"$work/host.in" >"$work/host.out" 2>&1 &
pids+=($!)
exec 3>"$work/host.in"  # the host reads commands from here; open until the test ends
wait_for "$work/host.out" "Lobby open on port"
port=$(sed -n 's/^Lobby open on port \([0-9]*\)$/\1/p' "$work/host.out")

name='Jürgen 日本'
"$wine_run" "$prefix" "$netcheck_exe" lobby-join "127.0.0.1:$port" --name "$name" --ready \
  --say 'héllo "quoted" \ back' </dev/null >"$work/join.out" 2>&1 &
join=$!
pids+=($join)
wait_for "$work/host.out" "seat 1 $name (ready)"
wait_for "$work/host.out" "Chat $name: héllo \"quoted\" \\\\ back"
echo start >&3
wait_for "$work/join.out" "Game starting: seat 1"
wait "$join"
cat "$work/join.out"
echo "passed: the Linux host seated the Windows joiner and started the game"
