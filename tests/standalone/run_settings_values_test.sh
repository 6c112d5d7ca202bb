#!/usr/bin/env bash
# The Standalone application and settings files whose damage lies inside a value: a value
# holding XML nested 30,000 deep (escaped, as the framework writes XML values, or plain) under
# each of the keys the program reads and one it does not know, and a file of entities that
# would keep the framework's parser busy for minutes. A damaged plug-in state makes the file
# one the program cannot read: it is set aside whole at the start ("... .unreadable"), the user
# is told in a message box, and the program starts with its defaults. Any other damaged value
# is set aside by its key ("... .set-aside"; as it stood in the file when the program cannot
# read it, as text when it read it but has no room for it), the user is told in a message box
# naming it, and the rest of the file is kept. Either way the window comes, and the program
# ends with exit status 0 by its close button and, at the next start (a clean one), by SIGTERM,
# saving settings it can read again. Entities between the elements cost the parser one pass:
# that file is read at once.
#
#   run_settings_values_test.sh STANDALONE_BINARY
#
# Needs xvfb-run, xdotool, xwininfo and perl. The files are made at run time in a temporary
# folder, kept (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 1 "xwininfo perl" "$@"

# nested_value NAME LEVELS ESCAPED: a settings file whose value NAME holds elements nested
# LEVELS deep, escaped (&lt;a&gt;) or plain (<a>).
nested_value() {
  perl -e '
    my ($name, $levels, $escaped) = @ARGV;
    my ($open, $close) = $escaped ? ("&lt;a&gt;", "&lt;/a&gt;") : ("<a>", "</a>");
    print "<PROPERTIES><VALUE name=\"$name\" val=\"", $open x $levels, $close x $levels, "\"/></PROPERTIES>";' "$@"
}

# 2.4 million entities in one value (12 MB), and as many in the text between the elements,
# which the framework reads in one pass.
entities_in_a_value() {
  perl -e 'print "<PROPERTIES><VALUE name=\"audioSetup\" val=\"", "&amp;" x 2400000, "\"/></PROPERTIES>"'
}

entities_in_text() {
  perl -e 'print "<PROPERTIES>", "&lt;" x 2400000, "<VALUE name=\"shouldMuteInput\" val=\"0\"/></PROPERTIES>"'
}

# Whether a file holds none of the damaged values (their first characters).
holds_no_damage() {
  ! grep -q '&lt;a&gt;&lt;a&gt;\|<a><a>\|&amp;&amp;&amp;' "$1"
}

# Each case: what, the command that makes the file, the key of the damaged value, and how it is
# set aside: "whole" (the file), "as-stood" (the value, byte for byte), "as-read" (its text).
cases=()

for name in audioSetup lastStateFile windowX shouldMuteInput somethingElse; do
  cases+=("XML nested 30,000 deep, escaped, as $name|nested_value $name 30000 1|$name|as-stood")
done

cases+=(
  "XML nested 30,000 deep, escaped, as filterState|nested_value filterState 30000 1|filterState|whole"
  "XML nested 30,000 deep, plain, as audioSetup|nested_value audioSetup 30000 0|audioSetup|as-stood"
  "XML nested 30,000 deep, plain, as somethingElse|nested_value somethingElse 30000 0|somethingElse|as-read"
  "2.4 million entities in a value|entities_in_a_value|audioSetup|as-stood"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r what make name how <<< "$entry"
  echo "== $what"
  rm -f "$home/.config"/*
  eval "$make" > "$settings"
  cp "$settings" "$work/damaged.settings"
  perl -e 'local $/; my $t = <STDIN>; $t =~ s/^<PROPERTIES>//; $t =~ s/<\/PROPERTIES>$//; print $t' \
    < "$settings" > "$work/element.txt"

  start_standalone
  check "$what: the Standalone starts and runs" '[ -n "$main" ] && running'

  if [ "$how" = whole ]; then
    check "$what: the user is told in a message box" 'unreadable_settings_come'
    check "$what: the message names the file and where it went" \
          'grep -q "could not be read" "$work/err.txt" && grep -q "set aside" "$work/err.txt"'
    # Where it stood, nothing or settings the program has written since (a window manager's
    # frame moves the window, whose place the program keeps a second later).
    check "$what: the file is set aside beside it, unchanged" \
          'cmp -s "$work/damaged.settings" "$settings.unreadable" && ! cmp -s "$work/damaged.settings" "$settings"'
    close_past_unreadable_settings 20
  else
    check "$what: the user is told which value was set aside, and no more" \
          'wait_for set_aside_shown 100 && ! unreadable_settings_shown && grep -q "\"$name\"" "$work/err.txt" &&
           grep -qF "$settings.set-aside" "$work/err.txt" && ! grep -q "could not be read" "$work/err.txt"'
    check "$what: the value is kept beside the file, and out of it" \
          'grep -q "name=\"$name\"" "$settings.set-aside" && holds_no_damage "$settings" &&
           ! ls "$home/.config"/*.unreadable* > /dev/null 2>&1 &&
           if [ "$how" = as-stood ]; then holds_bytes "$settings.set-aside" "$work/element.txt";
           else [ "$(setting_text "$name" "$settings.set-aside")" = "$(setting_text "$name" "$work/damaged.settings")" ]; fi'
    dismiss "$SET_ASIDE_TITLE"
    close_normally 20
  fi

  status=$?
  check "$what: the close button saves and quits (exit status $status)" \
        '[ "$status" = 0 ] && grep -q "name=\"filterState\"" "$settings" && holds_no_damage "$settings"'
  check "$what: nothing the sanitizers or the runtime report" '! grep -qi "runtime error\|Sanitizer" "$work/err.txt"'

  start_standalone
  check "$what: the next start is a clean one" '[ -n "$main" ] && running && ! unreadable_settings_shown && ! wait_for set_aside_shown 20'
  kill -TERM "$pid"
  ended 20
  status=$?
  check "$what: SIGTERM saves and quits (exit status $status), and nothing more is set aside" \
        '[ "$status" = 0 ] && grep -q "name=\"filterState\"" "$settings" && [ "$(ls "$home/.config" | wc -l)" = 2 ]'
done

echo "== 2.4 million entities between the elements"
rm -f "$home/.config"/*
entities_in_text > "$settings"
start_standalone
check "entities between the elements: the file is read at once, without a message" \
      '[ -n "$main" ] && running && ! unreadable_settings_shown && [ -f "$settings" ]'
close_normally 20
status=$?
check "entities between the elements: the close button saves and quits (exit status $status)" \
      '[ "$status" = 0 ] && [ "$(setting shouldMuteInput "$settings")" = 0 ] && [ "$(wc -c < "$settings")" -lt 1000000 ]'

standalone_test_end
