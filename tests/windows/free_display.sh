# shellcheck shell=bash
# Sourced by the shell tests that need an X display: start_xvfb FOLDER SCREEN starts Xvfb on the
# first display number that no server holds, chosen as tests/remote/free_display.h does (the same
# lock files), so that it never replaces the socket file of a server in another network
# namespace. Sets DISPLAY and xvfb_pid; returns 1 with what Xvfb printed in FOLDER/xvfb.log.
# Needs python3 and flock.

# The process listening on the Unix socket $1 (abstract when it starts with @), or failure.
listener_pid() {
  python3 - "$1" <<'PY'
import socket, struct, sys
path = sys.argv[1]
s = socket.socket(socket.AF_UNIX)
try:
    s.connect("\0" + path[1:] if path.startswith("@") else path)
except OSError:
    sys.exit(1)
print(struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0])
PY
}

start_xvfb() {
  local folder=$1 screen=$2 number tries=0 lock
  for number in $(seq 0 255); do
    [ "$tries" -lt 32 ] || break
    exec {lock}>"/tmp/.quintora-x$number.lock"
    # In use in this namespace, or by a server in another one.
    if ! flock -n "$lock" || listener_pid "@/tmp/.X11-unix/X$number" >/dev/null ||
      listener_pid "/tmp/.X11-unix/X$number" >/dev/null; then
      exec {lock}>&-
      continue
    fi
    tries=$((tries + 1))
    rm -f "$folder/display"
    # -displayfd only says when the server is ready.
    setsid Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
      3>"$folder/display" >"$folder/xvfb.log" 2>&1 {lock}>&- &
    xvfb_pid=$!
    for _ in $(seq 300); do
      grep -q '^[0-9]' "$folder/display" 2>/dev/null || ! kill -0 "$xvfb_pid" 2>/dev/null && break
      sleep 0.1
    done
    if grep -q '^[0-9]' "$folder/display" 2>/dev/null &&
      [ "$(listener_pid "/tmp/.X11-unix/X$number")" = "$xvfb_pid" ]; then
      exec {lock}>&-
      export DISPLAY=":$number"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    exec {lock}>&-
  done
  return 1
}
