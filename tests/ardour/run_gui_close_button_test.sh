#!/usr/bin/env bash
# GUI Ardour test with a window manager (openbox), as on every user's desktop: two tracks, two
# editors, two stand-in units and none chosen, so that both instances show their device
# selectors by themselves now and then. Again and again, the first plug-in window is closed
# with the manager's close button while its selector shows, then while the channel-mode
# question waits over it, and opened again from the mixer: Ardour goes on running (an X error
# would end it), the question comes back with the window and is answered there, and Ardour
# quits normally at the end.
#
#   run_gui_close_button_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_close_button_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

export LMT_GUI_WINDOW_MANAGER=openbox LMT_SESSION_TRACKS=2 LMT_UNIT_STUB_SERIALS=42,1001 LMT_GUI_DISPLAY_SIZE=2600x1500
title="You are about to change channel mode."
# The header's M/S button and the USB icon in the editor's design units.
msX=189;  msY=83
usbX=1227; usbY=15
rounds=4

for tool in xwininfo openbox xprop; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 2; }
done
lmt_gui_test_begin "$build" ardour-close-button
work="$LMT_GUI_WORK"

entryX=("$LMT_GUI_PLUGIN_ENTRY_X" "$((LMT_GUI_PLUGIN_ENTRY_X + LMT_GUI_STRIP_WIDTH))")
windows=()
for i in 0 1; do
  w="$(lmt_gui_open_plugin_window "${entryX[$i]}" "$LMT_GUI_PLUGIN_ENTRY_Y" 1200 $((i * 740 + 30)))" \
    || { echo "FAIL editor $((i + 1)) opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }
  windows+=("$w")
done

questions() { lmt_gui_xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | wc -l; }
questionShown() { [ "$(questions)" -ge 1 ]; }
noQuestion() { [ "$(questions)" -eq 0 ]; }
noXError() { ! grep -q "X Window System error" "$work/ardour.log"; }

# Opens the first editor's window again from the mixer; sets windows[0].
reopen() {
  local shown
  shown="$(lmt_gui_plugin_windows)"
  lmt_gui_lua 'Editor:access_action ("Common", "show-mixer")' 10 > /dev/null
  sleep 0.5
  lmt_gui_xdotool mousemove "${entryX[0]}" "$LMT_GUI_PLUGIN_ENTRY_Y" click --repeat 2 --delay 80 1
  lmt_gui_wait_for 20 lmt_gui_new_plugin_window "$shown" > /dev/null || return 1
  windows[0]="$(lmt_gui_new_plugin_window "$shown")"
  sleep 0.5
}

closeFirst() {
  lmt_gui_press_close_button "${windows[0]}"
  lmt_gui_wait_for 5 lmt_gui_window_gone "${windows[0]}"
}

for round in $(seq 1 "$rounds"); do
  # While its selector shows (the other instance's comes and goes by itself).
  read -r x y <<< "$(lmt_gui_editor_point "${windows[0]}" "$usbX" "$usbY")"
  lmt_gui_xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  lmt_gui_check "round $round: the close button closes the first window while its selector shows" 'closeFirst'
  sleep 1
  lmt_gui_check "Ardour goes on running" 'lmt_gui_running && noXError'
  reopen || { echo "FAIL the first editor opens again (logs in $work)"; lmt_gui_screenshot "$work/no-editor-again.png"; break; }

  # While its question waits.
  read -r x y <<< "$(lmt_gui_editor_point "${windows[0]}" "$msX" "$msY")"
  lmt_gui_xdotool mousemove "$x" "$y" click 1
  lmt_gui_check "round $round: M/S asks" 'lmt_gui_wait_for 5 questionShown'
  lmt_gui_check "the close button closes the first window, the question goes with it" 'closeFirst && lmt_gui_wait_for 3 noQuestion'
  sleep 1
  lmt_gui_check "Ardour goes on running" 'lmt_gui_running && noXError'
  reopen || { echo "FAIL the first editor opens again (logs in $work)"; lmt_gui_screenshot "$work/no-editor-again.png"; break; }
  lmt_gui_check "shown again, the question comes back" 'lmt_gui_wait_for 3 questionShown'
  lmt_gui_answer_with_escape "$title"
  lmt_gui_check "Escape there answers it" 'lmt_gui_wait_for 3 noQuestion'
  lmt_gui_screenshot "$work/round-$round.png"
done

lmt_gui_check "no X error reached Ardour" 'noXError'
lmt_gui_test_end
