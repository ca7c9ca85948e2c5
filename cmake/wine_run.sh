#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit only) in the build folder's own prefix, without a
# display unless the caller provides one. The prefix is made once, under a lock, so parallel
# test runs can start together.
#   wine_run.sh PREFIX PROGRAM [ARGS...]
# With QUINTORA_WINE_OWN_NETWORK=1 (and root) the whole Wine run goes into a network namespace of
# its own with only loopback up, answering also for 100.64.0.0/10 (the shared range that tests use
# for far-away addresses, as tests/dht/private_network_linux.cpp does): Wine makes its sockets in wineserver, so the run gets a
# wineserver of its own, on a copy-on-write view of the prefix. With QUINTORA_WINE_OWN_NETWORK=here
# the run keeps the caller's network namespace (one a test made) but gets a wineserver of its own
# the same way, so its sockets are made there too. Listing a test program's cases needs no
# network and runs plainly.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No automatic debugger: with it, a crash may end the process with exit code 0.
# QUINTORA_WINE_OVERRIDES: more overrides of a test's own (e.g. "comdlg32=" to take away the
# system's file dialog).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d${QUINTORA_WINE_OVERRIDES:+;$QUINTORA_WINE_OVERRIDES}"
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
mode=${QUINTORA_WINE_OWN_NETWORK:-}
if { [ "$mode" != 1 ] && [ "$mode" != here ]; } || [ "$(id -u)" -ne 0 ] ||
   [[ " $* " == *" --gtest_list_tests "* ]]; then
  exec "$wine" "$@"
fi
view=$(mktemp -d)
trap 'rm -rf "$view"' EXIT
mkdir "$view/changes" "$view/work" "$view/prefix"
network=-n
[ "$mode" = here ] && network=
# The test programs see that loopback is up already (they cannot run ip themselves).
QUINTORA_TEST_IN_NETNS=loopback-up unshare $network -m --propagation private -- bash -c '
  set -e
  if [ "$3" = 1 ]; then
    ip link set lo up
    ip route add local 100.64.0.0/10 dev lo table local
  fi
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/changes,workdir=$2/work" "$2/prefix"
  export WINEPREFIX=$2/prefix
  shift 3
  set +e
  /usr/lib/wine/wine64 "$@"
  code=$?
  /usr/lib/wine/wineserver -k 2>/dev/null
  /usr/lib/wine/wineserver -w 2>/dev/null
  exit $code' isolated "$prefix" "$view" "$mode" "$@"
