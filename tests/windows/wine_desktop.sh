# Sourced by the tests that show Windows programs' windows: an Xvfb display and a Wine prefix of
# the test's own under $work, both ended (with every process in $pids) when the test exits.
# A prefix of its own: Wine's desktop process of a prefix keeps the display it started on, and
# the other tests' prefix has none.
for tool in Xvfb xwininfo xprop python3 flock; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
prefix=$work/prefix
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls up to 90 seconds (a new Wine prefix takes a while) for the command to succeed.
wait_until() {
  for _ in $(seq 900); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A free TCP port on loopback.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Whether something listens on loopback port $1.
listening() {
  bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

# shellcheck source=free_display.sh
source "${BASH_SOURCE[0]%/*}/free_display.sh"
start_xvfb "$work" 1600x900x24 || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
pids+=("$xvfb_pid")
export XDG_RUNTIME_DIR=$work
