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

build="$(cd "${1:?usage: run_preset_test.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(ls -d "$build"/plugin/KvLumentrope_artefacts/*/VST3/"KV Lumentrope.vst3" 2>/dev/null | head -1)"
stub="$build/tools/lmt_unit_stub/liblmt_unit_stub.so"
shim="$build/tests/liblmt_ardour_lua_shim.so"

for f in "$bundle" "$stub" "$shim"; do
  [ -e "$f" ] || { echo "missing: $f (build first)"; exit 2; }
done
command -v ardour7-lua > /dev/null || { echo "ardour7-lua not installed"; exit 2; }

work="$(mktemp -d /tmp/lmt-ardour-preset.XXXXXX)"
failed=0

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

mkdir -p "$work/home/.vst3"
cp -r "$bundle" "$work/home/.vst3/"

# A choice that never returns ends the run here, not the suite.
HOME="$work/home" LMT_SESSION_DIR="$work/session" \
LMT_UNIT_STUB_CONTROL="$work/unit.fifo" LMT_UNIT_STUB_LOG="$work/unit.log" LMT_UNIT_STUB_SERIALS=4660 \
DISPLAY="${DISPLAY:-:}" LD_PRELOAD="$stub:$shim" \
  timeout 120 ardour7-lua "$here/preset_menu.lua" > "$work/ardour.log" 2>&1
rc=$?

out="$work/ardour.log"
value() { grep -a "^RESULT $1 " "$out" | head -1 | sed "s/^RESULT $1 *//"; }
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

if [ $failed -eq 0 ]; then
  rm -rf "$work"
  echo "all Ardour preset checks passed"
else
  echo "Ardour preset checks failed (exit status $rc); logs in $work"
fi
exit $failed
