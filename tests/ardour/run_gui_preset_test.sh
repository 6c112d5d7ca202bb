#!/usr/bin/env bash
# GUI Ardour test: a preset saved by Ardour (a .vstpreset) is chosen again on Ardour's GUI
# thread, as the plug-in window's preset list does (Plugin:load_preset), with the plug-in's
# window open and the stand-in unit attached, first with the transport stopped, then rolling.
# Ardour 7.3 holds a lock across the plug-in's state calls that its restartComponent takes
# too: each choice must return, Ardour must then show the preset's values and count nothing as
# changed since the preset (no "*" before its name), the editor must still answer, and Ardour
# must quit normally.
#
#   run_gui_preset_test.sh BUILD_DIR
#
# Everything it writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_gui_preset_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/gui/ardour_gui.sh"

parameter="EQ1 L gain"
saved=0.5400    # +1.0 dB, in the preset
other=0.5800    # +2.0 dB, set before each choice

lmt_gui_test_begin "$build" ardour-gui-preset
work="$LMT_GUI_WORK"

window="$(lmt_gui_open_plugin_window)" || { echo "FAIL the editor opens (logs in $work)"; lmt_gui_screenshot "$work/no-editor.png"; exit 1; }

lmt_gui_lua "lmt_save_preset ('LMT GUI preset', '$parameter', $saved)" 20 > /dev/null
echo "== saved: $(lmt_gui_value saved) as $(lmt_gui_value uri)"
lmt_gui_check "Ardour saved the preset as a .vstpreset" \
  '[[ "$(lmt_gui_value uri)" == VST3-S:* ]] && [ -f "$LMT_GUI_HOME/.vst3/presets/Korvalinder/KV Lumentrope/LMT GUI preset.vstpreset" ] && [ "$(lmt_gui_value saved)" = "$saved" ]'

# Sets the other value, then chooses the preset on the GUI thread and reads Ardour's value a
# second later.
choose() {
  local state="$1"
  lmt_gui_lua "lmt_choose_preset ('LMT GUI preset', '$parameter', $other, '$state')" 30 > /dev/null
  lmt_gui_screenshot "$work/$state.png"
  echo "== $state: $(lmt_gui_value "$state-before") -> $(lmt_gui_value "$state-after")"
  lmt_gui_check "$state: choosing the preset returns" '[ "$(lmt_gui_value "$state-returned")" = true ]'
  lmt_gui_check "$state: Ardour shows the preset's value" \
    '[ "$(lmt_gui_value "$state-before")" = "$other" ] && [ "$(lmt_gui_value "$state-after")" = "$saved" ]'
  lmt_gui_check "$state: Ardour counts nothing as changed since the preset" \
    'grep -aq "parameter-changed-since-last-preset=\"0\"" "$LMT_GUI_SESSION/$state.ardour" && ! grep -aq "parameter-changed-since-last-preset=\"1\"" "$LMT_GUI_SESSION/$state.ardour"'
}

choose stopped

lmt_gui_lua "Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI); lmt_after (1, function () lmt_result ('rolling ' .. tostring (Session:transport_rolling ())) end)" 20 > /dev/null
lmt_gui_check "the transport rolls" '[ "$(lmt_gui_value rolling)" = true ]'
choose rolling
lmt_gui_lua "Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)" 20 > /dev/null

# The editor still answers: its window closes and opens again.
lmt_gui_check "the editor's window closes" 'lmt_gui_close_plugin_window "" "" "$window"'
window="$(lmt_gui_open_plugin_window)" || lmt_gui_screenshot "$work/no-editor-again.png"
lmt_gui_check "the editor opens again" '[ -n "$window" ]'
lmt_gui_close_plugin_window "" "" "$window" > /dev/null 2>&1

lmt_gui_test_end
