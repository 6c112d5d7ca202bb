#!/usr/bin/env bash
# The Standalone application and settings files it cannot take whole as they stand, a private
# (0600) file each, holding a saved state (the session: the state and a last state file) unless
# told otherwise:
# - a value of another program alone that leaves no room for the program's own: one of 510
#   elements (106 KB, as the value's element, as the framework writes XML);
# - the session beside a value of another program that brings the file near 16 MiB, one of 510
#   elements (the file then crosses the bound of 512 elements), one of 2,000 elements, four
#   of 150 elements each (which cross that bound together), or a value the framework's parser
#   never returns from (13 bytes);
# - the session with an audio setup the framework's parser never returns from;
# - the session after a comment of 9 KB, or with an attribute of 9 KB on the document element
#   (the framework's first look at a file reads 8,192 bytes: it saw no settings there);
# - the session with a last state file named "Mix <v2> & master.state";
# - the session after a stray end tag, with stray end tags between its values, or after them
#   (the framework's parser ends the settings at the first end tag, and reads no value after
#   it); after 520 small values of another program; after a document type.
# The start takes the session and every value that fits: a value it has no room for, or cannot
# read, is set aside beside the file ("... .set-aside", as private as the file; one it cannot
# read byte for byte as it stood) and named in a message box, and no more is said. A knob
# turned with the mouse wheel is written while the program runs and at its close; the next
# start takes that session without a message and sets nothing more aside.
# Then the same values set aside again where a file of them was left by an earlier version,
# open to all: it is kept, no more open than the settings. And Options > "Save current
# state..." as "Mix <v2> & master.state", twice: the settings keep that last state file, and
# nothing is set aside.
#
#   run_settings_room_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, xwininfo, perl and stat. Everything it writes goes into a temporary
# folder, kept (with screenshots, where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "xwininfo perl stat" "$@"

ODD_STATE_FILE="Mix <v2> & master.state"

preset_tool --save "$work/start.kvrp" 19=6.5 > /dev/null
start_state="$(values_of "$work/start.kvrp")"
framework_base64 "$work/start.kvrp" > "$work/start.base64"

# settings_of SHAPE: the settings file of that shape. The value element a check looks for byte
# for byte in what is set aside goes to $work/element.txt.
settings_of() {
  perl -e '
    my ($shape, $stateFile, $elementFile, $oddStateFile) = @ARGV;
    open (my $in, "<", $stateFile) or die; my $state = <$in>;
    sub attribute { my $t = shift; $t =~ s/&/&amp;/g; $t =~ s/</&lt;/g; $t =~ s/>/&gt;/g; $t =~ s/"/&quot;/g; $t }
    sub elements { my ($name, $n) = @_; "<VALUE name=\"$name\"><r>" . ("<e a=\"" . ("x" x 200) . "\"/>") x ($n - 1) . "</r></VALUE>" }
    my $lastStateFile = $shape eq "odd-state-file" ? "/home/me/sessions/$oddStateFile" : "/home/me/sessions/mix.state";
    my $audioSetup = "";
    my $between = $shape eq "stray-between" ? "</VALUE></x>" : "";
    my $session = "<VALUE name=\"shouldMuteInput\" val=\"1\"/>$between<VALUE name=\"filterState\" val=\"$state\"/>"
                . "<VALUE name=\"lastStateFile\" val=\"" . attribute ($lastStateFile) . "\"/>";
    my ($before, $rootAttributes, $atStart, $others, $element) = ("", "", "", "", "");
    my $toolName = "<VALUE name=\"toolName\" val=\"R&amp;B tools\"/>";

    if ($shape eq "alone-510") {
      print "<PROPERTIES>", elements ("otherTool", 510), "</PROPERTIES>";
      exit 0;
    }

    if ($shape eq "near-16-mib") {
      my $head = "<PROPERTIES><VALUE name=\"filterState\" val=\"$state\"/><VALUE name=\"otherTool\" val=\"";
      my $tail = "\"/></PROPERTIES>";
      print $head, "x" x (16 * 1024 * 1024 - 4096 - length ($head) - length ($tail)), $tail;
      exit 0;
    }

    if ($shape eq "session-510")            { $others = elements ("otherTool", 510); }
    elsif ($shape eq "session-2000")        { $element = elements ("otherTool", 2000); $others = $element; }
    elsif ($shape eq "four-of-150")         { $others = join ("", map { elements ("tool$_", 150) } 1 .. 4); }
    elsif ($shape eq "never-returns")       { $element = "<VALUE name=\"otherTool\"><P><?x?>a</P></VALUE>"; $others = $element . $toolName; }
    elsif ($shape eq "audio-never-returns") { $element = "<VALUE name=\"audioSetup\" val=\"&lt;P&gt;&lt;?x?&gt;a&lt;/P&gt;\"/>"; $audioSetup = $element; }
    elsif ($shape eq "comment-9k")          { $before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " . ("n" x 9000) . " -->\n"; $others = $toolName; }
    elsif ($shape eq "attribute-9k")        { $rootAttributes = " note=\"" . ("n" x 9000) . "\""; $others = $toolName; }
    elsif ($shape eq "odd-state-file")      { $others = $toolName; }
    elsif ($shape eq "stray-before")        { $atStart = "</x>"; $others = $toolName; }
    elsif ($shape eq "stray-between")       { $others = $toolName; }
    elsif ($shape eq "stray-after")         { $others = $toolName . "</x></VALUE>"; }
    elsif ($shape eq "over-512")            { $atStart = join ("", map { "<VALUE name=\"v$_\" val=\"$_\"/>\n" } 0 .. 519);
                                              $element = "<VALUE name=\"v519\" val=\"519\"/>"; }
    elsif ($shape eq "doctype")             { $before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES>\n"; $others = $toolName; }
    else { die "no shape $shape"; }

    open (my $out, ">", $elementFile) or die; print $out $element; close $out;
    print $before, "<PROPERTIES$rootAttributes>", $atStart, $audioSetup, $session, $others, "</PROPERTIES>";' \
    "$1" "$work/start.base64" "$work/element.txt" "$ODD_STATE_FILE"
}


mode_of() {
  stat -L -c %a "$1"
}

set_aside_files() {
  ls "$home/.config" | grep -c '\.set-aside$'
}

# Each shape: what is set aside (a key, "as-read" when the program read it and had no room for
# it, "as-stood" when it could not read it), the foreign values kept (space separated), and
# whether the file holds the session.
shapes=(
  "alone-510|otherTool|as-read||0"
  "near-16-mib|otherTool|as-read||1"
  "session-510|otherTool|as-read||1"
  "session-2000|otherTool|as-stood||1"
  "four-of-150|||tool1 tool2 tool3 tool4|1"
  "never-returns|otherTool|as-stood|toolName|1"
  "audio-never-returns|audioSetup|as-stood||1"
  "comment-9k|||toolName|1"
  "attribute-9k|||toolName|1"
  "odd-state-file|||toolName|1"
  "stray-before|||toolName|1"
  "stray-between|||toolName|1"
  "stray-after|||toolName|1"
  "over-512|v519|as-stood|v0|1"
  "doctype|||toolName|1"
)

for entry in "${shapes[@]}"; do
  IFS='|' read -r shape key how kept hasSession <<< "$entry"
  what="$shape"
  echo "== $what"
  rm -rf "$home/.config"/*
  settings_of "$shape" > "$settings"
  chmod 600 "$settings"
  cp "$settings" "$work/original.settings"
  expected_files=1
  [ -n "$key" ] && expected_files=2

  start_standalone
  # A state the start did not take is followed by the default one a moment later.
  sleep 2
  check "$what: the Standalone starts with the settings it holds" \
        '[ -n "$main" ] && running && ! unreadable_settings_shown && ! ls "$home/.config"/*.unreadable* > /dev/null 2>&1 &&
         { [ "$hasSession" = 0 ] || [ "$(state_values "$settings")" = "$start_state" ]; }'

  if [ -n "$key" ]; then
    check "$what: the user is told which value was set aside" \
          'wait_for set_aside_shown 100 && grep -q "\"$key\"" "$work/err.txt" && grep -qF "$settings.set-aside" "$work/err.txt"'
    check "$what: the value is kept beside the file, and out of it" \
          'grep -q "name=\"$key\"" "$settings.set-aside" && ! grep -q "name=\"$key\"" "$settings" &&
           { [ "$how" = as-read ] || holds_bytes "$settings.set-aside" "$work/element.txt"; }'
    check "$what: what is set aside is as private as the settings" \
          '[ "$(mode_of "$settings.set-aside")" = 600 ] && [ "$(mode_of "$settings")" = 600 ]'
    dismiss "$SET_ASIDE_TITLE"
  else
    check "$what: nothing is set aside, and nothing is said" \
          '! wait_for set_aside_shown 30 && [ "$(set_aside_files)" = 0 ] && ! grep -q "set aside" "$work/err.txt"'
  fi

  for value in $kept; do
    check "$what: the value \"$value\" is kept" 'grep -q "name=\"$value\"" "$settings"'
  done

  [ "$shape" = odd-state-file ] && check "$what: the last state file is kept as it is" \
        '[ "$(setting_text lastStateFile "$settings")" = "/home/me/sessions/$ODD_STATE_FILE" ]'

  wait_for '[ -n "$(state_values "$settings")" ]' 50
  before="$(state_values "$settings")"
  turn_a_knob
  check "$what: the turned knob is written while the program runs" \
        'wait_for "[ -n \"\$(state_values \"\$settings\")\" ] && [ \"\$(state_values \"\$settings\")\" != \"\$before\" ]" 100'
  # A write while the knob turns may hold a step of the turn (on a busy machine its last notches
  # come later): the close saves the state that plays, the whole turn.
  close_normally 20
  status=$?
  check "$what: the close button saves and quits (exit status $status)" \
        '[ "$status" = 0 ] && [ -n "$(state_values "$settings")" ] && [ "$(state_values "$settings")" != "$before" ] &&
         ! grep -q "could not be saved" "$work/err.txt"'
  turned="$(state_values "$settings")"

  for value in $kept; do
    check "$what: the value \"$value\" is still kept after the close" 'grep -q "name=\"$value\"" "$settings"'
  done

  start_standalone
  check "$what: the next start takes the session without a message" \
        '[ -n "$main" ] && running && ! unreadable_settings_shown && ! set_aside_shown && [ "$(state_values "$settings")" = "$turned" ]'
  close_normally 20
  status=$?
  check "$what: nothing more is set aside, and the session stays (exit status $status)" \
        '[ "$status" = 0 ] && [ "$(state_values "$settings")" = "$turned" ] && [ "$(ls "$home/.config" | wc -l)" = "$expected_files" ] &&
         [ "$(mode_of "$settings")" = 600 ]'
  check "$what: nothing the sanitizers or the runtime report" '! grep -qi "runtime error\|Sanitizer" "$work/err.txt"'
done

echo "== the same values set aside again, where an earlier version left a file of them open to all"
what="set aside again"
rm -rf "$home/.config"/*
settings_of session-2000 > "$settings"
chmod 600 "$settings"
cp "$settings" "$work/original.settings"
start_standalone
check "$what: the value is set aside" 'wait_for set_aside_shown 100 && [ "$(set_aside_files)" = 1 ]'
dismiss "$SET_ASIDE_TITLE"
close_normally 20
cp "$settings.set-aside" "$work/first.set-aside"
chmod 644 "$settings.set-aside"
cp "$work/original.settings" "$settings"
chmod 600 "$settings"
start_standalone
check "$what: the user is told again, and the file left is the one kept" \
      'wait_for set_aside_shown 100 && [ "$(set_aside_files)" = 1 ] && cmp -s "$settings.set-aside" "$work/first.set-aside"'
check "$what: it is no more open than the settings" '[ "$(mode_of "$settings.set-aside")" = 600 ]'
dismiss "$SET_ASIDE_TITLE"
close_normally 20

echo "== Save current state... as \"$ODD_STATE_FILE\", twice"
rm -rf "$home/.config"/*
settings_holding_state "$work/start.kvrp" > "$settings"
mkdir -p "$work/states"
odd_path="$work/states/$ODD_STATE_FILE"
start_standalone
check "the Standalone starts with the saved state" '[ -n "$main" ] && running && ! unreadable_settings_shown'

for attempt in first second; do
  [ "$attempt" = second ] && turn_a_knob
  check "the $attempt save: Options > \"Save current state...\" opens the file dialog" \
        'choose_option "$SAVE_STATE_ITEM_FROM_BOTTOM" && wait_for "[ -n \"\$(window_named \"Save current state\")\" ]"'
  check "the $attempt save: the state is written there" \
        'choose_file "Save current state" "$odd_path" "File already exists" && { [ -z "$(window_named "File already exists")" ] || xdotool key Return; } &&
         wait_for "[ -s \"\$odd_path\" ]"'
  check "the $attempt save: the settings keep it as the last state file, and nothing is set aside" \
        'wait_for "[ \"\$(setting_text lastStateFile \"\$settings\")\" = \"\$odd_path\" ]" 100 && ! wait_for set_aside_shown 30 &&
         [ "$(set_aside_files)" = 0 ] && ! grep -q "set aside" "$work/err.txt"'
done

close_normally 20
status=$?
check "the close button saves and quits (exit status $status), the last state file kept" \
      '[ "$status" = 0 ] && [ "$(setting_text lastStateFile "$settings")" = "$odd_path" ] && [ "$(ls "$home/.config" | wc -l)" = 1 ]'

standalone_test_end
