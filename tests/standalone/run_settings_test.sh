#!/usr/bin/env bash
# The Standalone application and its settings file, on a virtual X display with a HOME of its
# own. A settings file the program wrote is read at the next start and stays where it is, and
# one holding a state the preset tool wrote gives that state back when the program quits. A
# damaged one (a state size the framework would die on, XML nested too deep for its parser,
# no XML at all) is set aside beside it, unchanged, the user is told in a message box, and the
# program runs with its defaults, quits normally and starts cleanly the next time.
#
#   run_settings_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool and xwininfo. Everything it writes goes into a temporary folder, kept
# (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

if [ $# -lt 2 ] || [ "$1" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi

for tool in xvfb-run xdotool xwininfo; do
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
home="$work/home"
settings="$home/.config/KV Lumentrope.settings"
failed=0
pid=

# A file's bytes in juce::MemoryBlock::toBase64Encoding form: the size, a dot, then six bits at
# a time from the lowest bit up, in the framework's own alphabet.
framework_base64() {
  od -An -v -tu1 "$1" | awk '
    { for (i = 1; i <= NF; ++i) b[n++] = $i }
    END {
      alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
      out = n "."
      for (c = 0; c < int ((n * 8 + 5) / 6); ++c) {
        v = 0
        for (k = 0; k < 6; ++k) {
          p = c * 6 + k
          if (int (p / 8) < n && int (b[int (p / 8)] / 2 ^ (p % 8)) % 2) v += 2 ^ k
        }
        out = out substr (alphabet, v + 1, 1)
      }
      print out
    }'
}

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

screenshot() {
  command -v import > /dev/null && import -window root "$work/$1.png" 2> /dev/null
}

window_of() {
  timeout 30 xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | head -1
}

alert_shown() {
  xwininfo -root -tree | grep -q '"The settings could not be read."'
}

# Clicks at a point of a window given as a fraction of its width and an offset from a corner.
click_in() {
  local id="$1" dx="$2" dy="$3" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $(( dx < 0 ? X + WIDTH + dx : X + dx )) $(( dy < 0 ? Y + HEIGHT + dy : Y + dy )) click 1
}

start() {
  HOME="$home" "$app" > "$work/out.txt" 2> "$work/err.txt" &
  pid=$!
  main="$(window_of '^KV Lumentrope$')"
  [ -n "$main" ] && sleep 2
}

running() {
  kill -0 "$pid" 2> /dev/null
}

# Dismisses the message box (its one button sits in the middle of its bottom edge), then
# closes the window with its close button, which saves the settings and quits.
quit_normally() {
  local alert
  alert="$(xdotool search --onlyvisible --name '^The settings could not be read.$' 2> /dev/null | head -1)"

  if [ -n "$alert" ]; then
    eval "$(xdotool getwindowgeometry --shell "$alert")"
    xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 34 )) click 1
    sleep 1
  fi

  click_in "$main" -12 12
  for _ in $(seq 1 100); do running || break; sleep 0.1; done
  if running; then kill "$pid"; wait "$pid" 2> /dev/null; return 1; fi
  wait "$pid"
}

mkdir -p "$home/.config"

echo "== a settings file the program wrote"
start
check "the Standalone starts with no settings file" '[ -n "$main" ] && running && ! alert_shown'
check "it quits normally and writes its settings" 'quit_normally && grep -q "name=\"filterState\" val=\"[0-9]*\." "$settings"'
cp "$settings" "$work/written.settings"
start
check "the settings it wrote are read at the next start, without a message" '[ -n "$main" ] && running && ! alert_shown'
check "and stay where they are" '[ -f "$settings" ] && ! ls "$home/.config"/*.unreadable* > /dev/null 2>&1'
quit_normally

echo "== a state the preset tool wrote"
HOME="$work" "$tool" --save "$work/state.kvrp" 0=2 19=6.5 7=100 > /dev/null
state="$(framework_base64 "$work/state.kvrp")"
printf 'val="%s"' "$state" > "$work/state.pattern"
printf '<PROPERTIES><VALUE name="filterState" val="%s"/></PROPERTIES>' "$state" > "$settings"
start
check "a settings file holding that state is read without a message" '[ -n "$main" ] && running && ! alert_shown'
check "the program gives the state back when it quits" 'quit_normally && grep -qF -f "$work/state.pattern" "$settings"'

damaged_cases=(
  "a state size of -1|<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>"
  "a state size of two billion|<PROPERTIES><VALUE name=\"filterState\" val=\"2000000000.AAAA\"/></PROPERTIES>"
  "XML nested 20,000 deep|<PROPERTIES>$(printf '<a>%.0s' $(seq 1 20000))"
  "no XML at all|filterState=1.AAAA"
)

for entry in "${damaged_cases[@]}"; do
  what="${entry%%|*}"
  echo "== $what"
  rm -f "$home/.config"/*
  printf '%s' "${entry#*|}" > "$settings"
  cp "$settings" "$work/damaged.settings"

  start
  [ -n "$main" ] || screenshot "no-window"
  check "$what: the Standalone starts and runs" '[ -n "$main" ] && running'
  check "$what: the user is told in a message box" 'alert_shown' || screenshot "no-message"
  check "$what: the message names the file and where it went" 'grep -q "could not be read" "$work/err.txt" && grep -q "set aside" "$work/err.txt"'
  check "$what: the file is set aside beside it, unchanged" \
        'cmp -s "$work/damaged.settings" "$settings.unreadable" && [ ! -f "$settings" ]'
  check "$what: the program quits normally and writes default settings" \
        'quit_normally && grep -q "name=\"filterState\"" "$settings"'
  start
  check "$what: the next start is a clean one" '[ -n "$main" ] && running && ! alert_shown'
  quit_normally
done

if [ "$failed" = 0 ]; then
  rm -rf "$work"
  echo "all passed"
else
  echo "kept in $work"
fi

exit "$failed"
