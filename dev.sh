#!/usr/bin/env bash
# One entry point for setting up, building, running and testing Quintora Online.
#   ./dev.sh deps    install every Debian package the project needs (safe to run twice)
#   ./dev.sh build   configure and build into build/
#   ./dev.sh run     deps, build, then start the launcher (on a headless machine: under Xvfb,
#                    with a screenshot in build/launcher.png)
#   ./dev.sh test    deps, build, the whole ctest suite, fuzz smoke runs and sanitizer builds
#   ./dev.sh bench   build, then run every benchmark and print its figures
#   ./dev.sh windows cross-build for 64-bit Windows into build-win/ (bin/ holds the programs)
#   ./dev.sh package both builds, then the release archives in build-release/, checked
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=${QUINTORA_JOBS:-$(nproc)}  # QUINTORA_JOBS caps parallel builds and tests on a shared machine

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
  deps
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

fuzz_smoke() {  # fuzz_smoke DIR: each target of a QUINTORA_FUZZ build for a short fixed time
  local dir=$1 seconds=${QUINTORA_FUZZ_SECONDS:-15}
  mkdir -p "$dir/corpus" "$dir/logs"
  local targets
  targets=$(find "$dir/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
  [ -n "$targets" ] || return 0
  echo "== fuzz smoke: $(echo "$targets" | wc -l) targets, ${seconds}s each"
  local failed=0
  for t in $targets; do
    local name corpus
    name=$(basename "$t")
    corpus=$dir/corpus/$name
    mkdir -p "$corpus"
    ( "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
        >"$dir/logs/$name.log" 2>&1 && echo "fuzz $name: ok" ) ||
      { echo "fuzz $name: FAILED ($dir/logs/$name.log)"; tail -40 "$dir/logs/$name.log"; exit 1; } &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  done
  for p in $(jobs -rp); do wait "$p" || failed=1; done
  wait || failed=1
  return $failed
}

# stage TITLE: a heading with the minutes since the start, to see where a slow machine spends them.
stage() {
  echo "== $1 (at $(( (SECONDS + 30) / 60 )) min)"
}

test_all() {
  deps
  build
  stage "unit and integration tests"
  ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e
  # Real windows, processes and namespaces: fewer at once, and one more try for a run that a
  # loaded machine slowed past a wait.
  stage "end-to-end tests"
  ctest --test-dir build --output-on-failure -j "$(( jobs > 8 ? 8 : jobs ))" -L e2e --repeat until-pass:2
  stage "ASan + UBSan"
  # One sanitizer build serves the unit tests and the fuzz targets (libFuzzer programs there).
  clang_build build-asan address -DQUINTORA_FUZZ=ON -DQUINTORA_TESTS=unit
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE e2e
  stage "TSan"
  clang_build build-tsan thread -DQUINTORA_TESTS=threaded
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
  stage "fuzz smoke runs"
  fuzz_smoke build-asan
  windows_tests
  if have_cross_toolchain; then
    stage "release archives"
    package
  fi
}

have_cross_toolchain() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]
}

# Source entries for the mirrors this machine already uses for its binary packages.
source_entries() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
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
}

# debian_source PACKAGE BINARY DEST: unpacks Debian's source of the version of BINARY (a
# package installed for the Linux build) into DEST, so both builds use the same code.
debian_source() {
  local package=$1 binary=$2 dest=$3 version
  source_entries
  version=$(dpkg-query -W -f='${Version}' "$binary")
  version=${version%+b*}  # a binary-only rebuild has no source of its own
  rm -rf "$dest.fetch" "$dest"
  mkdir -p "$dest.fetch"
  (cd "$dest.fetch" && apt-get source -q "$package=$version" >/dev/null)
  mv "$dest.fetch"/"$package"-*/ "$dest"
  rm -rf "$dest.fetch"
}

# Debian's sources of the Dear ImGui and libyuv versions the Linux build uses, for the Windows
# build, each fetched once.
windows_sources() {
  [ -f build-win/imgui-source/imgui.cpp ] || debian_source imgui libimgui-dev build-win/imgui-source
  [ -f build-win/libyuv-source/source/scale_argb.cc ] ||
    debian_source libyuv libyuv-dev build-win/libyuv-source
}

# logged LOG COMMAND...: runs the command with its output in LOG, shown (its end) on failure.
logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 && return 0
  tail -30 "$log"
  echo "failed: $* (all its output: $(realpath "$log"))" >&2
  return 1
}

# x264 and libavcodec's H.264 decoder, cross-built once from Debian's sources of the versions
# the Linux build links, as static libraries in build-win/codecs: the software fallback when
# Media Foundation has no H.264 transform.
codec_libraries() {
  local prefix=$root/build-win/codecs stamp
  stamp="$(dpkg-query -W -f='${Version} ' libx264-dev libavcodec-dev)"
  [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ] && return 0
  echo "== cross-building x264 and the H.264 decoder of libavcodec (once)"
  rm -rf "$prefix" build-win/codec-sources
  mkdir -p build-win/codec-sources
  debian_source x264 libx264-dev build-win/codec-sources/x264
  debian_source ffmpeg libavcodec-dev build-win/codec-sources/ffmpeg
  local x264=build-win/codec-sources/x264 ffmpeg=build-win/codec-sources/ffmpeg
  (cd "$x264" &&
    logged ../x264-configure.log ./configure --host=x86_64-w64-mingw32 \
      --cross-prefix=x86_64-w64-mingw32- --prefix="$prefix" --enable-static --disable-cli \
      --disable-opencl --disable-avs --disable-swscale --disable-lavf --disable-ffms \
      --disable-gpac --disable-lsmash --bit-depth=8 --chroma-format=420 &&
    logged ../x264-make.log make -j "$jobs" && logged ../x264-install.log make install)
  (cd "$ffmpeg" &&
    logged ../ffmpeg-configure.log ./configure --prefix="$prefix" --target-os=mingw32 \
      --arch=x86_64 --enable-cross-compile --cross-prefix=x86_64-w64-mingw32- \
      --pkg-config=false --disable-autodetect --enable-w32threads --disable-everything \
      --enable-decoder=h264 --enable-parser=h264 --disable-programs --disable-doc \
      --disable-avdevice --disable-avformat --disable-swscale --disable-swresample \
      --disable-postproc --disable-avfilter --disable-network --disable-debug --enable-static \
      --disable-shared &&
    logged ../ffmpeg-make.log make -j "$jobs" && logged ../ffmpeg-install.log make install)
  rm -rf build-win/codec-sources
  echo "$stamp" >"$prefix/.built"
}

windows() {
  windows_sources
  codec_libraries
  configure build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
  cmake --build build-win -j "$jobs"
}

# The cross-built tests run under Wine (console programs: no display needed).
windows_tests() {
  if ! have_cross_toolchain; then
    echo "== Windows build and Wine tests skipped: mingw-w64 or wine64 is not installed (./dev.sh deps)"
    return 0
  fi
  stage "Windows cross build, tests under Wine"
  windows
  # A second try for a case that fails: under heavy load a Wine process has failed to start
  # (exit within 20 ms, no output) once in about ten runs. A real fault fails both tries.
  ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2
}

# notices OUT ENTRY...: each ENTRY "what|Debian package|licence" becomes a heading followed by
# Debian's copyright file of that package.
notices() {
  local out=$1 entry what package licence
  shift
  {
    echo "Parts of other projects in Quintora Online, each with its copyright and licence as"
    echo "Debian's copyright file of its package states them."
    for entry in "$@"; do
      IFS='|' read -r what package licence <<<"$entry"
      echo
      echo "=============================================================================="
      echo "$what: $licence"
      echo "(Debian package $package $(dpkg-query -W -f='${Version}' "$package"))"
      echo "=============================================================================="
      cat "/usr/share/doc/$package/copyright"
    done
  } >"$out"
}

# The Debian packages of the shared libraries a Linux program needs, beyond the C and C++
# runtime every system has.
needed_packages() {
  local soname path
  for soname in $(objdump -p "$1" | awk '/NEEDED/ {print $2}'); do
    for path in /usr/lib/x86_64-linux-gnu/"$soname" /lib/x86_64-linux-gnu/"$soname"; do
      dpkg -S "$path" 2>/dev/null && break
    done
  done | cut -d: -f1 | grep -vxE 'libc6|libstdc\+\+6|libgcc-s1' | sort -u
}

package() {
  build
  if ! have_cross_toolchain; then
    echo "package: mingw-w64 and wine64 are needed for the Windows archive (./dev.sh deps)" >&2
    exit 1
  fi
  windows
  local version out stage name packages
  version=$(sed -n 's/^project(QuintoraOnline VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  out=$root/build-release
  rm -rf "$out"
  mkdir -p "$out/stage"

  name=quintora-online-$version-windows-x64
  stage=$out/stage/$name
  mkdir -p "$stage"
  for p in launcher quintora_net; do
    x86_64-w64-mingw32-strip -o "$stage/$p.exe" "build-win/bin/$p.exe"
  done
  cp LICENSE "$stage/LICENSE.txt"
  sed "s/@VERSION@/$version/" release/README-windows.txt >"$stage/README.txt"
  notices "$stage/THIRD-PARTY-NOTICES.txt" \
    "Dear ImGui (the launcher's interface)|libimgui-dev|MIT" \
    "stb_image (the launcher's logo)|libstb-dev|MIT or public domain" \
    "x264 (the built-in H.264 encoder)|libx264-dev|GPL-2.0-or-later" \
    "FFmpeg's libavcodec and libavutil (the built-in H.264 decoder)|libavcodec-dev|LGPL-2.1-or-later" \
    "mingw-w64 runtime and winpthreads|mingw-w64-x86-64-dev|ZPL-2.1, MIT and public domain" \
    "GCC's runtime libraries (libgcc, libstdc++)|gcc-mingw-w64-base|GPL-3.0-or-later with the GCC Runtime Library Exception"
  (cd "$out/stage" && python3 -m zipfile -c "$out/$name.zip" "$name")

  name=quintora-online-$version-linux-x86_64
  stage=$out/stage/$name
  mkdir -p "$stage"
  for p in launcher quintora_net; do strip -o "$stage/$p" "build/bin/$p"; done
  cp LICENSE "$stage/LICENSE"
  packages=$( (needed_packages build/bin/launcher; needed_packages build/bin/quintora_net) | sort -u)
  sed -e "s/@VERSION@/$version/" -e "s/@PACKAGES@/$(echo $packages)/" release/README-linux.txt \
    >"$stage/README.txt"
  cp release/quintora-online.desktop release/install-menu-entry.sh "$stage/"
  cp launcher/shell/logo.png "$stage/quintora-online.png"
  local entries=("Dear ImGui (the launcher's interface, built in)|libimgui-dev|MIT")
  for p in $packages; do entries+=("$p (a shared library the programs use)|$p|see below"); done
  notices "$stage/THIRD-PARTY-NOTICES.txt" "${entries[@]}"
  tar -C "$out/stage" --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
  rm -rf "$out/stage"

  bash tests/package/check_archives.sh "$out" "$version" "$root/cmake/wine_run.sh" \
    "$root/build-win/wine"
  ls -l "$out"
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
  package) package ;;
  *)
    sed -n '2,10p' "$0"
    exit 2
    ;;
esac
