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

if [ $# -lt 2 ] || [ "$1" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi

for tool in xvfb-run xdotool perl; do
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

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

screenshot() {
  command -v import > /dev/null && import -window root "$work/$1.png" 2> /dev/null
}

# The value of one setting in a properties file.
setting() {
  perl -ne 'print "$1\n" if /<VALUE name="'"$1"'" val="([^"]*)"/' "$2"
}

# The plug-in's state in a settings file as the values the preset tool prints: the
# framework's Base64 form (size, dot, six bits at a time from the lowest bit up, in its own
# alphabet) decoded into a preset file first.
state_values() {
  local encoded
  encoded="$(setting filterState "$1")"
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
    print pack ("C*", @bytes);' > "$work/state.kvrp" || return 1
  HOME="$work" "$tool" "$work/state.kvrp"
}

start() {
  HOME="$home" "$app" > "$work/out.txt" 2> "$work/err.txt" &
  pid=$!
  main="$(timeout 30 xdotool search --sync --onlyvisible --name '^KV Lumentrope$' 2> /dev/null | head -1)"
  [ -n "$main" ] && sleep 2
}

running() {
  kill -0 "$pid" 2> /dev/null
}

# Waits for the program to end by itself; gives its exit status (killed after 20 s).
ended() {
  for _ in $(seq 1 200); do running || break; sleep 0.1; done
  if running; then kill -KILL "$pid"; wait "$pid" 2> /dev/null; return 1; fi
  wait "$pid"
}

# Turns the first EQ band's gain in the parameter panel with the mouse wheel, as a user does.
KNOB_X=195
KNOB_FROM_BOTTOM=22
turn_a_knob() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $(( X + KNOB_X )) $(( Y + HEIGHT - KNOB_FROM_BOTTOM ))
  sleep 0.3
  for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
  sleep 1
}

HOME="$work" "$tool" --save "$work/start.kvrp" 19=6.5 > /dev/null
start_state="$(HOME="$work" "$tool" "$work/start.kvrp")"

for signal in TERM INT HUP; do
  echo "== SIG$signal"
  home="$work/$signal/home"
  private="$work/$signal/private"
  settings="$home/.config/KV Lumentrope.settings"
  real="$private/lumentrope.settings"
  mkdir -p "$home/.config" "$private"
  (cd "$work" && printf '<PROPERTIES><VALUE name="filterState" val="%s"/></PROPERTIES>' \
     "$(perl -e '
         local $/; my @b = unpack ("C*", <STDIN>);
         my $alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
         my $out = scalar (@b) . ".";
         for (my $c = 0; $c < int ((@b * 8 + 5) / 6); ++$c) {
           my $v = 0;
           for my $k (0 .. 5) { my $p = $c * 6 + $k; $v |= 1 << $k if int ($p / 8) < @b && ($b[int ($p / 8)] >> ($p % 8)) & 1; }
           $out .= substr ($alphabet, $v, 1);
         }
         print $out;' < start.kvrp)" > "$real")
  chmod 600 "$real"
  ln -s "../../private/lumentrope.settings" "$settings"

  start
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

  start
  check "SIG$signal: the next start comes up with the change" '[ -n "$main" ] && running'
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $(( X + WIDTH - 12 )) $(( Y + 12 )) click 1
  ended
  check "SIG$signal: a normal close keeps it" '[ "$(state_values "$real")" = "$after_signal" ]'
  check "SIG$signal: and writes through the link, keeping the mode" \
        '[ -L "$settings" ] && [ "$(stat -c %a "$real")" = 600 ] && [ -z "$(ls -A "$home/.config" | grep -v "^KV Lumentrope.settings$")" ]'
done

if [ "$failed" = 0 ]; then
  rm -rf "$work"
  echo "all passed"
else
  echo "kept in $work"
fi

exit "$failed"
