#!/usr/bin/env bash
# The Standalone application and settings files whose damage lies inside a value: a value
# holding XML nested 30,000 deep (escaped, as the framework writes XML values, or plain) under
# each of the keys the program reads and one it does not know, and files of entities that
# would keep the framework's parser busy for minutes. Each is set aside at the start, the
# user is told in a message box, the window comes, and the program ends with exit status 0 by
# its close button and, at the next start, by SIGTERM, saving settings it can read again.
# Entities between the elements cost the parser one pass: that file is read at once.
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

cases=()

for name in audioSetup filterState lastStateFile windowX shouldMuteInput somethingElse; do
  cases+=("XML nested 30,000 deep, escaped, as $name|nested_value $name 30000 1")
done

cases+=(
  "XML nested 30,000 deep, plain, as audioSetup|nested_value audioSetup 30000 0"
  "XML nested 30,000 deep, plain, as somethingElse|nested_value somethingElse 30000 0"
  "2.4 million entities in a value|entities_in_a_value"
)

for entry in "${cases[@]}"; do
  what="${entry%%|*}"
  echo "== $what"
  rm -f "$home/.config"/*
  eval "${entry#*|}" > "$settings"
  cp "$settings" "$work/damaged.settings"

  start_standalone
  check "$what: the Standalone starts and runs" '[ -n "$main" ] && running'
  check "$what: the user is told in a message box" 'unreadable_settings_come'
  check "$what: the message names the file and where it went" \
        'grep -q "could not be read" "$work/err.txt" && grep -q "set aside" "$work/err.txt"'
  # Where it stood, nothing or settings the program has written since (a window manager's frame
  # moves the window, whose place the program keeps a second later).
  check "$what: the file is set aside beside it, unchanged" \
        'cmp -s "$work/damaged.settings" "$settings.unreadable" && ! cmp -s "$work/damaged.settings" "$settings"'
  close_past_unreadable_settings 20
  status=$?
  check "$what: the close button saves and quits (exit status $status)" \
        '[ "$status" = 0 ] && grep -q "name=\"filterState\"" "$settings"'
  check "$what: nothing the sanitizers or the runtime report" '! grep -qi "runtime error\|Sanitizer" "$work/err.txt"'

  start_standalone
  check "$what: the next start is a clean one" '[ -n "$main" ] && running && ! unreadable_settings_shown'
  kill -TERM "$pid"
  ended 20
  status=$?
  check "$what: SIGTERM saves and quits (exit status $status)" \
        '[ "$status" = 0 ] && grep -q "name=\"filterState\"" "$settings"'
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
