#!/usr/bin/env bash
# The Standalone's Options > "Reset to default state", chosen with the mouse on a virtual X
# display with a HOME of its own, after a change made with the mouse (a knob turned with the
# wheel): the program keeps running and saves, when it is closed, exactly the state a fresh
# instance saves. The reset is one undo step: the editor's undo button, clicked right after
# it, brings back the state from before it, and the program then saves exactly the state a
# close right after the same change saves (values, snapshot banks and preset name). The
# settings file holds the state that plays a moment after any change, the reset and the Undo
# included: killed then (SIGKILL, as a crash or a power loss), the program starts again with
# the state from before the reset. A state saved clean (nothing changed since the preset was
# named) reopens clean, and one saved changed reopens changed: the program saves each again,
# untouched, with the same bytes.
#
#   run_reset_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, perl and imagemagick. Everything it writes goes into a temporary
# folder, kept (with screenshots) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "perl import convert" "$@"

# A HOME whose settings hold the start state, or the state of the preset file given (or no
# state at all: "fresh").
start() {
  home="$work/$1/home"
  settings="$home/.config/KV Lumentrope.settings"
  mkdir -p "$home/.config"
  [ "$1" = fresh ] || settings_holding_state "${2:-$work/start.kvrp}" > "$settings"
  launch_standalone "$work/$1" || return 1
  # Moved once, as the user moves it: the move stands.
  timeout 60 xdotool windowmove --sync "$main" 0 0
  wait_for 'window_at_origin' && sleep 2 && window_at_origin && locate_menu_bar
}

window_at_origin() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [ "$X" -le 10 ] && [ "$Y" -le 40 ]
}

# The editor's menu bar: the first row of its colour down a column of the window.
locate_menu_bar() {
  local X Y WIDTH HEIGHT SCREEN WINDOW row c
  eval "$(xdotool getwindowgeometry --shell "$main")"
  screenshot probe
  win_x=$X; win_y=$Y; win_w=$WIDTH; win_h=$HEIGHT
  bar_y=
  for row in $(seq 0 160); do
    c="$(convert "$work/probe.png" -crop "1x1+$((X + 40))+$((Y + row))" -format "%[hex:p{0,0}]" info:)"
    if [ "${c:0:6}" = "$MENU_BAR_COLOUR" ]; then bar_y=$((Y + row)); break; fi
  done
  [ -n "$bar_y" ] && echo "the editor's menu bar starts at y = $bar_y"
}

# Options, then the menu's last item, clicked.
reset_to_default() {
  choose_option "$RESET_ITEM_FROM_BOTTOM" && sleep 1.5
}

click_undo() {
  xdotool mousemove $(( win_x + UNDO_X )) $(( bar_y + UNDO_BELOW_BAR_TOP ))
  sleep 0.3
  xdotool click 1
  sleep 1.5
}

# The preset's changed mark a state was saved with: 1 changed, 0 clean.
preset_mark_of() {
  perl -e 'local $/; my $b = <STDIN>; $b =~ /PRESET_CHANGED\x00\x01\x05\x01(.{4})/s or exit 1; print unpack ("l<", $1), "\n";' < "$1"
}

MENU_BAR_COLOUR=252629
UNDO_X=366
UNDO_BELOW_BAR_TOP=14

preset_tool --save "$work/start.kvrp" 19=6.5 > /dev/null
default_values="$(preset_tool --save "$work/default.kvrp" > /dev/null && values_of "$work/default.kvrp")"

echo "== a fresh instance"
check "the Standalone starts without a saved state" 'start fresh && running'
check "it saves a state when it is closed" 'close_normally && saved_state_to "$settings" "$work/fresh.kvrp"'
check "the state is saved clean" '[ "$(preset_mark_of "$work/fresh.kvrp")" = 0 ]'

echo "== the state saved clean, reopened"
check "the Standalone starts with the clean state" 'start reopened-clean "$work/fresh.kvrp" && running'
check "closed untouched, it saves the same state, still clean" \
      'close_normally && saved_state_to "$settings" "$work/reopened-clean.kvrp" && cmp "$work/reopened-clean.kvrp" "$work/fresh.kvrp"'

echo "== a change"
check "the Standalone starts with the saved state" 'start changed && running'
turn_a_knob
check "the turned knob is in the state saved at the close" \
      'close_normally && saved_state_to "$settings" "$work/changed.kvrp" && [ "$(values_of "$work/changed.kvrp")" != "$(values_of "$work/start.kvrp")" ]'
check "the state is saved changed" '[ "$(preset_mark_of "$work/changed.kvrp")" = 1 ]'

echo "== the state saved changed, reopened"
check "the Standalone starts with the changed state" 'start reopened-changed "$work/changed.kvrp" && running'
check "closed untouched, it saves the same state, still changed" \
      'close_normally && saved_state_to "$settings" "$work/reopened-changed.kvrp" && cmp "$work/reopened-changed.kvrp" "$work/changed.kvrp"'

echo "== a change, then the reset"
check "the Standalone starts with the saved state" 'start reset && running'
turn_a_knob
check "Options > \"Reset to default state\" is chosen with the mouse" 'reset_to_default'
check "after the reset it is still running" 'running'
screenshot after-reset
check "it saves the default values when it is closed" \
      'close_normally && saved_state_to "$settings" "$work/reset.kvrp" && [ "$(values_of "$work/reset.kvrp")" = "$default_values" ]'
check "the state saved is exactly a fresh instance's" 'cmp "$work/reset.kvrp" "$work/fresh.kvrp"'

echo "== a change, the reset, then Undo"
check "the Standalone starts with the saved state" 'start undo && running'
turn_a_knob
check "Options > \"Reset to default state\" is chosen with the mouse" 'reset_to_default'
click_undo
screenshot after-undo
check "after Undo it saves the changed values" \
      'close_normally && saved_state_to "$settings" "$work/undo.kvrp" && [ "$(values_of "$work/undo.kvrp")" = "$(values_of "$work/changed.kvrp")" ]'
check "the state saved is exactly the one saved right after the change" 'cmp "$work/undo.kvrp" "$work/changed.kvrp"'

echo "== a change, the reset, Undo, then a crash"
check "the Standalone starts with the saved state" 'start crash && running'
turn_a_knob
check "Options > \"Reset to default state\" is chosen with the mouse" 'reset_to_default'
click_undo
check "the settings file soon holds the state that plays again, the one from before the reset" \
      'wait_for "saved_state_to \"\$settings\" \"\$work/crash-running.kvrp\" && cmp -s \"\$work/crash-running.kvrp\" \"\$work/changed.kvrp\"" 300'
kill -KILL "$pid"
wait "$pid" 2> /dev/null
check "after the crash the program starts again" 'launch_standalone "$work/crash" && sleep 2 && running'
check "with the state from before the reset, which it saves at the close" \
      'close_normally && saved_state_to "$settings" "$work/crash.kvrp" && cmp "$work/crash.kvrp" "$work/changed.kvrp"'

standalone_test_end
