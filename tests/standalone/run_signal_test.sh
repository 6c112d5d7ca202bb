#!/usr/bin/env bash
# The Standalone application ended by a signal, as a logout, a shutdown, `kill` or Ctrl-C end
# it: after a change made with the mouse (a knob turned with the wheel) and a moved window,
# SIGTERM, SIGINT and SIGHUP each make it save the plug-in's state and its settings exactly as
# its close button does, and quit by itself. The settings file is a relative link to a private
# (0600) file elsewhere: it stays a link, the file it points to gets the settings and keeps its
# mode. The change is there at the next start, and a normal close keeps it.
#
#   run_signal_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool and perl. Everything it writes goes into a temporary folder, kept
# (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "perl" "$@"

preset_tool --save "$work/start.kvrp" 19=6.5 > /dev/null
start_state="$(values_of "$work/start.kvrp")"

for signal in TERM INT HUP; do
  echo "== SIG$signal"
  home="$work/$signal/home"
  private="$work/$signal/private"
  settings="$home/.config/KV Lumentrope.settings"
  real="$private/lumentrope.settings"
  mkdir -p "$home/.config" "$private"
  settings_holding_state "$work/start.kvrp" > "$real"
  chmod 600 "$real"
  ln -s "../../private/lumentrope.settings" "$settings"

  start_standalone
  check "SIG$signal: the Standalone starts with the saved state" \
        '[ -n "$main" ] && running && [ "$(state_values "$real")" = "$start_state" ]'
  turn_a_knob
  xdotool windowmove "$main" 211 157
  sleep 1
  screenshot "$signal-changed"

  kill -s "$signal" "$pid"
  ended
  status=$?
  check "SIG$signal: it saves and quits by itself (exit status $status)" '[ "$status" = 0 ]'
  check "SIG$signal: the settings file is still a link" '[ -L "$settings" ]'
  check "SIG$signal: the file it points to keeps mode 0600" '[ "$(stat -c %a "$real")" = 600 ]'
  check "SIG$signal: the window and the audio setup are saved" \
        '[ "$(setting windowX "$real")" = 211 ] && [ "$(setting windowY "$real")" = 157 ] && grep -q "name=\"audioSetup\"" "$real"'
  after_signal="$(state_values "$real")"
  check "SIG$signal: the turned knob is in the saved state" \
        '[ -n "$after_signal" ] && [ "$after_signal" != "$start_state" ]'
  diff <(echo "$start_state") <(echo "$after_signal") | grep '^[<>]' | head -4

  start_standalone
  check "SIG$signal: the next start comes up with the change" '[ -n "$main" ] && running'
  close_normally
  check "SIG$signal: a normal close keeps it" '[ "$(state_values "$real")" = "$after_signal" ]'
  check "SIG$signal: and writes through the link, keeping the mode" \
        '[ -L "$settings" ] && [ "$(stat -c %a "$real")" = 600 ] && [ -z "$(ls -A "$home/.config" | grep -v "^KV Lumentrope.settings$")" ]'
done

standalone_test_end
