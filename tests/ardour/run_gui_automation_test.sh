#!/usr/bin/env bash
# GUI Ardour test: Debian's Ardour 7 with its GUI on a virtual display hosts the built VST3 on a
# stereo track, with the stand-in unit preloaded; the plug-in's editor is never opened. The
# unit's gain knob of one band is turned 125 -> 135 -> 145 (0 -> +1.0 -> +2.0 dB), 0.2 s
# apart, while the transport rolls:
#   - in Touch, Ardour records +1.0 and then +2.0 dB: in one touch when the second step reaches
#     the plug-in within the first one's gesture, else in a touch of its own (on a loaded
#     machine the steps may come further apart than asked); the plug-in never writes the unit
#     back to a value of the turn, and once the touch has ended the unit follows what Ardour
#     plays, its list's 0 dB;
#   - in Write, Ardour records both values and the unit keeps 145.
# Then the editor is opened and closed once, with double-clicks in the mixer strip as a user
# does, and the same is done on two other bands. Ardour quits normally at the end.
#
#   run_gui_automation_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_automation_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

# Steps 135 and 145 of the 251-step gain table, as Ardour sees them; 0 dB is 0.5.
first=0.5400
second=0.5800
old=0.5000

lmt_gui_test_begin "$build" ardour-gui
work="$LMT_GUI_WORK"

# The values of a list "t:v t:v ..." in order, one a line.
valuesOf() { tr ' ' '\n' <<< "$1" | cut -d: -f2; }

# Whether the list holds the two values in order, with no return to the old value between them
# (a touch that ended after the first change and a second one opened for the next).
bothInOneTouch() {
  valuesOf "$1" | awk -v a="$first" -v b="$second" -v o="$old" '
    $1 == a && state == 0 { state = 1; next }
    $1 == o && state == 1 { broken = 1 }
    $1 == b && state == 1 { state = 2 }
    END { exit !(state == 2 && !broken) }'
}

# The values the plug-in wrote into that byte of the unit's memory A since the turn began,
# one a line (from the unit's log).
writtenSince() {
  local byte="$1"
  sed -n "/^knob $byte 135 /,\$p" "$work/unit.log" | awk -v b="$byte" '$1 == "set" && $3 == "A" && $4 == b { print $5 }'
}

# Whether the last thing that happened to that byte was the plug-in writing that value into it.
lastWrittenIs() {
  local byte="$1" value="$2"
  [ "$(sed -n "/^knob $byte 135 /,\$p" "$work/unit.log" | awk -v b="$byte" '
    ($1 == "set" && $3 == "A" && $4 == b) { last = $5 } ($1 == "knob" && $2 == b) { last = "knob" } END { print last }')" = "$value" ]
}

bothInOrder() {
  valuesOf "$1" | awk -v a="$first" -v b="$second" '
    $1 == a && state == 0 { state = 1 } $1 == b && state == 1 { state = 2 } END { exit state != 2 }'
}

# One turn on a band's gain knob in that mode; $1 names the case, $4 is the knob's byte.
turn() {
  local label="$1" mode="$2" parameter="$3" byte="$4"
  local dump="$work/unit-${label//[^a-zA-Z]/-}"

  if ! lmt_gui_lua "lmt_turn_knob ('$mode', '$parameter', $byte, { 135, 145 }, '$dump')" 30 > /dev/null; then
    lmt_gui_check "$label: the turn ran in Ardour" false
    return
  fi

  local list
  list="$(lmt_gui_value list)"
  echo "== $label: $parameter in $mode: list: $list"

  case "$mode" in
    Touch)
      local touches="a touch each"
      bothInOneTouch "$list" && touches="one touch"
      echo "== $label: Ardour touched the parameter when the second step was sent: $(lmt_gui_value touching-before-step-2); recorded in $touches"
      lmt_gui_check "$label: Ardour records +1.0 dB and then +2.0 dB" 'bothInOrder "$list"'
      lmt_gui_check "$label: the touch has ended after the turn" '[ "$(lmt_gui_value touching-after-turn)" = false ]'
      lmt_gui_check "$label: the plug-in never writes the unit back to a value of the turn" \
        '[ -z "$(writtenSince "$byte" | grep -vx 125)" ]'
      lmt_gui_check "$label: once the touch has ended the unit follows Ardour's list (125)" \
        'lmt_gui_wait_for 10 lastWrittenIs "$byte" 125' ;;
    Write)
      lmt_gui_check "$label: both values are recorded, in order" 'bothInOrder "$list"'
      lmt_gui_check "$label: the parameter follows the unit" '[ "$(lmt_gui_value value-after-turn)" = "$second" ]'
      lmt_gui_check "$label: the unit keeps 145" \
        '[ "$(lmt_gui_dump_byte "$dump.during" 2 "$byte")" = 145 ] && [ "$(lmt_gui_dump_byte "$dump.after" 2 "$byte")" = 145 ]' ;;
  esac
}

# Knob bytes of the left channel's band gains in memory A: EQ1 11, EQ2 14, EQ3 17, EQ4 20.
turn "editor never opened, Touch" Touch "EQ1 L gain" 11
turn "editor never opened, Write" Write "EQ2 L gain" 14

if lmt_gui_open_plugin_window > /dev/null && sleep 1 && lmt_gui_close_plugin_window; then
  echo "PASS the editor opens and closes with double-clicks in the mixer strip"
  turn "editor opened and closed, Touch" Touch "EQ3 L gain" 17
  turn "editor opened and closed, Write" Write "EQ4 L gain" 20
else
  echo "FAIL the editor opens and closes with double-clicks in the mixer strip"
  lmt_gui_screenshot "$work/editor-window.png"
  LMT_GUI_FAILED=1
fi

lmt_gui_test_end
