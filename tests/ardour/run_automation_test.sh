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

source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"
headless_begin "${1:-}" "run_automation_test.sh BUILD_DIR [MODE...]"
shift
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(Off Touch Latch Write)

# Knob steps 135 and 145 of the 251-step gain table are +1.0 and +2.0 dB, which the host
# sees as normalised 0.54 and 0.58; the knob starts at 0 dB (0.5).
first=0.5400
second=0.5800

work="$(mktemp -d /tmp/lmt-ardour-test.XXXXXX)"

for mode in "${modes[@]}"; do
  headless_ardour "$work/$mode" 180 automation_turn.lua LMT_AUTOMATION_MODE="$mode"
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

headless_end "Ardour"
