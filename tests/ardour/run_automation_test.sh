#!/usr/bin/env bash
# Headless Ardour test: Debian's Ardour 7 (ardour7-lua, Dummy backend) hosts the built VST3 on
# a stereo track, with a stand-in unit (the hidapi stand-in, preloaded); for each automation
# mode the unit's EQ1 L gain knob is turned twice, 250 ms apart, while the transport rolls.
# Checked: Ardour does not crash and exits normally; in Touch and Latch the turn is recorded
# inside one touch, with both values (+1.0 dB and +2.0 dB); in Write both values are recorded;
# in Off nothing is recorded and the value follows the unit; the list is the same after the
# session is saved and reopened.
#
#   run_automation_test.sh BUILD_DIR [MODE...]      (modes: Off Touch Latch Write; default all)
#
# Everything it writes (HOME with ~/.vst3, the session, logs) goes into a temporary folder,
# kept when a check fails.
set -uo pipefail

build="$(cd "${1:?usage: run_automation_test.sh BUILD_DIR [MODE...]}" && pwd)"
shift
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(Off Touch Latch Write)

here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(ls -d "$build"/plugin/KvLumentrope_artefacts/*/VST3/"KV Lumentrope.vst3" 2>/dev/null | head -1)"
stub="$build/tools/lmt_unit_stub/liblmt_unit_stub.so"
shim="$build/tests/liblmt_ardour_lua_shim.so"

for f in "$bundle" "$stub" "$shim"; do
  [ -e "$f" ] || { echo "missing: $f (build first)"; exit 2; }
done
command -v ardour7-lua > /dev/null || { echo "ardour7-lua not installed"; exit 2; }

# Knob steps 135 and 145 of the 251-step gain table are +1.0 and +2.0 dB, which the host
# sees as normalised 0.54 and 0.58; the knob starts at 0 dB (0.5).
first=0.5400
second=0.5800

work="$(mktemp -d /tmp/lmt-ardour-test.XXXXXX)"
failed=0

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

for mode in "${modes[@]}"; do
  dir="$work/$mode"
  mkdir -p "$dir/home/.vst3"
  cp -r "$bundle" "$dir/home/.vst3/"

  HOME="$dir/home" LMT_SESSION_DIR="$dir/session" LMT_AUTOMATION_MODE="$mode" \
  LMT_UNIT_STUB_CONTROL="$dir/unit.fifo" LMT_UNIT_STUB_LOG="$dir/unit.log" LMT_UNIT_STUB_SERIALS=4660 \
  DISPLAY="${DISPLAY:-:}" LD_PRELOAD="$stub:$shim" \
    timeout 180 ardour7-lua "$here/automation_turn.lua" > "$dir/ardour.log" 2>&1
  rc=$?

  out="$dir/ardour.log"
  value() { grep -a "^RESULT $1" "$out" | head -1 | sed "s/^RESULT $1 *//"; }
  list="$(value list)"
  reopened="$(value reopened)"

  # The time of the first point of the list holding that value, or nothing.
  timeOf() { tr ' ' '\n' <<< "$list" | grep ":$1\$" | head -1 | cut -d: -f1; }

  echo "== $mode: list: $list"
  check "$mode: Ardour exits normally" '[ $rc -eq 0 ] && grep -aq "^RESULT done" "$out"'
  check "$mode: the list is the same after saving and reopening" '[ "$list" = "$reopened" ]'

  case "$mode" in
    Touch|Latch)
      check "$mode: both values of the turn are recorded, in order" \
        '[ -n "$(timeOf $first)" ] && [ -n "$(timeOf $second)" ] && awk "BEGIN { exit !($(timeOf $first) < $(timeOf $second)) }"'
      check "$mode: the second change comes inside the touch the first one opened" \
        '[ "$(value "touching before next step")" = true ]' ;;
  esac

  case "$mode" in
    Touch)
      check "Touch: the touch has ended after the turn" '[ "$(value "touching after turn")" = false ]' ;;
    Write)
      check "Write: both values are recorded" '[ -n "$(timeOf $first)" ] && [ -n "$(timeOf $second)" ]'
      check "Write: the value follows the unit" '[ "$(value "value after turn")" = "$second" ]' ;;
    Off)
      check "Off: nothing is recorded" '[ -z "$list" ]'
      check "Off: the value follows the unit" '[ "$(value "value after turn")" = "$second" ]' ;;
  esac
done

if [ $failed -eq 0 ]; then
  rm -rf "$work"
  echo "all Ardour checks passed"
else
  echo "Ardour checks failed; logs in $work"
fi
exit $failed
