#!/usr/bin/env bash
# The Standalone application's window position from its settings file, on a virtual X display
# (1400x1000) with a HOME of its own. A position on the screen is where the window opens; one
# off the screen, or numbers no window could have (the ends of a 32-bit integer), are dropped
# and the window opens centred, with no message, no sanitizer report, and the program quits
# normally, leaving a position on the screen in the file.
#
#   run_window_position_test.sh STANDALONE_BINARY
#
# Needs xvfb-run and xdotool. Everything it writes goes into a temporary folder, kept (with
# screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi

for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 2; }
done

if [ "${LMT_STANDALONE_TEST_INNER:-}" != 1 ]; then
  app="$(realpath "$1")"
  [ -x "$app" ] || { echo "no Standalone at $1"; exit 2; }
  LMT_STANDALONE_TEST_INNER=1 exec xvfb-run -a -s "-screen 0 1400x1000x24 -noreset" bash "$0" "$app"
fi

app="$1"
work="$(mktemp -d)"
home="$work/home"
settings="$home/.config/KV Lumentrope.settings"
screen_width=1400
screen_height=1000
failed=0
pid=

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

screenshot() {
  command -v import > /dev/null && import -window root "$work/$1.png" 2> /dev/null
}

start() {
  HOME="$home" "$app" > "$work/out.txt" 2> "$work/err.txt" &
  pid=$!
  main="$(timeout 30 xdotool search --sync --onlyvisible --name '^KV Lumentrope$' 2> /dev/null | head -1)"

  if [ -n "$main" ]; then
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$main")"
  fi
}

running() {
  kill -0 "$pid" 2> /dev/null
}

# The close button, near the window's top right corner, saves the settings and quits.
quit_normally() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $(( X + WIDTH - 12 )) $(( Y + 12 )) click 1
  for _ in $(seq 1 100); do running || break; sleep 0.1; done
  if running; then kill "$pid"; wait "$pid" 2> /dev/null; return 1; fi
  wait "$pid"
}

centred() {
  local dx=$(( X + WIDTH / 2 - screen_width / 2 )) dy=$(( Y + HEIGHT / 2 - screen_height / 2 ))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ]
}

no_sanitizer_report() {
  ! grep -Eq 'runtime error|AddressSanitizer|LeakSanitizer' "$work/err.txt"
}

saved_position_on_screen() {
  local x y
  x="$(grep -o 'name="windowX" val="-\?[0-9]*"' "$settings" | grep -o '\-\?[0-9]*"$' | tr -d '"')"
  y="$(grep -o 'name="windowY" val="-\?[0-9]*"' "$settings" | grep -o '\-\?[0-9]*"$' | tr -d '"')"
  [ -n "$x" ] && [ -n "$y" ] && [ "$x" -ge 0 ] && [ "$x" -lt "$screen_width" ] && [ "$y" -ge 0 ] && [ "$y" -lt "$screen_height" ]
}

write_position() {
  printf '<PROPERTIES><VALUE name="windowX" val="%s"/><VALUE name="windowY" val="%s"/></PROPERTIES>' "$1" "$2" > "$settings"
}

mkdir -p "$home/.config"

echo "== a position on the screen"
write_position 124 132
start
check "the window opens where it was left" '[ -n "$main" ] && running && [ "$X" = 124 ] && [ "$Y" = 132 ]'
check "no sanitizer report" 'no_sanitizer_report'
check "it quits normally" 'quit_normally'

off_screen=(
  "2147483647 -2147483648"
  "-2147483648 2147483647"
  "2147483647 2147483647"
  "-2147483648 -2147483648"
  "5000 300"
  "300 -5000"
  "99999999999 10"
)

for position in "${off_screen[@]}"; do
  read -r x y <<< "$position"
  echo "== windowX $x, windowY $y"
  rm -f "$home/.config"/*
  write_position "$x" "$y"

  start
  [ -n "$main" ] || screenshot "no-window-$x-$y"
  check "$x, $y: the Standalone starts and runs" '[ -n "$main" ] && running'
  check "$x, $y: its window is centred on the screen" '[ -n "$main" ] && centred' || screenshot "not-centred-$x-$y"
  check "$x, $y: no sanitizer report" 'no_sanitizer_report'
  check "$x, $y: no message" '! grep -q "could not be read" "$work/err.txt"'
  check "$x, $y: it quits normally and leaves a position on the screen" 'quit_normally && saved_position_on_screen'
  check "$x, $y: still no sanitizer report" 'no_sanitizer_report'
done

if [ "$failed" = 0 ]; then
  rm -rf "$work"
  echo "all passed"
else
  echo "kept in $work"
fi

exit "$failed"
