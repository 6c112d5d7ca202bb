#!/usr/bin/env bash
# GUI Ardour test: the channel-mode question asked in the plug-in's window goes when Ardour
# hides that window (Ardour hides it instead of closing the editor) and comes back with it,
# still asking; answered NO there, the mode stays as it was.
#
#   run_gui_message_box_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_message_box_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

title="You are about to change channel mode."
# The header's M/S button in the editor's design units: under the menu bar (31), 52 down and
# 189 across the header.
msX=189
msY=83

command -v xwininfo > /dev/null || { echo "xwininfo is not installed (x11-utils)"; exit 2; }
lmt_gui_test_begin "$build" ardour-gui-message-box
work="$LMT_GUI_WORK"

# The question's windows shown now (mapped and on the screen).
questions() { lmt_gui_xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | wc -l; }
questionShown() { [ "$(questions)" -eq 1 ]; }
noQuestion() { [ "$(questions)" -eq 0 ]; }
mode() { lmt_gui_lua "lmt_result ('mode ' .. tostring (lmt_control ('EQ MODE'):get_value ()))" 10 > /dev/null; lmt_gui_value mode; }

window="$(lmt_gui_open_plugin_window)" || { echo "FAIL the editor opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }
point="$(lmt_gui_editor_point "$window" "$msX" "$msY")" \
  || { echo "FAIL the editor shows its default layout ($(lmt_gui_plugin_view "$window"); logs in $work)"; lmt_gui_screenshot "$work/editor.png"; exit 1; }
before="$(mode)"
read -r x y <<< "$point"
lmt_gui_xdotool mousemove "$x" "$y" click 1
lmt_gui_check "M/S asks over the editor" 'lmt_gui_wait_for 5 questionShown'
lmt_gui_screenshot "$work/asking.png"

# Where the question is, from the plug-in window's corner: "X Y".
questionAt() {
  local box bx by wx wy
  box="$(lmt_gui_xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | head -1)"
  [ -n "$box" ] || return 1
  read -r bx by <<< "$(lmt_gui_window_corner "$box")"
  read -r wx wy <<< "$(lmt_gui_window_corner "$window")"
  echo "$((bx - wx)) $((by - wy))"
}

questionBackAt() { [ "$(questionAt)" = "$at" ]; }

# With a window manager the question stays in front of the plug-in's window, which Ardour's
# mixer then only brings forward: the window is closed with the manager's close button, again
# and again. Without one, Ardour's mixer hides it.
rounds=1
[ -n "${LMT_GUI_WINDOW_MANAGER:-}" ] && rounds=3
for round in $(seq 1 "$rounds"); do
  at="$(questionAt)"
  if [ -n "${LMT_GUI_WINDOW_MANAGER:-}" ]; then
    lmt_gui_press_close_button "$window"
    lmt_gui_wait_for 5 lmt_gui_window_gone "$window"
  else
    lmt_gui_close_plugin_window "$LMT_GUI_PLUGIN_ENTRY_X" "$LMT_GUI_PLUGIN_ENTRY_Y" "$window"
  fi
  lmt_gui_check "Ardour hides the plug-in's window: the question goes with it ($round)" 'lmt_gui_wait_for 3 noQuestion'
  sleep 1
  lmt_gui_check "and stays away" 'noQuestion'
  lmt_gui_check "Ardour still runs" 'lmt_gui_running'
  lmt_gui_screenshot "$work/hidden-$round.png"

  # Shown again by the mixer: Ardour puts the window back where it was.
  shown="$(lmt_gui_plugin_windows)"
  lmt_gui_lua 'Editor:access_action ("Common", "show-mixer")' 10 > /dev/null
  sleep 0.5
  lmt_gui_xdotool mousemove "$LMT_GUI_PLUGIN_ENTRY_X" "$LMT_GUI_PLUGIN_ENTRY_Y" click --repeat 2 --delay 80 1
  lmt_gui_wait_for 20 lmt_gui_new_plugin_window "$shown" > /dev/null \
    || { echo "FAIL the editor opens again (logs in $work)"; lmt_gui_screenshot "$work/no-editor-again.png"; exit 1; }
  window="$(lmt_gui_new_plugin_window "$shown")"
  lmt_gui_check "shown again, the question comes back with it ($round)" 'lmt_gui_wait_for 3 questionShown'
  lmt_gui_check "where it was ($at)" 'lmt_gui_wait_for 3 questionBackAt'
  echo "== the question at $(questionAt) from the window's corner"
  lmt_gui_screenshot "$work/back-$round.png"
done

# Answered NO: a click on the question takes the keyboard there, Escape answers.
lmt_gui_answer_with_escape "$title"
lmt_gui_check "Escape there answers it" 'lmt_gui_wait_for 3 noQuestion'
lmt_gui_check "NO: the mode stays as it was ($before)" '[ "$(mode)" = "$before" ]'

lmt_gui_test_end
