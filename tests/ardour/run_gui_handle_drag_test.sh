#!/usr/bin/env bash
# GUI Ardour test of the chart: Debian's Ardour 7 with its GUI on a virtual display hosts the
# built VST3 on a stereo track with the plug-in's editor open. EQ2's frequency and gain are
# put in Touch, the transport rolls, and EQ2's handle is dragged up and to the right with real
# pointer events (xdotool) in steps:
#   - each list holds the drag's values in the order the pointer gave them, rising, with no
#     return to the value before the drag between them (one touch);
#   - the touch lasts while the mouse is held and has ended after the release.
# Ardour quits normally at the end.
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
lmt_gui_close_plugin_window > /dev/null || true

# Saved once before the quit's own save: the first save after the recorded touches leaves
# the session marked as changed (Ardour then asks whether to save on quitting).
lmt_gui_lua "Session:save_state ('', false, false, false, false, false)" 30 > /dev/null
sleep 2
lmt_gui_test_end
