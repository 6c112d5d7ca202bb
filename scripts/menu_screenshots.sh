#!/usr/bin/env bash
# Screenshots of the menu bar, its popups, the device selector and the snapshot strip: the
# built Standalone runs under a virtual X display with a throw-away HOME (a few presets in
# it) and the stand-in units preloaded (0042 and 0512 free, 0007 refusing to be opened), and
# is clicked through xdotool as a user would, at each GUI scale given.
#
#   scripts/menu_screenshots.sh OUTDIR [scales, default "1.15 0.85 2.0"]
#
# Needs xvfb, xdotool and imagemagick (scripts/setup.sh test installs them). Writes OUTDIR/*.png:
# start-*.png (the selector the plug-in opens itself, connecting, the held unit) and, per
# scale S, S-editor.png (bar and strip), S-settings.png, S-settings-shift.png,
# S-presets.png, S-paste.png, S-devices.png and S-usb-a/b/c.png (the bar 250 ms apart while
# units wait and none is held: the USB icon alternates).
set -euo pipefail

if [ "${1:-}" = "--help" ] || [ $# -lt 1 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0 || exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LMT_BUILD_DIR:-$root/build}"
app="$build/plugin/KvLumentrope_artefacts/Release/Standalone/KV Lumentrope"
stub="$build/tools/lmt_unit_stub/liblmt_unit_stub.so"
presetTool="$build/tools/lmt_preset"
out="$(realpath -m "$1")"
scales="${2:-1.15 0.85 2.0}"

for f in "$app" "$stub" "$presetTool"; do
  [ -e "$f" ] || { echo "missing $f; build first" >&2; exit 1; }
done

for s in $scales; do
  awk -v s="$s" 'BEGIN { exit !(s >= 0.5 && s <= 2.0) }' || { echo "scale $s is outside 0.5 .. 2.0" >&2; exit 2; }
done

mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

presets="$home/Documents/Audio/Presets/Korvalinder/KV Lumentrope"
HOME="$home" "$presetTool" --save "$presets/Mastering/Bright.kvrp" 55=2 >/dev/null
HOME="$home" "$presetTool" --save "$presets/Mastering/Warm.kvrp" 19=2 >/dev/null
HOME="$home" "$presetTool" --save "$presets/Mix.final.kvrp" 19=-1.5 >/dev/null

export HOME="$home" LD_PRELOAD="$stub" LMT_UNIT_STUB_SERIALS=42,512,7 LMT_UNIT_STUB_DENIED=7 \
       LMT_UNIT_STUB_CONTROL="$home/unit.fifo"

xvfb-run -a -s "-screen 0 2600x2100x24 -noreset" bash -c '
  set -euo pipefail
  app="$1"; out="$2"; scales="$3"

  "$app" >/dev/null 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT

  win="$(xdotool search --sync --name "^KV Lumentrope\$" | head -n 1)"
  sleep 3
  # Room to the right and below for the largest scale.
  xdotool windowmove "$win" 0 0
  sleep 0.5

  # The editor sits below the window frame and the Standalone'"'"'s notice: its top-left is the
  # first pixel of the bar'"'"'s colour down a column of the window. A resize may move the
  # window (it is kept on the screen), so it is found again after each one.
  locate() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    import -window root "$out/.probe.png"
    ex=$X; ey=$Y
    for dy in $(seq 0 120); do
      c="$(convert "$out/.probe.png" -crop "1x1+$((X + 40))+$((Y + dy))" -format "%[hex:p{0,0}]" info:)"
      if [ "${c:0:6}" = "252629" ]; then ey=$((Y + dy)); break; fi
    done
    for dx in $(seq 0 20); do
      c="$(convert "$out/.probe.png" -crop "1x1+$((X + dx))+$((ey + 20))" -format "%[hex:p{0,0}]" info:)"
      if [ "${c:0:6}" = "252629" ]; then ex=$((X + dx)); break; fi
    done
    rm -f "$out/.probe.png"
  }
  locate

  scale=1.15
  # A point of the editor in design units (1250 wide) on the screen.
  at() { awk -v x="$1" -v y="$2" -v s="$scale" -v ex="$ex" -v ey="$ey" "BEGIN { printf \"%d %d\", ex + x * s / 1.25, ey + y * s / 1.25 }"; }
  click() { xdotool mousemove $(at "$1" "$2") click "${3:-1}"; sleep "${4:-0.7}"; }
  # A click on the empty stretch of the bar closes an open popup (and does nothing else).
  away() { xdotool key Escape; sleep 0.3; click 1090 15 1 0.5; }
  shot() {
    local w h
    w="$(awk -v s="$scale" "BEGIN { printf \"%d\", 1000 * s + 40 }")"
    h="$(awk -v s="$scale" "BEGIN { printf \"%d\", 720 * s + 40 }")"
    import -window root -crop "${w}x${h}+$((ex - 20))+$((ey - 20))" +repage "$out/$1.png"
  }
  barShot() {
    local w h
    w="$(awk -v s="$scale" "BEGIN { printf \"%d\", 1000 * s }")"
    h="$(awk -v s="$scale" "BEGIN { printf \"%d\", 31 * s / 1.25 + 1 }")"
    import -window root -crop "${w}x${h}+${ex}+${ey}" +repage "$out/$1.png"
  }

  # Two free units and none chosen: the plug-in asks with the selector by itself.
  shot start-selector
  # CONNECT on 0512 (the selector opens under the USB icon, right-aligned, rows 24 high),
  # then the held unit seen in the selector, then DISCONNECT.
  connectButton() { at 1192 $((31 + 24 + 12)); }
  xdotool mousemove $(connectButton) click 1; sleep 1.5
  click 1227 15; shot start-held
  xdotool mousemove $(connectButton) click 1; sleep 1.5
  away

  click 511 15 1 1.2   # "Snapshot:" shows the strip

  for s in $scales; do
    # The resize corner drags the width to 1000 x the scale.
    cur="$(awk -v s="$scale" "BEGIN { printf \"%d\", 1000 * s + 0.5 }")"
    hgt="$(awk -v s="$scale" "BEGIN { printf \"%d\", 680 * s + 0.5 }")"   # bar, strip and view
    dx="$(awk -v a="$s" -v c="$cur" "BEGIN { printf \"%d\", 1000 * a + 0.5 - c }")"
    cx=$((ex + cur - 3)); cy=$((ey + hgt - 3))
    xdotool mousemove "$cx" "$cy" mousedown 1 mousemove $((cx + dx / 2)) "$cy" mousemove $((cx + dx)) "$cy" mouseup 1
    scale="$s"; sleep 1.2
    locate

    shot "$s-editor"
    click 15 15; shot "$s-settings"; away
    xdotool keydown shift; click 15 15; xdotool keyup shift; shot "$s-settings-shift"; away
    click 203 15; shot "$s-presets"; away
    click 703 15 1 0.4; click 760 15 3; shot "$s-paste"; away
    click 1227 15; shot "$s-devices"; away
    barShot "$s-usb-a"; sleep 0.25; barShot "$s-usb-b"; sleep 0.25; barShot "$s-usb-c"
  done
' _ "$app" "$out" "$scales"

ls "$out"/*.png
