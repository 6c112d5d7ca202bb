#!/usr/bin/env bash
# The Standalone application and settings files that hold, beside a saved state, a value of
# another program that leaves no room for the program's own: one of 510 elements (106 KB, as
# the value's element, as the framework writes XML), and one that brings the file near 16 MiB.
# The start takes the file, sets that value aside beside it ("... .set-aside") and names it in
# a message box; a knob turned with the mouse wheel is written while the program runs and at
# its close; the next start takes that session without a message and sets nothing more aside.
#
#   run_settings_room_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, xwininfo and perl. Everything it writes goes into a temporary
# folder, kept (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "xwininfo perl" "$@"

SET_ASIDE_TITLE="Some settings were set aside."

HOME="$work" "$tool" --save "$work/start.kvrp" 19=6.5 > /dev/null
start_state="$(values_of "$work/start.kvrp")"

# with_foreign_value SHAPE: the settings holding another program's value: alone (a file of 510
# elements has room for no other), or after the start state, up to 4 KB short of 16 MiB.
with_foreign_value() {
  framework_base64 "$work/start.kvrp" > "$work/start.base64"
  perl -e '
    my ($shape, $stateFile) = @ARGV;
    open (my $in, "<", $stateFile) or die; my $state = <$in>;
    if ($shape eq "elements") {
      print "<PROPERTIES><VALUE name=\"otherTool\"><r>", ("<e a=\"" . ("x" x 200) . "\"/>") x 509, "</r></VALUE></PROPERTIES>";
    } else {
      my $head = "<PROPERTIES><VALUE name=\"filterState\" val=\"$state\"/><VALUE name=\"otherTool\" val=\"";
      my $tail = "\"/></PROPERTIES>";
      print $head, "x" x (16 * 1024 * 1024 - 4096 - length ($head) - length ($tail)), $tail;
    }' "$1" "$work/start.base64"
}

set_aside_shown() {
  [ -n "$(window_named "$SET_ASIDE_TITLE")" ]
}

for shape in elements size; do
  case "$shape" in
    elements) what="a value of 510 elements" ;;
    size) what="a value near 16 MiB" ;;
  esac
  echo "== $what"
  rm -rf "$home/.config"/*
  with_foreign_value "$shape" > "$settings"

  start_standalone
  check "$what: the Standalone starts with the settings it holds" \
        '[ -n "$main" ] && running && ! unreadable_settings_shown && { [ "$shape" = elements ] || [ "$(state_values "$settings")" = "$start_state" ]; }'
  check "$what: the user is told which value was set aside" \
        'wait_for set_aside_shown 100 && grep -q "\"otherTool\"" "$work/err.txt" && grep -qF "$settings.set-aside" "$work/err.txt"'
  check "$what: the value is kept beside the file, and out of it" \
        'grep -q "name=\"otherTool\"" "$settings.set-aside" && ! grep -q "otherTool" "$settings"'
  dismiss "$SET_ASIDE_TITLE"

  wait_for '[ -n "$(state_values "$settings")" ]' 50
  before="$(state_values "$settings")"
  turn_a_knob
  check "$what: the turned knob is written while the program runs" \
        'wait_for "[ -n \"\$(state_values \"\$settings\")\" ] && [ \"\$(state_values \"\$settings\")\" != \"\$before\" ]" 100'
  turned="$(state_values "$settings")"
  close_normally 20
  status=$?
  check "$what: the close button saves and quits (exit status $status)" \
        '[ "$status" = 0 ] && [ "$(state_values "$settings")" = "$turned" ] && ! grep -q "could not be saved" "$work/err.txt"'

  start_standalone
  check "$what: the next start takes the session without a message" \
        '[ -n "$main" ] && running && ! unreadable_settings_shown && ! set_aside_shown && [ "$(state_values "$settings")" = "$turned" ]'
  close_normally 20
  status=$?
  check "$what: nothing more is set aside, and the session stays (exit status $status)" \
        '[ "$status" = 0 ] && [ "$(state_values "$settings")" = "$turned" ] && [ "$(ls "$home/.config" | wc -l)" = 2 ]'
  check "$what: nothing the sanitizers or the runtime report" '! grep -qi "runtime error\|Sanitizer" "$work/err.txt"'
done

standalone_test_end
