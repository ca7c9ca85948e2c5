#!/usr/bin/env bash
# launcher.exe as a player meets it under Wine, one check per run:
#   OpensItsWindowAndSavesWithCrLf: the window at the base size, centred, with the theme's
#     colours (screenshot); Ctrl+Page Down saves page 1 with CR LF line ends beside the program,
#     two quick presses more go on to page 3;
#     Alt+F4 closes it with exit code 0 and no layout file.
#   ScalesWithTheSystemDpi: at 144 dots per inch the window and its pages are 1.5 times as big.
#   WatchesTheGameWhileHidden: "Play" starts quintora.exe from the launcher's folder and hides
#     the window; when the game ends with 3 the window comes back with the red notice.
#   OwnChooserInstalls: without the system's file dialog (comdlg32 taken away) "Install from
#     disc image..." shows the launcher's own chooser, which takes a typed path and installs a
#     generated disc image (named in upper case).
#   SleepsFocusesAndScrolls: idle, the window draws nothing (its processor share is printed);
#     after Ctrl+Page Down, Space changes nothing (the Host page's disabled "Open lobby" has the
#     focus, scrolled into view); the Host page with the game-files panel scrolls up and back
#     down to "Open lobby" with the wheel;
#     Ctrl let go right after Page Up in one batch still counts as Ctrl+Page Up.
#   launcher_window.sh CHECK WINE_RUN WINE_PREFIX LAUNCHER_EXE TIMED_GAME_EXE SCREENSHOTS
set -euo pipefail
check=$1 wine_run=$2 prefix=$3 exe=$4 game_exe=$5 screenshots=$6
for tool in Xvfb xwininfo xprop xdotool import convert python3 flock; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (./dev.sh deps)"
    exit 77
  fi
done
mkdir -p "$screenshots"
work=$(mktemp -d)
pids=()
end_wine() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
}
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  end_wine
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  [ -f "$work/launcher.out" ] && cat "$work/launcher.out"
  exit 1
}

# shellcheck source=../windows/free_display.sh
source "${BASH_SOURCE[0]%/*}/../windows/free_display.sh"
start_xvfb "$work" 1600x1000x24 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
pids+=("$xvfb_pid")
end_wine  # the prefix's desktop must be made on this display

dpi=96 width_wanted=960 height_wanted=620 scale=1
[ "$check" = ScalesWithTheSystemDpi ] && dpi=144 width_wanted=1440 height_wanted=930 scale=1.5
"$wine_run" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >/dev/null 2>&1 || fail "could not set the system DPI"
# Stand-ins for Segoe UI in the Windows fonts folder, so the font files are loaded as on Windows.
dejavu=/usr/share/fonts/truetype/dejavu
for face in DejaVuSans:segoeui DejaVuSans-Bold:segoeuib; do
  if [ -f "$dejavu/${face%%:*}.ttf" ]; then
    cp "$dejavu/${face%%:*}.ttf" "$prefix/drive_c/windows/Fonts/${face##*:}.ttf"
  fi
done
end_wine

# The Windows form of a path (Wine shows the Linux root as drive Z:).
winepath_of() {
  printf 'Z:%s' "${1//\//\\}"
}

folder=$work/Quintora
mkdir -p "$folder" "$work/elsewhere"
cp "$exe" "$folder/launcher.exe"
if [ "$check" = WatchesTheGameWhileHidden ]; then
  cp "$game_exe" "$folder/quintora.exe"
  mkdir "$folder/game"
  for name in default.xex data.big movies.big movies2.big music.big; do echo x >"$folder/game/$name"; done
fi
overrides=
if [ "$check" = OwnChooserInstalls ]; then
  overrides=comdlg32=
  "$wine_run" "$prefix" "$(dirname "$exe")/discgen.exe" "$(winepath_of "$work/Disc Image.ISO")" \
    >"$work/discgen.out" 2>&1 || fail "discgen: $(cat "$work/discgen.out")"
fi
(cd "$work/elsewhere" && QUINTORA_WINE_OVERRIDES=$overrides \
  QUINTORA_STANDIN_EXIT_AFTER=4 QUINTORA_STANDIN_EXIT_CODE=3 exec "$wine_run" "$prefix" "$folder/launcher.exe") \
  </dev/null >"$work/launcher.out" 2>&1 &
launcher=$!
pids+=("$launcher")

viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
}
window=
for _ in $(seq 300); do
  window=$(xwininfo -root -children | awk '/ "Quintora": / { print $1; exit }')
  [ -n "$window" ] && viewable "$window" && break
  window=
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled Quintora: $(xwininfo -root -children)"
sleep 1  # its first frames
geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
if [ "$width" != "$width_wanted" ] || [ "$height" != "$height_wanted" ]; then
  fail "client area ${width}x${height}, expected ${width_wanted}x${height_wanted}"
fi
left=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$geometry")
# Centred on the 1600 x 1000 screen: the caption above the client area moves it down a little.
if [ "$left" != $(((1600 - width) / 2)) ] || [ "$top" -lt $(((1000 - height) / 2)) ] ||
  [ "$top" -gt $(((1000 - height) / 2 + 40)) ]; then
  fail "client area at $left,$top"
fi
# Wine hands the class icon (the program's icon resource) to X in the two sizes of this DPI.
icons_wanted="Icon (32 x 32) Icon (16 x 16) "
[ "$dpi" = 144 ] && icons_wanted="Icon (48 x 48) Icon (24 x 24) "
icons=$(xprop -len 100000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "$icons_wanted" ] || fail "window icons: $icons"

shot=$screenshots/launcher_under_wine.png
[ "$check" = WatchesTheGameWhileHidden ] && shot=$screenshots/launcher_under_wine_ready.png
[ "$check" = ScalesWithTheSystemDpi ] && shot=$screenshots/launcher_under_wine_144dpi.png
import -window "$window" "$shot"
# RED GREEN BLUE means (0 to 1) of a box of a screenshot.
colour() {
  convert "${2:-$shot}" -crop "$1" +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}
# holds CONDITION "R G B": whether the awk condition on r, g and b holds.
holds() {
  local r g b
  read -r r g b <<<"$2"
  awk -v r="$r" -v g="${g:-0}" -v b="${b:-0}" "BEGIN { exit !($1) }"
}
# The page's background is the theme's F5F1E4; the sidebar is red.
at() {  # a length of the base layout at this scale
  awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s }'
}
page=$(colour "40x40+$(at 500)+$(at 420)")
holds 'r > 0.95 && r < 0.97 && g > 0.93 && g < 0.95 && b > 0.88 && b < 0.9' "$page" ||
  fail "page background $page ($shot)"
sidebar=$(colour "20x20+$(at 20)+$(at 560)")
holds 'r > 0.45 && g < 0.25 && b < 0.25' "$sidebar" || fail "sidebar colour $sidebar ($shot)"
if [ "$check" = ScalesWithTheSystemDpi ]; then
  # The sidebar is 250 wide at the base size: red reaches x = 370 but not x = 380.
  holds 'r > 0.45 && g < 0.25' "$(colour "4x4+368+$(at 560)")" || fail "sidebar too narrow ($shot)"
  holds 'g > 0.8' "$(colour "4x4+380+$(at 560)")" || fail "sidebar too wide ($shot)"
  echo "passed: window ${width}x${height} at $dpi dots per inch ($shot)"
  exit 0
fi

# Clicks at X Y inside the window: Wine makes a clicked window the foreground one.
click() {
  xdotool mousemove --window "$window" "$1" "$2" sleep 0.3 click 1 2>/dev/null || true
}

# Waits up to 5 s for the launcher's settings to hold page N (with CR LF).
saved_page() {
  for _ in $(seq 50); do
    grep -q "^page = $1"$'\r$' "$folder/launcher.toml" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The share of the notice's red text in the line where a notice shows.
notice_red() {
  convert "$1" -crop 620x26+286+30 +repage -fx 'r > 0.47 && g < 0.35 && b < 0.35 ? 1 : 0' \
    -format '%[fx:mean]' info:
}

if [ "$check" = WatchesTheGameWhileHidden ]; then
  holds 'r < 0.01' "$(notice_red "$shot")" || fail "a notice before the game ran ($shot)"
  log=$folder/logs/quintora.log
  for _ in $(seq 10); do
    click 824 565  # "Play"
    for _ in $(seq 20); do
      [ -f "$log" ] && break 2
      sleep 0.1
    done
  done
  if ! grep -q '^start with 0 arguments' "$log" 2>/dev/null; then
    import -window "$window" "$screenshots/launcher_under_wine_no_game.png"
    fail "the game did not start: $(cat "$log" 2>/dev/null) ($screenshots/launcher_under_wine_no_game.png)"
  fi
  for _ in $(seq 20); do
    viewable "$window" || break
    sleep 0.1
  done
  viewable "$window" && fail "the launcher window stays visible while the game runs"
  grep -q '^exit' "$log" && fail "the game ended before the window was seen hidden"
  for _ in $(seq 200); do
    grep -q '^exit 3' "$log" && viewable "$window" && break
    sleep 0.1
  done
  viewable "$window" || fail "the launcher window did not come back after the game"
  sleep 1
  import -window "$window" "$screenshots/launcher_under_wine_notice.png"
  holds 'r > 0.02' "$(notice_red "$screenshots/launcher_under_wine_notice.png")" ||
    fail "no red notice ($screenshots/launcher_under_wine_notice.png)"
  echo "passed: the game ran with the window hidden, the window came back with the notice"
  exit 0
fi

if [ "$check" = OwnChooserInstalls ]; then
  for _ in $(seq 10); do
    click 400 209  # "Install from disc image..."
    sleep 1
    import -window "$window" "$screenshots/launcher_under_wine_own_chooser.png"
    # The chooser in the page's place: the game-files panel's pink is gone.
    panel=$(colour "300x20+300+120" "$screenshots/launcher_under_wine_own_chooser.png")
    holds 'g > 0.93' "$panel" && break
  done
  holds 'g > 0.93' "$panel" || fail "no chooser ($screenshots/launcher_under_wine_own_chooser.png)"
  xdotool key ctrl+a type --delay 30 "$(winepath_of "$work/Disc Image.ISO")" 2>/dev/null
  xdotool key Return 2>/dev/null
  for _ in $(seq 100); do
    [ -f "$folder/game/music.big" ] && break
    sleep 0.2
  done
  [ -f "$folder/game/music.big" ] || fail "nothing installed: $(ls -R "$folder")"
  sleep 1
  import -window "$window" "$screenshots/launcher_under_wine_installed.png"
  echo "passed: the own chooser installed the image ($screenshots/launcher_under_wine_own_chooser.png)"
  exit 0
fi

if [ "$check" = SleepsFocusesAndScrolls ]; then
  # The Windows program's own process (under Wine it is a Linux process of its own name).
  pid=$(pgrep -f "^[^ ]*$folder/launcher.exe" | head -n 1 || true)
  [ -n "$pid" ] || pid=$(pgrep -f "$folder/launcher.exe" | tail -n 1)
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  sleep 1
  before=$(ticks "$pid")
  sleep 5
  after=$(ticks "$pid")
  awk -v t=$((after - before)) 'BEGIN { printf "launcher.exe visible and idle: %.3f of one core over 5 s\n", t / 100 / 5 }'
  for _ in $(seq 10); do
    click 600 590
    xdotool key ctrl+Next 2>/dev/null || true
    for _ in $(seq 20); do
      grep -q $'^page = 1\r$' "$folder/launcher.toml" 2>/dev/null && break 2
      sleep 0.1
    done
  done
  grep -q $'^page = 1\r$' "$folder/launcher.toml" || fail "Ctrl+Page Down saved nothing"
  saved=$(cat "$folder/launcher.toml")
  xdotool key space 2>/dev/null || true
  sleep 1
  [ "$(cat "$folder/launcher.toml")" = "$saved" ] || fail "Space after the page switch changed: $(cat "$folder/launcher.toml")"
  import -window "$window" "$screenshots/launcher_under_wine_host.png"
  # Still the Host page (scrolled to the focused button): the game-files panel's pink.
  panel=$(colour "300x20+300+80" "$screenshots/launcher_under_wine_host.png")
  holds 'r > 0.97 && g > 0.89 && g < 0.94 && b > 0.88 && b < 0.93' "$panel" ||
    fail "no game-files panel after Space ($panel, $screenshots/launcher_under_wine_host.png)"
  # The focus scrolled the column to "Open lobby" (pale red, disabled); the wheel takes it back
  # to the top, where the button is out of view, and down again to the button.
  open_lobby() { holds 'r > 0.8 && r - g > 0.25 && r - b > 0.25' "$(colour "180x30+734+550" "$1")"; }
  xdotool mousemove --window "$window" 600 400 click --repeat 8 --delay 50 4 2>/dev/null || true
  sleep 1
  import -window "$window" "$screenshots/launcher_under_wine_host_top.png"
  open_lobby "$screenshots/launcher_under_wine_host_top.png" &&
    fail "the wheel did not scroll up ($screenshots/launcher_under_wine_host_top.png)"
  xdotool mousemove --window "$window" 600 400 click --repeat 8 --delay 50 5 2>/dev/null || true
  sleep 1
  import -window "$window" "$screenshots/launcher_under_wine_host_scrolled.png"
  open_lobby "$screenshots/launcher_under_wine_host_scrolled.png" ||
    fail "Open lobby not reached ($screenshots/launcher_under_wine_host_scrolled.png)"
  # Ctrl held since an earlier frame and let go right after Page Up, all in one batch of
  # messages (the program is paused while they queue): Page Up still counts with Ctrl.
  xdotool keydown ctrl 2>/dev/null || true
  sleep 0.5
  kill -STOP "$pid"
  xdotool keydown Prior keyup ctrl keyup Prior 2>/dev/null || true
  sleep 0.3
  kill -CONT "$pid"
  saved_page 0 ||
    fail "Page Up with Ctrl let go in the same batch did not count: $(cat "$folder/launcher.toml")"
  echo "passed: idle, focus after a page switch, the Host page scrolls, quick Ctrl+Page Up ($screenshots/launcher_under_wine_host_scrolled.png)"
  exit 0
fi

[ ! -e "$folder/launcher.toml" ] || fail "settings saved before any change"
for _ in $(seq 10); do
  click 600 590
  xdotool key ctrl+Next 2>/dev/null || true
  for _ in $(seq 20); do
    [ -f "$folder/launcher.toml" ] && break 2
    sleep 0.1
  done
done
[ -f "$folder/launcher.toml" ] || fail "Ctrl+Page Down saved nothing"
grep -q $'^page = 1\r$' "$folder/launcher.toml" || fail "no page = 1: $(od -c "$folder/launcher.toml")"
grep -q $'^net_port = 27360\r$' "$folder/quintora.toml" || fail "game file: $(od -c "$folder/quintora.toml")"
for file in launcher.toml quintora.toml; do
  # Every line ends with CR LF, the last one too.
  if grep -qv $'\r$' "$folder/$file" || [ "$(tail -c 2 "$folder/$file" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    fail "$file has a line without CR LF: $(od -c "$folder/$file")"
  fi
done
sleep 0.5
import -window "$window" "$screenshots/launcher_under_wine_page1.png"

# Two presses at once, both seen: page 3.
xdotool key --delay 0 ctrl+Next ctrl+Next
saved_page 3 ||
  fail "two quick presses did not reach page 3: $(od -c "$folder/launcher.toml")"

# Again each 3 seconds while the window is there: on a loaded machine a key can come before
# Wine has made the clicked window the foreground one.
exit_code=124
for i in $(seq 300); do
  if [ $((i % 30)) = 1 ] && viewable "$window"; then
    click 600 590
    xdotool key alt+F4 2>/dev/null || true
  fi
  if ! kill -0 "$launcher" 2>/dev/null; then
    exit_code=0
    wait "$launcher" || exit_code=$?
    break
  fi
  sleep 0.1
done
[ "$exit_code" = 0 ] || fail "exit code $exit_code after Alt+F4, expected 0"
if [ -e "$folder/imgui.ini" ] || [ -e "$work/elsewhere/imgui.ini" ]; then
  fail "a layout file was written"
fi
entries=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$entries" = "launcher.exe launcher.toml quintora.toml " ] || fail "folder holds: $entries"
echo "passed: window ${width}x${height}, settings saved with CR LF, closed with 0 ($shot)"
