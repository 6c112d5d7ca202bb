#!/usr/bin/env bash
# The Standalone's Options > "Reset to default state", chosen with the mouse on a virtual X
# display with a HOME of its own, after a change made with the mouse (a knob turned with the
# wheel): the program keeps running and saves, when it is closed, exactly the state a fresh
# instance saves. The reset is one undo step: the editor's undo button, clicked right after
# it, brings back the state from before it, and the program then saves exactly the state a
# close right after the same change saves (values, snapshot banks and preset name).
#
#   run_reset_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, perl and imagemagick. Everything it writes goes into a temporary
# folder, kept (with screenshots) when a check fails.
set -uo pipefail

if [ $# -lt 2 ] || [ "$1" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi

for tool in xvfb-run xdotool perl import convert; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 2; }
done

if [ "${LMT_STANDALONE_TEST_INNER:-}" != 1 ]; then
  app="$(realpath "$1")"
  tool="$(realpath "$2")"
  [ -x "$app" ] || { echo "no Standalone at $1"; exit 2; }
  [ -x "$tool" ] || { echo "no preset tool at $2"; exit 2; }
  LMT_STANDALONE_TEST_INNER=1 exec xvfb-run -a -s "-screen 0 1400x1000x24 -noreset" bash "$0" "$app" "$tool"
fi

app="$1"
tool="$2"
work="$(mktemp -d)"
failed=0
pid=
main=

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; screenshot "fail-$RANDOM"; fi
}

screenshot() {
  import -window root "$work/$1.png" 2> /dev/null
}

# The value of one setting in a properties file.
setting() {
  perl -ne 'print "$1\n" if /<VALUE name="'"$1"'" val="([^"]*)"/' "$2"
}

# The plug-in's state in a settings file, written to a preset file: the framework's Base64
# form (size, dot, six bits at a time from the lowest bit up, in its own alphabet) decoded.
saved_state_to() {
  local encoded
  encoded="$(setting filterState "$settings")"
  [ -n "$encoded" ] || return 1
  printf '%s' "$encoded" | perl -e '
    my ($size, $chars) = (<STDIN> =~ /^(\d+)\.(.*)$/s) or exit 1;
    my $alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    my @bytes = (0) x $size;
    my $bit = 0;
    for my $c (split //, $chars) {
      my $v = index ($alphabet, $c);
      for my $k (0 .. 5) {
        my $p = $bit + $k;
        last if int ($p / 8) >= $size;
        $bytes[int ($p / 8)] |= 1 << ($p % 8) if ($v >> $k) & 1;
      }
      $bit += 6;
    }
    print pack ("C*", @bytes);' > "$1"
}

# The framework's Base64 form of a file, as the settings file holds a state.
framework_base64() {
  perl -e '
    local $/; my @b = unpack ("C*", <STDIN>);
    my $alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    my $out = scalar (@b) . ".";
    for (my $c = 0; $c < int ((@b * 8 + 5) / 6); ++$c) {
      my $v = 0;
      for my $k (0 .. 5) { my $p = $c * 6 + $k; $v |= 1 << $k if int ($p / 8) < @b && ($b[int ($p / 8)] >> ($p % 8)) & 1; }
      $out .= substr ($alphabet, $v, 1);
    }
    print $out;' < "$1"
}

values_of() {
  HOME="$work" "$tool" "$1"
}

running() {
  kill -0 "$pid" 2> /dev/null
}

# Waits (up to 20 s) until the condition holds.
wait_for() {
  for _ in $(seq 1 200); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

# A HOME whose settings hold the start state (or no state at all: "fresh").
start() {
  home="$work/$1/home"
  settings="$home/.config/KV Lumentrope.settings"
  mkdir -p "$home/.config"
  [ "$1" = fresh ] || printf '<PROPERTIES><VALUE name="filterState" val="%s"/></PROPERTIES>' "$start_base64" > "$settings"
  HOME="$home" "$app" > "$work/$1/out.txt" 2> "$work/$1/err.txt" &
  pid=$!
  main="$(timeout 30 xdotool search --sync --onlyvisible --name '^KV Lumentrope$' 2> /dev/null | head -1)"
  [ -n "$main" ] || return 1
  xdotool windowmove --sync "$main" 0 0
  wait_for 'window_at_origin' && sleep 2 && locate_menu_bar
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

# Turns the first EQ band's gain in the parameter panel with the mouse wheel, as a user does.
KNOB_X=195
KNOB_FROM_BOTTOM=22
turn_a_knob() {
  xdotool mousemove $(( win_x + KNOB_X )) $(( win_y + win_h - KNOB_FROM_BOTTOM ))
  sleep 0.3
  for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
  sleep 1.5
}

# The open popup menu (a window of its own).
menu_window() {
  xdotool search --onlyvisible --name '^menu$' 2> /dev/null | head -1
}

# Options (the button at the left of the title bar), then the menu's last item, clicked.
reset_to_default() {
  xdotool mousemove $(( win_x + 30 )) $(( win_y + 12 )) click 1
  wait_for '[ -n "$(menu_window)" ]' || return 1
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(menu_window)")"
  xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - LAST_ITEM_FROM_BOTTOM ))
  sleep 0.5
  xdotool click 1
  wait_for '[ -z "$(menu_window)" ]' && sleep 1.5
}

click_undo() {
  xdotool mousemove $(( win_x + UNDO_X )) $(( bar_y + UNDO_BELOW_BAR_TOP ))
  sleep 0.3
  xdotool click 1
  sleep 1.5
}

# The close button saves the state and quits.
close_normally() {
  xdotool mousemove $(( win_x + win_w - 12 )) $(( win_y + 12 )) click 1
  wait_for '! running' || { kill -KILL "$pid"; wait "$pid" 2> /dev/null; return 1; }
  wait "$pid"
}

MENU_BAR_COLOUR=252629
LAST_ITEM_FROM_BOTTOM=14
UNDO_X=366
UNDO_BELOW_BAR_TOP=14

HOME="$work" "$tool" --save "$work/start.kvrp" 19=6.5 > /dev/null
start_base64="$(framework_base64 "$work/start.kvrp")"
default_values="$(HOME="$work" "$tool" --save "$work/default.kvrp" > /dev/null && values_of "$work/default.kvrp")"

echo "== a fresh instance"
check "the Standalone starts without a saved state" 'start fresh && running'
check "it saves a state when it is closed" 'close_normally && saved_state_to "$work/fresh.kvrp"'

echo "== a change"
check "the Standalone starts with the saved state" 'start changed && running'
turn_a_knob
check "the turned knob is in the state saved at the close" \
      'close_normally && saved_state_to "$work/changed.kvrp" && [ "$(values_of "$work/changed.kvrp")" != "$(values_of "$work/start.kvrp")" ]'

echo "== a change, then the reset"
check "the Standalone starts with the saved state" 'start reset && running'
turn_a_knob
check "Options > \"Reset to default state\" is chosen with the mouse" 'reset_to_default'
check "after the reset it is still running" 'running'
screenshot after-reset
check "it saves the default values when it is closed" \
      'close_normally && saved_state_to "$work/reset.kvrp" && [ "$(values_of "$work/reset.kvrp")" = "$default_values" ]'
check "the state saved is exactly a fresh instance's" 'cmp "$work/reset.kvrp" "$work/fresh.kvrp"'

echo "== a change, the reset, then Undo"
check "the Standalone starts with the saved state" 'start undo && running'
turn_a_knob
check "Options > \"Reset to default state\" is chosen with the mouse" 'reset_to_default'
click_undo
screenshot after-undo
check "after Undo it saves the changed values" \
      'close_normally && saved_state_to "$work/undo.kvrp" && [ "$(values_of "$work/undo.kvrp")" = "$(values_of "$work/changed.kvrp")" ]'
check "the state saved is exactly the one saved right after the change" 'cmp "$work/undo.kvrp" "$work/changed.kvrp"'

if [ "$failed" = 0 ]; then
  rm -rf "$work"
  echo "all passed"
else
  echo "kept in $work"
fi

exit "$failed"
