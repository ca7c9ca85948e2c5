#!/usr/bin/env bash
# Unpacks both release archives and checks them as a player would meet them: the files (the two
# programs, no test programs, no stand-in game), the licence and notices, the shipped programs'
# usage (quintora_net with no arguments: usage text, exit code 1; the Windows one under Wine),
# the Linux programs' libraries, and the menu entry.
#   check_archives.sh FOLDER VERSION WINE_RUN WINE_PREFIX
set -euo pipefail
folder=$1 version=$2 wine_run=$3 prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The files an archive holds, one a line, sorted, without the top folder.
listing() { (cd "$1" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' '); }

usage_exits_one() {  # usage_exits_one LABEL COMMAND...
  local label=$1 text code
  shift
  set +e
  text=$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" 2>&1 >/dev/null)
  code=$?
  set -e
  if [ $code -ne 1 ] || [[ $text != *"quintora_net --join <address>"* ]]; then
    fail "$label: exit code $code, output: $text"
  fi
}

win=quintora-online-$version-windows-x64
python3 -m zipfile -e "$folder/$win.zip" "$work/zip"
files=$(listing "$work/zip/$win")
[ "$files" = "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt launcher.exe quintora_net.exe " ] ||
  fail "the Windows archive holds: $files"
usage_exits_one "quintora_net.exe" "$wine_run" "$prefix" "$work/zip/$win/quintora_net.exe"
# launcher.exe has no usage: it must be a 64-bit Windows program with its icon.
python3 - "$work/zip/$win/launcher.exe" <<'PY' || fail "launcher.exe is not a 64-bit Windows GUI program"
import struct, sys
d = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", d, 0x3C)[0]
assert d[:2] == b"MZ" and d[pe:pe + 4] == b"PE\0\0"
assert struct.unpack_from("<H", d, pe + 4)[0] == 0x8664           # x86-64
assert struct.unpack_from("<H", d, pe + 24 + 68)[0] == 2           # Windows GUI subsystem
PY
grep -q "x264" "$work/zip/$win/THIRD-PARTY-NOTICES.txt" &&
  grep -q "libavcodec" "$work/zip/$win/THIRD-PARTY-NOTICES.txt" &&
  grep -q "Dear ImGui" "$work/zip/$win/THIRD-PARTY-NOTICES.txt" &&
  grep -q "libopus" "$work/zip/$win/THIRD-PARTY-NOTICES.txt" ||
  fail "the Windows notices miss x264, libavcodec, libopus or Dear ImGui"

lin=quintora-online-$version-linux-x86_64
mkdir "$work/tar"
tar -C "$work/tar" -xzf "$folder/$lin.tar.gz"
files=$(listing "$work/tar/$lin")
[ "$files" = "LICENSE README.txt THIRD-PARTY-NOTICES.txt install-menu-entry.sh launcher quintora-online.desktop quintora-online.png quintora_net " ] ||
  fail "the Linux archive holds: $files"
usage_exits_one "quintora_net" "$work/tar/$lin/quintora_net"
for p in launcher quintora_net; do
  missing=$(ldd "$work/tar/$lin/$p" | grep "not found" || true)
  [ -z "$missing" ] || fail "$p misses libraries: $missing"
done
grep -q "sudo apt install .*libsdl2-2.0-0" "$work/tar/$lin/README.txt" ||
  fail "the Linux README names no packages to install"
grep -q "x264" "$work/tar/$lin/THIRD-PARTY-NOTICES.txt" || fail "the Linux notices miss x264"
for licence in "$work/zip/$win/LICENSE.txt" "$work/tar/$lin/LICENSE"; do
  grep -q "GNU GENERAL PUBLIC LICENSE" "$licence" && grep -q "Version 3, 29 June 2007" "$licence" ||
    fail "$licence is not the GPL version 3"
done
# The menu entry starts the launcher where the player put it (a folder with a space here).
game="$work/my games/quintora"
mkdir -p "$game"
cp "$work/tar/$lin/launcher" "$work/tar/$lin/quintora_net" "$game/"
XDG_DATA_HOME=$work/data "$work/tar/$lin/install-menu-entry.sh" "$game" >/dev/null
entry=$work/data/applications/quintora-online.desktop
grep -qxF "Exec=\"$game/launcher\"" "$entry" && grep -qxF "Icon=quintora-online" "$entry" &&
  [ -s "$work/data/icons/hicolor/256x256/apps/quintora-online.png" ] ||
  fail "the menu entry is wrong: $(cat "$entry" 2>/dev/null)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the menu entry does not validate"
fi

[ $failed -eq 0 ] || exit 1
echo "passed: both archives unpack, hold what a player needs and nothing else, and run"
