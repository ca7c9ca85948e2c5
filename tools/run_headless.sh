#!/usr/bin/env bash
# Runs a windowed program on a virtual display, saves a screenshot, and ends it.
#   tools/run_headless.sh PROGRAM SCREENSHOT.png [SECONDS]
set -euo pipefail
program=$1 shot=$2 seconds=${3:-3}
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$fdfile")"
setsid "$program" &
pid=$!
sleep "$seconds"
import -display "$DISPLAY" -window root "$shot"
kill -TERM -- -"$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "The launcher ran on a virtual display; its screenshot is $shot"
