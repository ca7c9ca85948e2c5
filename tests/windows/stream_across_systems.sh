#!/usr/bin/env bash
# A Linux test host streams to quintora_net.exe --join under Wine, both on one Xvfb: the
# Windows client decodes through Media Foundation, shows the roster in its title, and its
# picture is not black.
#   stream_across_systems.sh LINUX_QUINTORA_NET WINE_RUN QUINTORA_NET_EXE SCREENSHOT
set -euo pipefail
linux_net=$1 wine_run=$2 net_exe=$3 shot=$4
if [ ! -x "$linux_net" ]; then
  echo "skipped: no Linux quintora_net at $linux_net (build the Linux side first)"
  exit 77
fi
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# shellcheck source=wine_desktop.sh
source "$(dirname "$0")/wine_desktop.sh"

port=$(free_port)
setsid "$linux_net" --test-host --port "$port" --name Host >"$work/host.log" 2>&1 &
pids+=($!)
wait_until listening "$port"

"$wine_run" "$prefix" "$net_exe" --join "127.0.0.1:$port" --name "Wine player" \
  >"$work/join.log" 2>&1 &
join=$!
pids+=($join)
title="Quintora online - P1:Host P2:Wine player"
if ! wait_until bash -c "xwininfo -root -tree | grep -qF '\"$title\"'"; then
  echo "FAILED: no window titled '$title'; windows:"
  xwininfo -root -tree | grep '"' || true
  cat "$work/join.log"
  kill "$join" 2>/dev/null || true
  exit 1
fi
id=$(xwininfo -root -tree | grep -F "\"$title\"" | awk '{print $1}' | head -1)

# Pictures arrive 30 times a second; a few seconds give the decoder time to start.
bright=0
for _ in $(seq 30); do
  sleep 0.5
  import -window "$id" "$shot" 2>/dev/null || continue
  bright=$(convert "$shot" -format '%[fx:mean]' info:)
  python3 -c "import sys; sys.exit(0 if float('$bright') > 0.05 else 1)" && break
done
if ! python3 -c "import sys; sys.exit(0 if float('$bright') > 0.05 else 1)"; then
  kill "$join" 2>/dev/null || true
  echo "FAILED: the picture stayed black (mean $bright, screenshot $shot)"
  cat "$work/join.log"
  exit 1
fi

# Taller than 16:9: black bars above and below, the picture whole between them.
boxed=${shot%.png}_letterboxed.png
xdotool windowsize "$id" 1000 1000
bars=1 middle=0
for _ in $(seq 20); do
  sleep 0.5
  import -window "$id" "$boxed" 2>/dev/null || continue
  bars=$(convert "$boxed" -gravity north -crop 0x40+0+0 +repage -format '%[fx:maxima]' info:)
  middle=$(convert "$boxed" -gravity center -crop 0x40+0+0 +repage -format '%[fx:mean]' info:)
  python3 -c "import sys; sys.exit(0 if float('$bars') == 0 and float('$middle') > 0.05 else 1)" &&
    break
done
kill "$join" 2>/dev/null || true
if ! python3 -c "import sys; sys.exit(0 if float('$bars') == 0 and float('$middle') > 0.05 else 1)"; then
  echo "FAILED: letterboxed, the top rows' brightest value is $bars and the middle's mean $middle (screenshot $boxed)"
  exit 1
fi
echo "passed: '$title' shows the host's picture (mean brightness $bright, screenshot $shot)," \
  "letterboxed between black bars when taller (screenshot $boxed)"
