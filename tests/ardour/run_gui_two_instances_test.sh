#!/usr/bin/env bash
# GUI Ardour test of two instances side by side: Debian's Ardour 7 with its GUI on a virtual
# display, two stereo tracks ("Master feed" and "Stem feed") each with the plug-in and its editor
# open, two stand-in units (0042 and 1001) and none chosen yet, so that both instances ask for
# their device selectors once a second. With real pointer events (xdotool):
#   - a drag on EQ1 L gain's knob in each editor is one touch in Ardour on that editor's own
#     track, the other track untouched and unchanged;
#   - a click on each editor's USB icon shows that editor's own selector;
#   - CONNECT in the second editor, held across a second, takes unit 0042 for the second
#     instance, and the first takes the one unit left by itself;
#   - each unit's EQ1 L gain knob then moves its own instance's track only, with the editors
#     open and again once both are closed.
# Ardour quits normally at the end.
#
#   run_gui_two_instances_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_two_instances_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

# A Lua chunk written over several lines, run as the one line the command channel takes.
lua() { lmt_gui_lua "$(tr '\n' ' ' <<< "$1")" "${2:-60}"; }

export LMT_SESSION_TRACKS=2 LMT_UNIT_STUB_SERIALS=42,1001 LMT_GUI_DISPLAY_SIZE=2600x1500

parameter="EQ1 L gain"
old=0.5000                        # 0 dB, where the knobs start
tracks=("Master feed" "Stem feed")

# In the editor's design units (1250 wide, the menu bar 31 high above the root view): EQ1 L
# gain's knob (see run_gui_wheel_test.sh), the USB icon, the first row's CONNECT button and the
# area of a two-row selector (rows 270 x 24 under the bar, six units in from the right edge).
knobX=209;    knobY=716.5
usbX=1227;    usbY=15
connectX=1192; connectY=44
selectorLeft=973; selectorTop=32; selectorRight=1243; selectorBottom=80

command -v xwininfo > /dev/null || { echo "xwininfo is not installed (x11-utils)"; exit 2; }
command -v compare > /dev/null || { echo "compare is not installed (imagemagick)"; exit 2; }
lmt_gui_test_begin "$build" ardour-two-instances
work="$LMT_GUI_WORK"

# Each editor in a window of its own right of the strips, one above the other.
entryX=("$LMT_GUI_PLUGIN_ENTRY_X" "$((LMT_GUI_PLUGIN_ENTRY_X + LMT_GUI_STRIP_WIDTH))")
windows=()
for i in 0 1; do
  w="$(lmt_gui_open_plugin_window "${entryX[$i]}" "$LMT_GUI_PLUGIN_ENTRY_Y" 1200 $((i * 740)))" \
    || { echo "FAIL the editor on ${tracks[$i]} opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }
  windows+=("$w")
done

for i in 0 1; do
  lmt_gui_check "the editor on ${tracks[$i]} shows its default layout ($(lmt_gui_plugin_view "${windows[$i]}"))" \
    'lmt_gui_editor_point "${windows[$i]}" "$knobX" "$knobY" > /dev/null'
done

# Both instances ask for their selectors from now on, once a second each.
sleep 2.5
lmt_gui_screenshot "$work/both-editors.png"

# A point of editor i's window, in its design units.
at() { lmt_gui_editor_point "${windows[$1]}" "$2" "$3"; }

# The area of editor i's selector, cropped from a screenshot into a file.
cropSelector() {
  local i="$1" file="$2" x0 y0 x1 y1
  read -r x0 y0 <<< "$(at "$i" "$selectorLeft" "$selectorTop")"
  read -r x1 y1 <<< "$(at "$i" "$selectorRight" "$selectorBottom")"
  lmt_gui_screenshot "$work/shot.png" && convert "$work/shot.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$file"
}

# The share (in per cent) of the pixels that differ clearly between two crops.
differingShare() {
  local differing total
  differing="$(compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)"
  total="$(identify -format '%[fx:w*h]' "$1")"
  awk -v d="$differing" -v t="$total" 'BEGIN { printf "%.1f\n", (t > 0 ? 100 * d / t : 0) }'
}

# --- a drag in each editor, both tracks' EQ1 L gain in Touch, the transport rolling -----------
lua "for _, t in ipairs ({ 'Master feed', 'Stem feed' }) do
       local ac = lmt_control ('$parameter', t) ac:set_automation_state (lmt_modes.Touch) end
     Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)" 20 > /dev/null \
  || { echo "FAIL both tracks go to Touch and the transport rolls"; exit 1; }
sleep 1.5

# The samples' runs of touching ("T") and whether the value ever left the one it had.
touchRuns() { tr ' ' '\n' <<< "$1" | awk -F: '$1 == "T" { if (!open) runs++; open = 1; next } { open = 0 } END { print runs + 0 }'; }
changed() { tr ' ' '\n' <<< "$1" | awk -F: 'NR == 1 { first = $2 } $2 != first { moved = 1 } END { exit !moved }'; }

for i in 0 1; do
  read -r x y <<< "$(at "$i" "$knobX" "$knobY")"
  lmt_gui_xdotool mousemove "$x" "$y"
  sleep 0.3
  lmt_gui_lua_send "lmt_watch ('$parameter', 3.5, 'Master feed', 'watch-0') lmt_watch ('$parameter', 3.5, 'Stem feed', 'watch-1')"
  sleep 0.3
  lmt_gui_xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8; do
    lmt_gui_xdotool mousemove "$x" $((y - 7 * step))
    sleep 0.15
  done
  lmt_gui_xdotool mouseup 1
  lmt_gui_lua_wait 30 > /dev/null
  own="$(lmt_gui_value "watch-$i")"
  other="$(lmt_gui_value "watch-$((1 - i))")"
  echo "== drag in the editor on ${tracks[$i]}: its track: $own"
  echo "==   the other track: $other"
  lmt_gui_check "a drag in the editor on ${tracks[$i]} is one touch on its own track, which follows it ($(touchRuns "$own") touches)" \
    '[ "$(touchRuns "$own")" = 1 ] && changed "$own"'
  lmt_gui_check "the drag neither touches nor moves ${tracks[$((1 - i))]}" '[ "$(touchRuns "$other")" = 0 ] && ! changed "$other"'
  sleep 1
done

lua "Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
     for _, t in ipairs ({ 'Master feed', 'Stem feed' }) do
       local ac = lmt_control ('$parameter', t) ac:set_automation_state (lmt_modes.Off) ac:set_value ($old, PBD.GroupControlDisposition.NoGroup) end" 20 > /dev/null
sleep 1

# --- each USB icon shows its own editor's selector; CONNECT in the second editor ----------------
for i in 0 1; do
  read -r x y <<< "$(at "$i" "$usbX" "$usbY")"
  lmt_gui_xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  lmt_gui_xdotool mousemove 2590 1490
  sleep 0.2
  cropSelector "$i" "$work/selector-$i.png"
done

# The stand-in ends each line of its log with its time and round: " | 12.345 s | round 0".
opens() { grep -c "^open $1 | " "$LMT_GUI_WORK/unit.log" 2> /dev/null || echo 0; }

read -r x y <<< "$(at 1 "$usbX" "$usbY")"
lmt_gui_xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<< "$(at 1 "$connectX" "$connectY")"
lmt_gui_xdotool mousemove "$x" "$y"
sleep 0.2
lmt_gui_xdotool mousedown 1
sleep 1.3
lmt_gui_xdotool mouseup 1
lmt_gui_wait_for 5 bash -c "[ \$(grep -c '^open 42 | ' '$LMT_GUI_WORK/unit.log') -ge 2 ]"
lmt_gui_check "CONNECT in the editor on Stem feed, held across a second, attaches unit 0042 ($(opens 42) opens)" '[ "$(opens 42)" = 2 ]'
lmt_gui_wait_for 5 bash -c "[ \$(grep -c '^open 1001 | ' '$LMT_GUI_WORK/unit.log') -ge 2 ]"
lmt_gui_check "the instance on Master feed takes unit 1001, the one left, by itself ($(opens 1001) opens)" '[ "$(opens 1001)" = 2 ]'
sleep 1.5

# No instance asks any more: a click on an empty spot of each editor's bar (between "B" and the
# USB icon) closes what selector is left, and the areas show what they show without one.
for i in 0 1; do
  read -r x y <<< "$(at "$i" 1199 15)"
  lmt_gui_xdotool mousemove "$x" "$y" click 1
  sleep 0.3
done
lmt_gui_xdotool mousemove 2590 1490
sleep 1
for i in 0 1; do
  cropSelector "$i" "$work/no-selector-$i.png"
  share="$(differingShare "$work/selector-$i.png" "$work/no-selector-$i.png")"
  lmt_gui_check "a click on the USB icon of the editor on ${tracks[$i]} shows its own selector under it ($share % of the area differs without it)" \
    'awk -v s="$share" "BEGIN { exit !(s > 5) }"'
done

# --- each unit's knob reaches its own instance's track only, editors open and then closed -------
last() { tr ' ' '\n' <<< "$1" | tail -1 | cut -d: -f2; }

# Turns unit SERIAL's EQ1 L gain knob to STEP: track TRACK must reach EXPECTED, the other stay.
turnKnob() {
  local serial="$1" step="$2" track="$3" expected="$4" when="$5" own other
  lmt_gui_lua_send "lmt_watch ('$parameter', 2.5, 'Master feed', 'knob-0') lmt_watch ('$parameter', 2.5, 'Stem feed', 'knob-1')"
  sleep 0.5
  lmt_gui_unit "@$serial knob 11 $step"
  lmt_gui_lua_wait 30 > /dev/null
  own="$(lmt_gui_value "knob-$track")"
  other="$(lmt_gui_value "knob-$((1 - track))")"
  lmt_gui_check "$when: unit $serial's EQ1 L gain knob moves ${tracks[$track]} to $expected ($(last "$own"))" '[ "$(last "$own")" = "$expected" ]'
  lmt_gui_check "$when: and leaves ${tracks[$((1 - track))]} where it was ($(last "$other"))" '[ -n "$other" ] && ! changed "$other"'
}

turnKnob 42 135 1 0.5400 "editors open"
turnKnob 1001 145 0 0.5800 "editors open"

lmt_gui_screenshot "$work/end.png"
lmt_gui_close_plugin_window "${entryX[1]}" "$LMT_GUI_PLUGIN_ENTRY_Y" "${windows[1]}" > /dev/null || true
lmt_gui_close_plugin_window "${entryX[0]}" "$LMT_GUI_PLUGIN_ENTRY_Y" "${windows[0]}" > /dev/null || true
sleep 1

# With the editors closed the instances reach Ardour's UI thread on their own (GLib's context).
turnKnob 42 145 1 0.5800 "editors closed"
turnKnob 1001 135 0 0.5400 "editors closed"

lmt_gui_lua "Session:save_state ('', false, false, false, false, false)" 30 > /dev/null
sleep 2
lmt_gui_test_end
