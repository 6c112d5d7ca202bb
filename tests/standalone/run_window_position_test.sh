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

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 1 "" "$@"

# Starts the Standalone; X, Y, WIDTH and HEIGHT are then its window's place and size.
start() {
  start_standalone && eval "$(xdotool getwindowgeometry --shell "$main")"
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

echo "== a position on the screen"
write_position 124 132
start
check "the window opens where it was left" '[ -n "$main" ] && running && [ "$X" = 124 ] && [ "$Y" = 132 ]'
check "no sanitizer report" 'no_sanitizer_report'
check "it quits normally" 'close_normally 10'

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
  check "$x, $y: the Standalone starts and runs" '[ -n "$main" ] && running'
  check "$x, $y: its window is centred on the screen" '[ -n "$main" ] && centred'
  check "$x, $y: no sanitizer report" 'no_sanitizer_report'
  check "$x, $y: no message" '! grep -q "could not be read" "$work/err.txt"'
  check "$x, $y: it quits normally and leaves a position on the screen" 'close_normally 10 && saved_position_on_screen'
  check "$x, $y: still no sanitizer report" 'no_sanitizer_report'
done

standalone_test_end
