#!/usr/bin/env bash
# Headless Ardour test: Debian's Ardour 7 (ardour7-lua, Dummy backend) hosts the built VST3 on
# a stereo track, with a stand-in unit (the hidapi stand-in, preloaded). A preset is saved
# through Ardour (a .vstpreset), the values are changed, and the preset is chosen again through
# Ardour's own preset API (Plugin:preset_by_label, then load_preset), stopped and rolling.
# Checked: each choice returns (Ardour 7.3 holds a lock across the plug-in's state calls that
# its restartComponent takes too), Ardour then shows the preset's values, and the session is
# saved, reopened with the same values, and Ardour exits normally.
#
#   run_preset_test.sh BUILD_DIR
#
# Everything it writes (HOME with ~/.vst3, the session, logs) goes into a temporary folder,
# kept when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"
headless_begin "${1:-}" "run_preset_test.sh BUILD_DIR"

work="$(mktemp -d /tmp/lmt-ardour-preset.XXXXXX)"

headless_ardour "$work" 120 preset_menu.lua
saved="$(value "saved values")"
grep -a "^RESULT" "$out"

check "the preset was saved as a .vstpreset" \
  '[[ "$(value "preset uri")" == VST3-S:* ]] && [ -f "$work/home/.vst3/presets/Korvalinder/KV Lumentrope/LMT preset.vstpreset" ]'
check "the values differ before each choice" '[ -n "$saved" ] && [ "$(value "stopped before")" != "$saved" ] && [ "$(value "rolling before")" != "$saved" ]'
check "the transport rolled" '[ "$(value rolling)" = true ]'
for state in stopped rolling; do
  check "$state: choosing the preset returns" '[ "$(value "$state returned")" = true ]'
  check "$state: Ardour shows the preset's values" '[ "$(value "$state after")" = "$saved" ]'
done
check "the reopened session holds the preset's values" '[ "$(value reopened)" = "$saved" ]'
check "Ardour exits normally" '[ $rc -eq 0 ] && grep -aq "^RESULT done" "$out"'

headless_end "Ardour preset" "(exit status $rc)"
