#!/usr/bin/env bash
# One entry point for setting up, building, running and testing Quintora Online.
#   ./dev.sh deps    install every Debian package the project needs (safe to run twice)
#   ./dev.sh build   configure and build into build/
#   ./dev.sh run     build, then start the launcher (on a headless machine: under Xvfb, with a
#                    screenshot in build/launcher.png)
#   ./dev.sh test    deps, build, the whole ctest suite, fuzz smoke runs and sanitizer builds
#   ./dev.sh bench   build, then run every benchmark and print its figures
#   ./dev.sh windows cross-build for 64-bit Windows into build-win/ (bin/ holds the programs)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

deps() {
  local packages
  packages=$(grep -v '^#' .ci/packages.txt | tr '\n' ' ')
  # shellcheck disable=SC2086
  if dpkg-query -W -f='${Status}\n' $packages 2>/dev/null | grep -qv 'install ok installed' ||
     [ "$(dpkg-query -W -f='${Status}\n' $packages 2>/dev/null | wc -l)" -lt "$(echo $packages | wc -w)" ]; then
    sudo_if_needed apt-get update
    # shellcheck disable=SC2086
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
  fi
}

configure() {  # configure DIR [cmake args...]
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {
  configure build
  cmake --build build -j "$jobs"
}

run() {
  build
  if [ -n "${DISPLAY:-}" ]; then
    exec build/bin/launcher
  fi
  exec tools/run_headless.sh build/bin/launcher build/launcher.png
}

clang_build() {  # clang_build DIR SANITIZER [extra cmake args]
  local dir=$1 sanitizer=$2
  shift 2
  configure "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQUINTORA_SANITIZE="$sanitizer" "$@"
  cmake --build "$dir" -j "$jobs"
}

fuzz_smoke() {  # each target for a short fixed time, several at once
  local seconds=${QUINTORA_FUZZ_SECONDS:-15}
  clang_build build-fuzz address -DQUINTORA_FUZZ=ON
  mkdir -p build-fuzz/corpus build-fuzz/logs
  local targets
  targets=$(find build-fuzz/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
  [ -n "$targets" ] || return 0
  echo "== fuzz smoke: $(echo "$targets" | wc -l) targets, ${seconds}s each"
  local failed=0
  for t in $targets; do
    local name corpus
    name=$(basename "$t")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    ( "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
        >"build-fuzz/logs/$name.log" 2>&1 && echo "fuzz $name: ok" ) ||
      { echo "fuzz $name: FAILED (build-fuzz/logs/$name.log)"; tail -40 "build-fuzz/logs/$name.log"; exit 1; } &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  done
  for p in $(jobs -rp); do wait "$p" || failed=1; done
  wait || failed=1
  return $failed
}

test_all() {
  deps
  build
  echo "== unit and integration tests"
  ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e
  # Real windows, processes and namespaces: fewer at once, and one more try for a run that a
  # loaded machine slowed past a wait.
  echo "== end-to-end tests"
  ctest --test-dir build --output-on-failure -j "$(( jobs > 8 ? 8 : jobs ))" -L e2e --repeat until-pass:2
  echo "== ASan + UBSan"
  clang_build build-asan address
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e
  echo "== TSan"
  clang_build build-tsan thread
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
  fuzz_smoke
  windows_tests
}

have_cross_toolchain() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]
}

# Debian's source of the Dear ImGui version the Linux build uses, for the Windows build.
imgui_source() {
  [ -f build-win/imgui-source/imgui.cpp ] && return 0
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # Source entries for the mirrors this machine already uses for its binary packages.
    {
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list 2>/dev/null || true
      for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f"
      done
      true
    } | sudo_if_needed tee /etc/apt/sources.list.d/quintora-src.list >/dev/null
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types: deb$/Types: deb-src/' "$f" |
        sudo_if_needed tee "/etc/apt/sources.list.d/quintora-src-$(basename "$f")" >/dev/null
    done
    sudo_if_needed apt-get update
  fi
  local version
  version=$(dpkg-query -W -f='${Version}' libimgui-dev)
  rm -rf build-win/imgui-fetch
  mkdir -p build-win/imgui-fetch
  (cd build-win/imgui-fetch && apt-get source "imgui=${version%+b*}")
  mv build-win/imgui-fetch/imgui-*/ build-win/imgui-source
  rm -rf build-win/imgui-fetch
}

windows() {
  imgui_source
  configure build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
  cmake --build build-win -j "$jobs"
}

# The cross-built tests run under Wine (console programs: no display needed).
windows_tests() {
  if ! have_cross_toolchain; then
    echo "== Windows build and Wine tests skipped: mingw-w64 or wine64 is not installed (./dev.sh deps)"
    return 0
  fi
  echo "== Windows cross build, tests under Wine"
  windows
  # A second try for a case that fails: under heavy load a Wine process has failed to start
  # (exit within 20 ms, no output) once in about ten runs. A real fault fails both tries.
  ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2
}

bench() {
  build
  for b in build/bench/*; do
    [ -x "$b" ] && [ -f "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
  done
}

case "${1:-}" in
  deps) deps ;;
  build) build ;;
  run) run ;;
  test) test_all ;;
  bench) bench ;;
  windows) windows ;;
  *)
    sed -n '2,9p' "$0"
    exit 2
    ;;
esac
