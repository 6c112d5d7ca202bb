#!/usr/bin/env bash
# Headless Ardour test: Debian's Ardour 7 (ardour7-lua, Dummy backend) hosts the built VST3 on
# a stereo track with a stand-in unit; the unit's EQ1 L gain knob is turned, Ardour writes
# another value and then the knob's value back (at once, 50 ms and 1 s later), with the transport
# stopped and rolling (write_back.lua). Checked after every round: Ardour shows its last write and
# the unit holds it (and, a second apart, the other value in between); Ardour exits normally.
#
#   run_write_back_test.sh BUILD_DIR
#
# Everything it writes (HOME with ~/.vst3, the session, logs, the unit's dumps) goes into a
# temporary folder, kept when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"
headless_begin "${1:-}" "run_write_back_test.sh BUILD_DIR"

work="$(mktemp -d /tmp/lmt-ardour-write-back.XXXXXX)"
headless_ardour "$work/run" 300 write_back.lua LMT_WORK_DIR="$work/run"
check "Ardour exits normally" '[ $rc -eq 0 ] && grep -aq "^RESULT done" "$out"'

rounds="$(grep -a "^RESULT round " "$out" | sed 's/^RESULT round //')"
check "every round ran" '[ "$(grep -c . <<< "$rounds")" -eq 6 ]'

# EQ1 L gain on the unit in a dump: memory A's report (line 2), byte 11.
gainIn() { [ -s "$1" ] && echo $((16#$(sed -n 2p "$1" | cut -d' ' -f12))); }

while read -r n way delay _ _ wrote _ raw _ shows _ dump _ halfway; do
  [ -n "$n" ] || continue
  wrote="${wrote%,}"; shows="${shows%,}"; raw="${raw%,}"
  unit="$(gainIn "$dump")"
  echo "== round $n, $way, written back after $delay ms: Ardour shows $shows, the unit $unit (wrote $wrote, step $raw)"
  check "round $n ($way, $delay ms): Ardour shows its last write" '[ "$shows" = "$wrote" ]'
  check "round $n ($way, $delay ms): the unit holds Ardour's last write" '[ "$unit" = "$raw" ]'

  if [ "$halfway" != "-" ]; then
    check "round $n ($way, $delay ms): the unit held the other write in between" '[ "$(gainIn "$halfway")" = 75 ]'
  fi
done <<< "$rounds"

headless_end "write-back"
