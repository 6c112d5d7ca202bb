#!/usr/bin/env bash
# Headless Ardour test: Debian's Ardour 7 (ardour7-lua, Dummy backend) hosts the built VST3 on
# a stereo track, with a stand-in unit (the hidapi stand-in, preloaded). A preset is saved
# through Ardour (a .vstpreset), the values are changed, and the preset is chosen again through
# Ardour's own preset API (Plugin:preset_by_label, then load_preset), stopped and rolling.
# Checked: each choice returns (Ardour 7.3 holds a lock across the plug-in's state calls that
# its restartComponent takes too), Ardour then shows the preset's values and counts nothing as
# changed since the preset (a snapshot of the session saved then holds
# parameter-changed-since-last-preset="0"), and the session is saved, reopened with the same
# values, and Ardour exits normally. Run twice: as plain ardour7-lua, which offers the plug-in
# no run loop (the preloaded shim only fills in the plug-in lists), and with the shim offering
# one through the host context.
#
#   run_preset_test.sh BUILD_DIR
#
# Everything it writes (HOME with ~/.vst3, the session, logs) goes into a temporary folder,
# kept when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"
headless_begin "${1:-}" "run_preset_test.sh BUILD_DIR"

work="$(mktemp -d /tmp/lmt-ardour-preset.XXXXXX)"

for loop in none offered; do
  echo "run loop: $loop"
  headless_ardour "$work/$loop" 120 preset_menu.lua LMT_SHIM_RUN_LOOP="$loop"
  saved="$(value "saved values")"
  grep -a "^RESULT" "$out"
  sessions="$work/$loop/session"

  check "$loop: the preset was saved as a .vstpreset" \
    '[[ "$(value "preset uri")" == VST3-S:* ]] && [ -f "$work/$loop/home/.vst3/presets/Korvalinder/KV Lumentrope/LMT preset.vstpreset" ]'
  check "$loop: the values differ before each choice" '[ -n "$saved" ] && [ "$(value "stopped before")" != "$saved" ] && [ "$(value "rolling before")" != "$saved" ]'
  check "$loop: the transport rolled" '[ "$(value rolling)" = true ]'
  for state in stopped rolling; do
    check "$loop, $state: choosing the preset returns" '[ "$(value "$state returned")" = true ]'
    check "$loop, $state: Ardour shows the preset's values" '[ "$(value "$state after")" = "$saved" ]'
    check "$loop, $state: Ardour counts nothing as changed since the preset" \
      'grep -aq "parameter-changed-since-last-preset=\"0\"" "$sessions/$state.ardour" && ! grep -aq "parameter-changed-since-last-preset=\"1\"" "$sessions/$state.ardour"'
  done
  check "$loop: the reopened session holds the preset's values" '[ "$(value reopened)" = "$saved" ]'
  check "$loop: Ardour exits normally" '[ $rc -eq 0 ] && grep -aq "^RESULT done" "$out"'
done

headless_end "Ardour preset" "(exit status $rc)"
