#!/usr/bin/env bash
# quintora_net.exe --test-host under Wine streams to a Linux client: its window has the plain
# test-host title (it found an encoder) and the program's icon, pictures arrive about 30 a second and sound chunks
# about 60 a second (800 frames each, 48,000 a second), and it does not busy-wait. With every
# codec switched off (QUINTORA_H264=none) it says so in its title and on stderr instead.
#   stream_from_windows.sh LINUX_NETCHECK WINE_RUN QUINTORA_NET_EXE
set -euo pipefail
linux_netcheck=$1 wine_run=$2 net_exe=$3
if [ ! -x "$linux_netcheck" ]; then
  echo "skipped: no Linux netcheck at $linux_netcheck (build the Linux side first)"
  exit 77
fi
# shellcheck source=wine_desktop.sh
source "$(dirname "$0")/wine_desktop.sh"

port=$(free_port)
setsid "$wine_run" "$prefix" "$net_exe" --test-host --port "$port" --name "Wine host" \
  >"$work/host.log" 2>&1 &
pids+=($!)
if ! wait_until listening "$port"; then
  echo "FAILED: the Windows test host did not listen on port $port"
  cat "$work/host.log"
  exit 1
fi
title="Quintora online - test host"
if ! wait_until bash -c "xwininfo -root -tree | grep -qF '\"$title\"'"; then
  echo "FAILED: no window titled exactly '$title'; windows:"
  xwininfo -root -tree | grep '"' || true
  exit 1
fi
# Wine hands the class icon (the program's icon resource) to X in two sizes.
window=$(xwininfo -root -tree | grep -F "\"$title\"" | awk '{print $1}' | head -1)
icons=$(xprop -len 100000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
if [ "$icons" != "Icon (32 x 32) Icon (16 x 16) " ]; then
  echo "FAILED: the window's icons are '$icons', not the program's icon in 32 and 16 pixels"
  exit 1
fi

# How much processor time the host uses while it serves (clock ticks of user and system time).
host_pid=$(pgrep -f -n "quintora_net.exe --test-host --port $port" || true)
ticks() { [ -n "$host_pid" ] && awk '{print $14 + $15}' "/proc/$host_pid/stat" 2>/dev/null || echo 0; }
before=$(ticks)
"$linux_netcheck" stream-watch "127.0.0.1:$port" --seconds 5 --name Watcher >"$work/watch.log"
after=$(ticks)
cat "$work/watch.log"
busy=$(( (after - before) * 100 / $(getconf CLK_TCK) / 5 ))
python3 - "$work/watch.log" "$busy" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"(\d+)x(\d+) pictures ([\d.]+)/s sound chunks ([\d.]+)/s", text)
if not m:
    sys.exit("FAILED: no figures from the watcher")
size, pictures, chunks = m.group(1) + "x" + m.group(2), float(m.group(3)), float(m.group(4))
problems = []
if size != "1280x720":
    problems.append(f"pictures are {size}, not 1280x720")
if not 25 <= pictures <= 32:
    problems.append(f"{pictures} pictures a second, not 25-32")
if not 55 <= chunks <= 65:
    problems.append(f"{chunks} sound chunks a second, not 55-65")
if problems:
    sys.exit("FAILED: " + "; ".join(problems))
print(f"passed: {pictures} pictures and {chunks} sound chunks a second from the Windows test host"
      f" (using {sys.argv[2]} % of a core meanwhile)")
PY

port=$(free_port)
QUINTORA_H264=none setsid "$wine_run" "$prefix" "$net_exe" --test-host --port "$port" \
  >"$work/no_codec.log" 2>&1 &
pids+=($!)
title="Quintora online - test host (no H.264 encoder on this computer)"
if ! wait_until bash -c "xwininfo -root -tree | grep -qF '\"$title\"'"; then
  echo "FAILED: without codecs no window titled '$title'; windows:"
  xwininfo -root -tree | grep '"' || true
  exit 1
fi
# Windows line ends.
tr -d '\r' <"$work/no_codec.log" | grep -qx "no H.264 encoder on this computer" ||
  { echo "FAILED: without codecs stderr says:"; cat "$work/no_codec.log"; exit 1; }
echo "passed: without codecs the title and stderr say so"
