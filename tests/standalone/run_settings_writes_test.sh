#!/usr/bin/env bash
# The Standalone's settings follow the state that plays while it changes: over a knob turned
# for 10 s with the mouse wheel (a step every 200 ms) the settings file is written again and
# again while the knob turns, not only once it stops. Killed (SIGKILL: nothing is saved at the
# end) at moments while the knob turns, the program leaves a whole settings file: the next
# start reads it without a message, and the state in it is one the preset tool reads.
#
#   run_settings_writes_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, xwininfo, perl and stat. Everything it writes goes into a temporary
# folder, kept (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "xwininfo perl stat" "$@"

preset_tool --save "$work/start.kvrp" 19=6.5 > /dev/null
start_state="$(values_of "$work/start.kvrp")"

# wheel_steps COUNT: the first EQ band's gain turned with the wheel, a step every 200 ms, five
# up and five down in turn (so that it never stops at an end of its range); an odd count of
# fives leaves it higher than it was.
wheel_steps() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW= n
  eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  [ -n "$WIDTH" ] || return 1
  xdotool mousemove $(( X + KNOB_X )) $(( Y + HEIGHT - KNOB_FROM_BOTTOM ))
  sleep 0.3
  for n in $(seq 0 $(( $1 - 1 ))); do
    xdotool click $(( (n / 5) % 2 == 0 ? 4 : 5 ))
    sleep 0.2
  done
}

# Each write puts a new file in the settings path's place: the distinct files that stood there
# while the knob turned (their inode numbers, polled every 50 ms) are the writes.
watch_writes() {
  rm -f "$work/stop-watching"
  while [ ! -e "$work/stop-watching" ]; do
    stat -c %i "$settings" 2> /dev/null
    sleep 0.05
  done | uniq > "$work/inodes.txt" &
  watcher=$!
}

stop_watching() {
  touch "$work/stop-watching"
  wait "$watcher" 2> /dev/null
}

# The settings file is whole: XML that ends where the program ends it, and a state in it that the
# preset tool reads.
whole_settings() {
  grep -q "</PROPERTIES>" "$settings" && [ -n "$(state_values "$settings")" ]
}

echo "== a knob turned for 10 s"
settings_holding_state "$work/start.kvrp" > "$settings"
start_standalone
check "the Standalone starts with the saved state" '[ -n "$main" ] && running && [ "$(state_values "$settings")" = "$start_state" ]'
watch_writes
began=$(date +%s)
wheel_steps 55
seconds=$(( $(date +%s) - began ))
stop_watching
writes=$(( $(wc -l < "$work/inodes.txt") - 1 ))
check "the settings are written while the knob turns ($writes times in $seconds s)" '[ "$writes" -ge 3 ]'
check "a moment later the file holds the turned knob" \
      'wait_for "whole_settings && [ \"\$(state_values \"\$settings\")\" != \"\$start_state\" ]" 50'
check "the program quits normally" 'close_normally'

for moment in 0.3 1.1 2.6; do
  echo "== killed $moment s into a turn"
  settings_holding_state "$work/start.kvrp" > "$settings"
  start_standalone
  check "killed at $moment s: the Standalone starts" '[ -n "$main" ] && running'
  wheel_steps 20 &
  turning=$!
  sleep "$(perl -e "print 2 + $moment")"
  kill -KILL "$pid"
  wait "$pid" 2> /dev/null
  wait "$turning" 2> /dev/null
  check "killed at $moment s: the settings file is whole" 'whole_settings'

  start_standalone
  check "killed at $moment s: the next start reads it without a message" '[ -n "$main" ] && running && ! unreadable_settings_shown'
  check "killed at $moment s: the program quits normally" 'close_normally'
done

standalone_test_end
