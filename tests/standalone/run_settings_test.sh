#!/usr/bin/env bash
# The Standalone application and its settings file, on a virtual X display with a HOME of its
# own. A settings file the program wrote is read at the next start and stays where it is, and
# one holding a state the preset tool wrote gives that state back when the program quits. A
# damaged one (a state size the framework would die on, XML nested too deep for its parser, a
# state whose XML it never returns from, no XML at all, a stray end tag before the only value,
# no state) is set aside beside it, unchanged, the user is told in a message box, and the
# program runs with its defaults, quits normally, writing settings as private as the file set
# aside (0600), and starts cleanly the next time. (A value other than the state that the program cannot read is
# set aside by its key, the rest of the file kept: run_settings_room_test.sh.)
#
#   run_settings_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, xwininfo, perl and stat. Everything it writes goes into a temporary folder,
# kept (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "xwininfo perl stat" "$@"

echo "== a settings file the program wrote"
start_standalone
check "the Standalone starts with no settings file" '[ -n "$main" ] && running && ! unreadable_settings_shown'
check "it quits normally and writes its settings" 'close_past_unreadable_settings && grep -q "name=\"filterState\" val=\"[0-9]*\." "$settings"'
cp "$settings" "$work/written.settings"
start_standalone
check "the settings it wrote are read at the next start, without a message" '[ -n "$main" ] && running && ! unreadable_settings_shown'
check "and stay where they are" '[ -f "$settings" ] && ! ls "$home/.config"/*.unreadable* > /dev/null 2>&1'
close_past_unreadable_settings

echo "== a state the preset tool wrote"
preset_tool --save "$work/state.kvrp" 0=2 19=6.5 7=100 > /dev/null
state="$(framework_base64 "$work/state.kvrp")"
printf 'val="%s"' "$state" > "$work/state.pattern"
settings_holding_state "$work/state.kvrp" > "$settings"
start_standalone
check "a settings file holding that state is read without a message" '[ -n "$main" ] && running && ! unreadable_settings_shown'
check "the program gives the state back when it quits" 'close_past_unreadable_settings && grep -qF -f "$work/state.pattern" "$settings"'

damaged_cases=(
  "a state size of -1|<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>"
  "a state size of two billion|<PROPERTIES><VALUE name=\"filterState\" val=\"2000000000.AAAA\"/></PROPERTIES>"
  "XML nested 20,000 deep|<PROPERTIES>$(printf '<a>%.0s' $(seq 1 20000))"
  "no XML at all|filterState=1.AAAA"
  "a state whose XML the framework's parser never returns from|<PROPERTIES><VALUE name=\"filterState\"><a><?x?>b</a></VALUE></PROPERTIES>"
  "a stray end tag before the only value|<PROPERTIES></x><VALUE name=\"windowX\" val=\"12\"/></PROPERTIES>"
)

for entry in "${damaged_cases[@]}"; do
  what="${entry%%|*}"
  echo "== $what"
  rm -f "$home/.config"/*
  printf '%s' "${entry#*|}" > "$settings"
  chmod 600 "$settings"
  cp "$settings" "$work/damaged.settings"

  start_standalone
  check "$what: the Standalone starts and runs" '[ -n "$main" ] && running'
  check "$what: the user is told in a message box" 'unreadable_settings_come'
  check "$what: the message names the file and where it went" 'grep -q "could not be read" "$work/err.txt" && grep -q "set aside" "$work/err.txt"'
  # Where it stood, nothing or settings the program has written since (a window manager's frame
  # moves the window, whose place the program keeps a second later).
  check "$what: the file is set aside beside it, unchanged" \
        'cmp -s "$work/damaged.settings" "$settings.unreadable" && ! cmp -s "$work/damaged.settings" "$settings"'
  check "$what: the program quits normally and writes default settings, as private as the file set aside" \
        'close_past_unreadable_settings && grep -q "name=\"filterState\"" "$settings" &&
         [ "$(stat -L -c %a "$settings")" = 600 ] && [ "$(stat -L -c %a "$settings.unreadable")" = 600 ]'
  start_standalone
  check "$what: the next start is a clean one" '[ -n "$main" ] && running && ! unreadable_settings_shown'
  close_past_unreadable_settings
done

standalone_test_end
