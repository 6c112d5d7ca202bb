#!/usr/bin/env bash
# GUI Ardour test of the chart: Debian's Ardour 7 with its GUI on a virtual display hosts the
# built VST3 on a stereo track with the plug-in's editor open. EQ2's frequency and gain are
# put in Touch, the transport rolls, and EQ2's handle is dragged up and to the right with real
# pointer events (xdotool) in steps:
#   - each list holds the drag's values in the order the pointer gave them, rising, with no
#     return to the value before the drag between them (one touch);
#   - the touch lasts while the mouse is held and has ended after the release.
# Then, with automation off, a double click on the frequency field of the value box by the
# handle, "1000" typed on the keyboard and Return: Ardour reads EQ2's frequency as the unit's
# step nearest 1000 Hz. Ardour quits normally at the end.
#
#   run_gui_handle_drag_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_handle_drag_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

# A Lua chunk written over several lines, run as the one line the command channel takes.
lua() { lmt_gui_lua "$(tr '\n' ' ' <<< "$1")" "${2:-60}"; }

command -v xwininfo > /dev/null || { echo "xwininfo is not installed (x11-utils)"; exit 2; }
command -v compare > /dev/null || { echo "compare is not installed (imagemagick)"; exit 2; }
lmt_gui_test_begin "$build" ardour-drag
work="$LMT_GUI_WORK"

window="$(lmt_gui_open_plugin_window)" || { echo "FAIL the plug-in's editor opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }

# EQ2's handle (537 Hz, 0 dB) in the editor's design units (the root view under the 31-unit
# menu bar; the chart at 120, 115 in it, 1038 x 379, 6 Hz .. 50 kHz, +-15 dB), and where the
# drag ends, 90 units right and 60 up; then both on the screen.
read -r handleX handleY < <(awk 'BEGIN {
  x = log (537 / 6) / log (50000 / 6) * 1038
  printf "%d %.1f\n", 120 + int (x + 0.5), 31 + 115 + 379 / 2 }')
start="$(lmt_gui_editor_point "$window" "$handleX" "$handleY")"
end="$(lmt_gui_editor_point "$window" "$((handleX + 90))" "$(awk -v y="$handleY" 'BEGIN { print y - 60 }')")"
lmt_gui_check "the plug-in's view shows the editor's default layout ($(lmt_gui_plugin_view "$window"))" '[ -n "$start" ] && [ -n "$end" ]'
[ -n "$start" ] && [ -n "$end" ] || { lmt_gui_screenshot "$work/editor.png"; exit 1; }
read -r startX startY <<< "$start"
read -r endX endY <<< "$end"

# The lists are looked up once, before the drag: looking a control up again ends its touch.
lua "lmt_drag_lists = {}
     for _, name in ipairs ({ 'EQ2 L frequency', 'EQ2 L gain' }) do
       local ac, al = lmt_control (name) ac:set_automation_state (lmt_modes.Touch) lmt_drag_lists[name] = al end
     Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)" 20 > /dev/null \
  || { echo "FAIL the parameters go to Touch and the transport rolls"; exit 1; }
sleep 1.5

lmt_gui_xdotool mousemove "$startX" "$startY"
sleep 0.3
lmt_gui_xdotool mousedown 1
sleep 0.2

for step in 1 2 3 4 5 6; do
  lmt_gui_xdotool mousemove $((startX + (endX - startX) * step / 6)) $((startY + (endY - startY) * step / 6))
  sleep 0.15
done

# Held a moment: when it is, on the session's clock (asking a list whether it is touched
# now would end its touch).
sleep 1
lua "lmt_result (string.format ('held-at %.3f', Session:transport_sample () / Session:nominal_sample_rate ()))" 10 > /dev/null
sleep 0.3
lmt_gui_xdotool mouseup 1
sleep 1

lua "for name, al in pairs (lmt_drag_lists) do
       lmt_result (name:gsub (' ', '-') .. '-touching-after ' .. tostring (al:touching ())) end
     Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
     lmt_after (1, function ()
       for _, name in ipairs ({ 'EQ2 L frequency', 'EQ2 L gain' }) do
         lmt_result (name:gsub (' ', '-') .. '-list ' .. lmt_list (name)) end end)" 20 > /dev/null
sleep 1.5
lmt_gui_screenshot "$work/after-drag.png"

# The drag's values in one touch: from the first value that differs from the one before the
# drag, at least three, each held or higher than the one before, until the list returns to
# the value before the drag (Touch plays the old list again once the touch ends) for good.
oneRisingTouch() {
  tr ' ' '\n' <<< "$1" | cut -d: -f2 | awk '
    NR == 1 { before = $1; next }
    state == 0 && $1 != before { state = 1; last = $1; count = 1; next }
    state == 1 && $1 == before { state = 2; next }
    state == 1 && $1 + 0 < last + 0 { broken = 1 }
    state == 1 && $1 != last { last = $1; count++ }
    state == 2 && $1 != before { broken = 1 }
    END { exit !(count >= 3 && !broken) }'
}

# When the touch ended: the time of the first return to the value before the drag after it.
touchEnd() {
  tr ' ' '\n' <<< "$1" | awk -F: '
    NR == 1 { before = $2; next }
    state == 0 && $2 != before { state = 1; next }
    state == 1 && $2 == before { print $1; exit }'
}

for name in EQ2-L-frequency EQ2-L-gain; do
  list="$(lmt_gui_value "$name-list")"
  echo "== $name: list: $list"
  lmt_gui_check "$name: the drag's values are recorded rising, in one touch" 'oneRisingTouch "$list"'
  lmt_gui_check "$name: the touch lasts while the handle is held (until $(touchEnd "$list") s, held at $(lmt_gui_value held-at) s)" \
    'awk -v e="$(touchEnd "$list")" -v h="$(lmt_gui_value held-at)" "BEGIN { exit !(e != \"\" && e + 0 >= h + 0) }"'
  lmt_gui_check "$name: the touch has ended after the release" '[ "$(lmt_gui_value "$name-touching-after")" = false ]'
done

# Nothing plays the lists back any more (playback would touch the session after it is saved).
lua "lmt_drag_lists = nil
     for _, name in ipairs ({ 'EQ2 L frequency', 'EQ2 L gain' }) do
       local ac = lmt_control (name) ac:set_automation_state (lmt_modes.Off) end" 20 > /dev/null
sleep 1

# The value box by EQ2's handle, back where it was before the drag (Touch played the old value
# again once the touch ended), placed as the chart places it: above a handle in the chart's
# upper half, 94 x 72 units, its frequency field's middle 59 units from its left and 12 from
# its top, kept inside the chart. The pointer on the handle shows the box.
read -r fieldX fieldY < <(awk -v hx="$((handleX - 120))" -v hy="$(awk -v y="$handleY" 'BEGIN { print y - 31 - 115 }')" '
  function round(v) { return int (v + 0.5) }
  BEGIN {
    w = 1038; h = 379
    left = round(hx - 47); if (left < 45) left = 45; if (left > w - 10 - 94) left = w - 10 - 94
    wanted = round(hy) > round(h / 2) ? round(hy + 12.5) : round(hy - 12.5 - 72)
    top = wanted <= 10 ? round(hy + 12.5) : wanted; if (top < 10) top = 10; if (top > h - 10 - 72) top = h - 10 - 72
    printf "%d %d\n", 120 + left + 59, 31 + 115 + top + 12 }')
read -r typeX typeY <<< "$(lmt_gui_editor_point "$window" "$fieldX" "$fieldY")"
frequency() { lua "lmt_result (string.format ('frequency %.4f', lmt_control ('EQ2 L frequency'):get_value ()))" 20 > /dev/null
              lmt_gui_value frequency; }
before="$(frequency)"
lmt_gui_xdotool mousemove "$startX" "$startY"
sleep 0.5
lmt_gui_xdotool mousemove "$typeX" "$typeY"
sleep 0.5

# The field as it shows closed, 40 x 10 pixels round its middle: the typing waits until its
# editor has opened (its text selected), up to 10 s on a busy machine.
cropField() { lmt_gui_screenshot "$work/shot.png" && convert "$work/shot.png" -crop "40x10+$((typeX - 20))+$((typeY - 5))" +repage "$1"; }
cropField "$work/field-closed.png"
lmt_gui_xdotool click --repeat 2 --delay 60 1
for _ in $(seq 1 20); do
  sleep 0.5
  cropField "$work/field-now.png"
  differing="$(compare -fuzz 10% -metric AE "$work/field-closed.png" "$work/field-now.png" null: 2>&1 | cut -d' ' -f1)"
  [ "${differing:-0}" -gt 80 ] 2> /dev/null && break
done
sleep 0.3
lmt_gui_xdotool type --delay 50 1000
lmt_gui_xdotool key Return
sleep 1
typed="$(frequency)"
lmt_gui_screenshot "$work/typed.png"
# 537 Hz is the unit's step 100 of 255 to Ardour, 998 Hz (the step nearest 1000 Hz) its 182.
lmt_gui_check "1000 typed into EQ2's frequency field reaches Ardour as 998 Hz (0.7137; before $before, after $typed)" \
  '[ "$before" = 0.3922 ] && [ "$typed" = 0.7137 ]'

lmt_gui_close_plugin_window > /dev/null || true

# Saved once before the quit's own save: the first save after the recorded touches leaves
# the session marked as changed (Ardour then asks whether to save on quitting).
lmt_gui_lua "Session:save_state ('', false, false, false, false, false)" 30 > /dev/null
sleep 2
lmt_gui_test_end
