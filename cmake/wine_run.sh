#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit only) in the build folder's own prefix, without a
# display unless the caller provides one. The prefix is made once, under a lock, so parallel
# test runs can start together.
set -euo pipefail
#   wine_run.sh PREFIX PROGRAM [ARGS...]
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      "$wine" wineboot -i >/dev/null 2>&1
      /usr/lib/wine/wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
