#!/usr/bin/env bash
# GUI Ardour test: three notches of the mouse wheel on the plug-in editor's EQ1 L gain knob,
# 150 ms apart, sent through the X server as a user's wheel, while the transport rolls and the
# parameter is in Touch. Ardour must see one touch that opens with the first notch and ends
# after the last, follow the knob up inside it (never back to the value it plays), and record
# rising values ending on the three notches' value: a touch per notch, a fraction of a
# millisecond long, is seen by Ardour but records nothing. Played back, the list then gives the
# plug-in that value. How many values Ardour records in between, and when exactly the touch
# ends, depend on how a busy machine spaces the events; what the user and the session get does
# not.
#
#   run_gui_wheel_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_wheel_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

parameter="EQ1 L gain"
old=0.5000    # 0 dB, where the knob starts and what Ardour plays outside the touch
three=0.5880  # three notches up from there

# The knob's centre in the editor's design units: EQ1's box is the parameter panel's second
# column (x 140, 138 wide); the panel is the root view's bottom 165 units, its boxes start one
# unit down and stack four rows of 41 (on/off, frequency, Q, gain). Under the menu bar (31):
# y = 31 + (706 - 165) + 1 + 3 * 41 + 41 / 2.
knobX=209
knobY=716.5

command -v xwininfo > /dev/null || { echo "xwininfo is not installed (x11-utils)"; exit 2; }
lmt_gui_test_begin "$build" ardour-gui-wheel
work="$LMT_GUI_WORK"

window="$(lmt_gui_open_plugin_window)" || { echo "FAIL the editor opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }
point="$(lmt_gui_editor_point "$window" "$knobX" "$knobY")" \
  || { echo "FAIL the editor shows its default layout ($(lmt_gui_plugin_view "$window"); logs in $work)"; lmt_gui_screenshot "$work/editor.png"; exit 1; }
echo "== the plug-in's view: $(lmt_gui_plugin_view "$window"); $parameter's knob at $point"

lmt_gui_lua "lmt_roll_in_mode ('Touch', '$parameter')" 20 > /dev/null
lmt_gui_check "the transport rolls, $parameter in Touch" '[ "$(lmt_gui_value rolling)" = true ]'

# The pointer rests on the knob first, as a hand's does; the watch then samples what Ardour
# sees for 3.5 s while the wheel turns three notches up.
read -r x y <<< "$point"
lmt_gui_xdotool mousemove "$x" "$y"
sleep 0.5
lmt_gui_lua_send "lmt_watch ('$parameter', 3.5)"
sleep 0.5
lmt_gui_xdotool click --repeat 3 --delay 150 4
lmt_gui_screenshot "$work/after-notches.png"
lmt_gui_lua_wait 20 > /dev/null
lmt_gui_lua "lmt_stop_and_list ('$parameter')" 20 > /dev/null

watch="$(lmt_gui_value watch)"
list="$(lmt_gui_value list)"
echo "== what Ardour saw, every 0.1 s (T: touching): $watch"
echo "== the recorded list (seconds:value): $list"

# The watch as runs of touching samples: "<runs> <length of the first> <its values, in order>".
touches() {
  tr ' ' '\n' <<< "$watch" | awk -F: '
    $1 == "T" { if (!open) { runs++; open = 1 } if (runs == 1) { length1++; values = values " " $2 } next }
    { open = 0 }
    END { print runs + 0, length1 + 0, values }'
}
read -r runs touchLength touchValues <<< "$(touches)"

# The values of the list, in order, one a line.
listValues() { tr ' ' '\n' <<< "$list" | cut -d: -f2; }

# The notches as the list holds them: values above 0 dB, rising, with no return to 0 dB between
# the first and the last, the last the three notches' value (two notches that reach Ardour in
# one processing cycle are one recorded value).
risingValuesInOneTouch() {
  listValues | awk -v o="$old" -v three="$three" '
    $1 == o { if (n > 0) back = 1; next }
    n > 0 && back { broken = 1 }
    n == 0 || $1 > last { n++; last = $1; next }
    $1 < last { broken = 1 }
    END { exit !(n >= 1 && !broken && last == three) }'
}

# How long after the last value of the touch arrived the list went back to 0 dB (the touch's
# end), in ms.
tailAfterLastNotch() {
  tr ' ' '\n' <<< "$list" | awk -F: -v o="$old" '
    $2 != o && $2 != last { last = $2; at = $1; seen = 1 }
    $2 == o && seen && !done { printf "%d\n", ($1 - at) * 1000 + 0.5; done = 1 }'
}
endedAfter="$(tailAfterLastNotch)"

# The highest value the list holds, and the last one the touch showed.
highest() { listValues | sort -g | tail -1; }
lastTouched() { tr ' ' '\n' <<< "$touchValues" | tail -1; }
endsUntouched() { [ "$(tr ' ' '\n' <<< "$watch" | tail -1 | cut -d: -f1)" = "-" ]; }
rising() { tr ' ' '\n' <<< "$touchValues" | awk -v o="$old" '$1 < last || $1 <= o { bad = 1 } { last = $1 } END { exit bad }'; }

lmt_gui_check "Ardour sees one touch for the three notches (saw $runs)" '[ "$runs" = 1 ]'
lmt_gui_check "inside the touch Ardour follows the knob up and never goes back to 0 dB" 'rising'
lmt_gui_check "the touch has ended by the end of the watch" 'endsUntouched'
lmt_gui_check "the list holds rising values in one touch, with no return to 0 dB between them, ending on the three notches' value $three" 'risingValuesInOneTouch'
lmt_gui_check "the touch ends after its last value (${endedAfter:-never} ms)" '[ -n "$endedAfter" ] && [ "$endedAfter" -gt 0 ]'
lmt_gui_check "the list holds nothing above the three notches' value ($(highest)), nor did the touch show more ($(lastTouched))" \
  '[ "$(highest)" = "$three" ] && [ -n "$(lastTouched)" ] && awk -v a="$(lastTouched)" -v b="$three" "BEGIN { exit !(a <= b) }"'

# Played back from a second and a half before the touch, the list gives the plug-in the wheel's
# values (watched long enough for a busy machine, where the Dummy backend runs slower than the
# clock).
start="$(tr ' ' '\n' <<< "$list" | awk -F: -v o="$old" '$2 != o { printf "%.3f\n", ($1 > 1.5 ? $1 - 1.5 : 0); exit }')"
replay=
if [ -n "$start" ] && lmt_gui_lua "lmt_play_from ('$parameter', $start)" 20 > /dev/null \
   && [ "$(lmt_gui_value rolling)" = true ] && lmt_gui_lua "lmt_watch ('$parameter', 6)" 30 > /dev/null; then
  replay="$(lmt_gui_value watch)"
  echo "== played back from $start s, every 0.1 s: $replay"
fi
lmt_gui_lua "lmt_stop_and_list ('$parameter')" 20 > /dev/null
lmt_gui_check "played back, the list gives the plug-in the three notches' value" \
  '[ -n "$replay" ] && grep -q -- "-:$three" <<< "$replay"'
lmt_gui_check "the list is the same after it was played back" '[ "$(lmt_gui_value list)" = "$list" ]'

lmt_gui_test_end
