# What the Standalone's tests share: the re-run under xvfb-run, the checks and their summary,
# the program started with a HOME of its own and its window waited for, its close button, and
# the plug-in's state in its settings file. A test sources this file, then calls
# standalone_test_begin with its arguments and standalone_test_end when it is done.

lmt_support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)"
source "$lmt_support/xdotool_search.sh"

# The virtual display the tests run on.
screen_width=1400
screen_height=1000

# standalone_test_begin COUNT "TOOLS" "$@"
# COUNT is how many arguments the test takes: 1 (the Standalone) or 2 (and a program it uses);
# TOOLS the commands it needs besides xvfb-run and xdotool. With --help or too few arguments
# it prints the test's leading comment; otherwise the test runs again under xvfb-run (with
# Debian's openbox managing the display when LMT_STANDALONE_WINDOW_MANAGER=openbox), where
# this sets app (and tool), work (a new temporary folder), home (a HOME in it, with its .config
# folder) and settings (the program's settings file there), failed, pid and main.
standalone_test_begin() {
  local count="$1" needs="$2" command
  shift 2

  if [ $# -lt "$count" ] || [ "$1" = "--help" ]; then
    awk 'NR > 1 && /^#/ { sub (/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    [ "${1:-}" = "--help" ] && exit 0 || exit 2
  fi

  for command in xvfb-run xdotool $needs; do
    command -v "$command" > /dev/null || { echo "$command is not installed"; exit 2; }
  done

  if [ "${LMT_STANDALONE_TEST_INNER:-}" != 1 ]; then
    local paths=("$(realpath "$1")")
    [ -x "${paths[0]}" ] || { echo "no Standalone at $1"; exit 2; }

    local given
    for given in "${@:2}"; do
      paths+=("$(realpath "$given")")
      [ -x "${paths[-1]}" ] || { echo "no program at $given"; exit 2; }
    done

    # LMT_STANDALONE_WINDOW_MANAGER=openbox: with a window manager on the display.
    local manager=()
    case "${LMT_STANDALONE_WINDOW_MANAGER:-}" in
      "") ;;
      openbox) manager=(bash "$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/with_window_manager.sh") ;;
      *) echo "unknown window manager: $LMT_STANDALONE_WINDOW_MANAGER (only openbox)"; exit 2 ;;
    esac

    run_under_display "${manager[@]}" bash "$0" "${paths[@]}"
  fi

  app="$1"
  tool="${2:-}"
  other_tool="${3:-}"
  work="$(mktemp -d)"
  home="$work/home"
  settings="$home/.config/KV Lumentrope.settings"
  mkdir -p "$home/.config"
  failed=0
  failures=0
  pid=
  main=

  # Ended from outside (by run_under_display for its bound, by kill, by Ctrl-C), the test still
  # tells what the program wrote and whether it wrote a sanitizer report.
  if [ -n "${LMT_STANDALONE_TEST_CONTROL:-}" ]; then
    echo "$$" > "$LMT_STANDALONE_TEST_CONTROL/pid"
    echo "$work" > "$LMT_STANDALONE_TEST_CONTROL/work"
  fi
  trap 'ended_from_outside TERM' TERM
  trap 'ended_from_outside INT' INT
  trap 'ended_from_outside HUP' HUP
}

# run_under_display COMMAND...: runs the test again under xvfb-run, in the background, and exits
# with its status. CTest ends a test that outlives its TIMEOUT with SIGKILL, which nothing can
# catch and after which nothing it prints is read: a test given LMT_STANDALONE_TEST_TIMEOUT
# (CTest's TIMEOUT, in seconds) ends itself a margin before it, as a signal from outside
# (SIGTERM, SIGINT, SIGHUP) ends it, through ended_from_outside in the test itself.
run_under_display() {
  local control runner status timeout="${LMT_STANDALONE_TEST_TIMEOUT:-}" ending=
  control="$(mktemp -d)"
  LMT_STANDALONE_TEST_INNER=1 LMT_STANDALONE_TEST_CONTROL="$control" \
    xvfb-run -a -s "-screen 0 ${screen_width}x${screen_height}x24 -noreset" "$@" &
  runner=$!

  trap 'ending="SIGTERM"' TERM
  trap 'ending="SIGINT"' INT
  trap 'ending="SIGHUP"' HUP

  while kill -0 "$runner" 2> /dev/null; do
    if [ -z "$ending" ] && [ -n "$timeout" ] && [ "$SECONDS" -ge $(( timeout - OUTSIDE_END_MARGIN )) ]; then
      ending="its own bound, $(( timeout - OUTSIDE_END_MARGIN )) s ($OUTSIDE_END_MARGIN s before CTest's TIMEOUT of $timeout s)"
    fi
    [ -n "$ending" ] && break
    sleep 1
  done

  if [ -n "$ending" ]; then
    end_test_from_outside "$control" "$runner" "$ending"
  fi

  wait "$runner"
  status=$?
  rm -rf "$control"
  exit "$status"
}

# How long before CTest's TIMEOUT a test ends itself: the step under way finishes (each is
# bounded by a minute at most), the program is ended and what it wrote is printed.
OUTSIDE_END_MARGIN=150

# end_test_from_outside CONTROL RUNNER WHY: has the test under the display end from outside
# (ended_from_outside); one that has not ended a few minutes later is killed, what its program
# wrote printed here.
end_test_from_outside() {
  local control="$1" runner="$2" why="$3" inner="" waited
  echo "$why" > "$control/reason"
  [ -s "$control/pid" ] && inner="$(cat "$control/pid")"
  [ -n "$inner" ] && kill -TERM "$inner" 2> /dev/null

  for waited in $(seq 1 $(( OUTSIDE_END_MARGIN - 30 ))); do
    kill -0 "$runner" 2> /dev/null || return 0
    sleep 1
  done

  echo "FAIL the test was ended from outside ($why) and did not end by itself; the programs' output it kept:"
  [ -s "$control/work" ] && find "$(cat "$control/work")" -name 'err.txt' -o -name 'earlier-err.txt' -o -name 'tool-stderr.txt' \
    | while read -r file; do echo "== $file"; head -n 200 "$file"; done
  [ -n "$inner" ] && pkill -KILL -P "$inner" 2> /dev/null
  [ -n "$inner" ] && kill -KILL "$inner" 2> /dev/null
}

# ended_from_outside SIGNAL: the test was ended before its last check (see run_under_display):
# the program is ended, and what it wrote printed and scanned for sanitizer reports, as a test
# that failed prints it.
ended_from_outside() {
  trap - TERM INT HUP
  local why="SIG$1"
  [ -s "${LMT_STANDALONE_TEST_CONTROL:-/nonexistent}/reason" ] && why="$(cat "$LMT_STANDALONE_TEST_CONTROL/reason")"
  echo "FAIL the test was ended from outside ($why) before its last check"
  failed=1

  if [ -n "$pid" ] && running; then
    kill -TERM "$pid" 2> /dev/null
    wait_for '! running' 100 || kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  fi

  standalone_test_end
}

# Removes the work folder when every check passed (keeps it, with its screenshots, otherwise)
# and exits with the outcome. A sanitizer report in the program's output, also one written as it
# ended after the last check, fails the test; the program's output of every run is printed when
# the test fails.
standalone_test_end() {
  local reports tool_failures
  trap - TERM INT HUP
  new_sanitizer_reports > "$work/.new-reports"
  reports="$(cat "$work/.new-reports")"
  rm -f "$work/.new-reports"

  if [ -n "$reports" ]; then
    echo "FAIL the program wrote a sanitizer report after the last check:"
    printf '%s\n' "$reports" | head -n 20
    failed=1
  fi

  tool_failures="$(new_tool_failures)"
  if [ -n "$tool_failures" ]; then
    echo "FAIL the preset tool failed after the last check:"
    printf '%s\n' "$tool_failures"
    failed=1
  fi

  check_hang_bounds

  if [ "$failed" != 0 ]; then
    collect_program_output
    echo "---- the program's output (standard error) of every run, kept as $work/program-stderr.txt:"
    head -n 400 "$work/program-stderr.txt"
    [ "$(wc -l < "$work/program-stderr.txt")" -le 400 ] || echo "(cut after 400 lines)"
    echo "----"
  fi

  if [ "$failed" = 0 ]; then
    rm -rf "$work"
    echo "all passed"
  else
    echo "kept in $work"
  fi

  exit "$failed"
}

# What the sanitizers write when they find a fault (a build made with scripts/sanitize.sh).
SANITIZER_REPORT='ERROR: AddressSanitizer|runtime error:|WARNING: ThreadSanitizer|ERROR: LeakSanitizer'

# Every run's standard error is kept: launch_standalone names the folder it writes to here, and
# adds what an earlier run wrote there to earlier-err.txt before it starts the next one.
program_logs=()
reports_told=0

# The program's standard error of every run so far, in the order of the runs, then the preset
# tool's, into program-stderr.txt in the work folder.
collect_program_output() {
  local logs
  : > "$work/program-stderr.txt"
  for logs in "${program_logs[@]}"; do
    [ -f "$logs/earlier-err.txt" ] && cat "$logs/earlier-err.txt" >> "$work/program-stderr.txt"
    [ -f "$logs/err.txt" ] && { echo "== a run's output in $logs"; cat "$logs/err.txt"; } >> "$work/program-stderr.txt"
  done
  [ -s "$work/tool-stderr.txt" ] && { echo "== the preset tool's output"; cat "$work/tool-stderr.txt"; } >> "$work/program-stderr.txt"
  return 0
}

# new_sanitizer_reports: prints the lines of sanitizer reports in the program's output that were
# not printed before; nothing when there are none.
new_sanitizer_reports() {
  local all count
  collect_program_output
  all="$(grep -E "$SANITIZER_REPORT" "$work/program-stderr.txt")"
  [ -n "$all" ] || return 0
  count="$(printf '%s\n' "$all" | wc -l)"
  [ "$count" -gt "$reports_told" ] || return 0
  printf '%s\n' "$all" | tail -n +"$(( reports_told + 1 ))"
  reports_told="$count"
}

# The preset tool's runs that failed (see preset_tool), one a line, and how many were told.
tool_failures_told=0

# new_tool_failures: prints the preset tool's failed runs not told before.
new_tool_failures() {
  local count
  [ -s "$work/tool-failures.txt" ] || return 0
  count="$(wc -l < "$work/tool-failures.txt")"
  [ "$count" -gt "$tool_failures_told" ] || return 0
  tail -n +"$(( tool_failures_told + 1 ))" "$work/tool-failures.txt"
  tool_failures_told="$count"
}

# check NAME CONDITION: a condition that fails is counted, the screen is kept beside the logs
# (named after the check) and the check fails too. So does one that holds while the program has
# written a sanitizer report since the check before (its lines are printed), or while a run of
# the preset tool since then failed (inside $(...) too: values_of).
check() {
  local held=0 reports tool_failures
  eval "$2" && held=1
  # Not in a subshell: the count of reports printed must stay.
  new_sanitizer_reports > "$work/.new-reports"
  reports="$(cat "$work/.new-reports")"
  rm -f "$work/.new-reports"
  new_tool_failures > "$work/.new-reports"
  tool_failures="$(cat "$work/.new-reports")"
  rm -f "$work/.new-reports"

  if [ "$held" = 1 ] && [ -z "$reports" ] && [ -z "$tool_failures" ]; then
    echo "PASS $1"
  else
    if [ -n "$reports" ]; then
      echo "FAIL $1 (the program wrote a sanitizer report:)"
      printf '%s\n' "$reports" | head -n 20
    elif [ -n "$tool_failures" ]; then
      echo "FAIL $1 (the preset tool failed:)"
      printf '%s\n' "$tool_failures"
    else
      echo "FAIL $1"
    fi
    failed=1
    failures=$(( failures + 1 ))
    screenshot "fail-$failures-$(printf '%s' "$1" | tr -c 'A-Za-z0-9' '-' | cut -c 1-60)"
    return 1
  fi
}

# The whole screen into the work folder, where imagemagick is installed.
screenshot() {
  command -v import > /dev/null && import -window root "$work/$1.png" 2> /dev/null
}

# keep_screen NAME: the whole screen and the tree of windows (names, places, sizes) into the
# work folder, as they are now: taken before a program still running is killed, while its
# windows are still there to see.
keep_screen() {
  screenshot "$1"
  xwininfo -root -tree > "$work/$1-windows.txt" 2> /dev/null
}

running() {
  kill -0 "$pid" 2> /dev/null
}

# Each step of a test waits for what it needs up to a hang bound of its own, never for a time
# it guesses is enough. The bounds of the steps run and the fixed pauses between them add up
# here (ms); the test's end checks that the sum leaves CTest's TIMEOUT room for the commands
# between the steps (check_hang_bounds), so that CTest ends a test only when a step hung.
hang_bounds_ms=0

# count_bound MS: a step's bound added to the sum, unless a step around it counted its own (a
# wait inside wait_for's condition, the pauses between its tries).
count_bound() {
  [ -n "${inside_bounded_step:-}" ] || hang_bounds_ms=$(( hang_bounds_ms + $1 ))
}

# Every pause counts (in seconds, as sleep takes them here: whole or with a fraction).
sleep() {
  if [ -z "${inside_bounded_step:-}" ]; then
    local whole="${1%%.*}" fraction=""
    [ "$1" = "$whole" ] || fraction="${1#*.}"
    fraction="${fraction}000"
    count_bound $(( 10#${whole:-0} * 1000 + 10#${fraction:0:3} ))
  fi
  command sleep "$@"
}

# The time that CTest's TIMEOUT keeps for the commands between the steps, once the end from
# outside has its margin: on a loaded machine each xdotool, perl or preset tool run can take a
# second, and a test runs hundreds of them.
COMMANDS_SHARE_PERCENT=40

# check_hang_bounds: fails the test when its steps' bounds leave too little of CTest's TIMEOUT
# (LMT_STANDALONE_TEST_TIMEOUT) for the rest: a test given more steps needs a larger TIMEOUT.
check_hang_bounds() {
  local bounds=$(( (hang_bounds_ms + 999) / 1000 )) timeout="${LMT_STANDALONE_TEST_TIMEOUT:-}" room
  if [ -z "$timeout" ]; then
    echo "the steps' hang bounds add up to $bounds s"
    return 0
  fi

  room=$(( (timeout - OUTSIDE_END_MARGIN) * (100 - COMMANDS_SHARE_PERCENT) / 100 ))
  if [ "$bounds" -le "$room" ]; then
    echo "the steps' hang bounds add up to $bounds s, within the $room s that CTest's TIMEOUT of $timeout s keeps for them"
  else
    echo "FAIL the steps' hang bounds add up to $bounds s, more than the $room s that CTest's TIMEOUT of $timeout s keeps for them: raise the TIMEOUT where tests/CMakeLists.txt adds the test"
    failed=1
  fi
}

# wait_for CONDITION [TENTHS]: waits (up to 20 s by default) until the condition holds. The
# time is kept by the clock, not by the count of tries: on a busy display one try can take a
# second or more.
wait_for() {
  count_bound $(( ${2:-200} * 100 ))
  local inside_bounded_step=1
  local until=$(( $(date +%s%N) / 1000000 + ${2:-200} * 100 ))
  while true; do
    eval "$1" && return 0
    [ $(( $(date +%s%N) / 1000000 )) -lt "$until" ] || return 1
    sleep 0.1
  done
}

# launch_standalone [LOG_FOLDER]: starts the Standalone with HOME at $home, its output in the
# folder given (the work folder by default), and waits up to 60 s for its window (a machine
# busy with other programs' windows may take half a minute). Sets pid, and main to the window
# (empty, and fails, when none came).
# A command the program is started through, as words (empty: none): the tests that need file
# permissions to hold, also for root, start it without the capabilities that pass them by.
launcher=

launch_standalone() {
  local logs="${1:-$work}"
  count_bound 60000
  run_program "$logs"
  main="$(timeout 60 bash -c 'source "$1"; lmt_xdotool_search --sync --onlyvisible --name "^KV Lumentrope\$"' \
            bash "$lmt_support/xdotool_search.sh" 2> /dev/null | head -1)"
  [ -n "$main" ]
}

# run_program LOG_FOLDER: starts the Standalone with HOME at $home, its output in that folder
# (its standard error kept for the sanitizer checks, see program_logs), and sets pid.
run_program() {
  local logs="$1" known
  mkdir -p "$logs"
  for known in "${program_logs[@]}"; do [ "$known" = "$logs" ] && break; done
  if [ "${known:-}" = "$logs" ]; then
    [ -f "$logs/err.txt" ] && { echo "== a run's output in $logs"; cat "$logs/err.txt"; } >> "$logs/earlier-err.txt"
  else
    program_logs+=("$logs")
  fi
  HOME="$home" $launcher "$app" > "$logs/out.txt" 2> "$logs/err.txt" &
  pid=$!
}

# The same, then gives the editor the time to come up.
start_standalone() {
  launch_standalone "$@" && sleep 2
}

# ended [SECONDS]: waits (40 s by default: a machine busy with other windows slows the close)
# for the program to end by itself and gives its exit status; one still running then is killed,
# and this fails.
ended() {
  wait_for '! running' "$(( ${1:-40} * 10 ))" || {
    echo "the program was still running after ${1:-40} s and was killed (its screen kept as still-running-$pid)" >&2
    keep_screen "still-running-$pid"
    kill -KILL "$pid"; wait "$pid" 2> /dev/null; return 1
  }
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || echo "the program ended with exit status $status" >&2
  return "$status"
}

# close_normally [SECONDS]: the close button, near the window's top right corner, which saves
# the state and the settings and quits; then as ended. Clicked again while the program and its
# window stay (see click_was_lost). With no window to click, the program is killed and this
# fails.
close_normally() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW= attempt
  eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  [ -n "$WIDTH" ] || { kill -KILL "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; return 1; }

  for attempt in 1 2 3; do
    click_at $(( X + WIDTH - 12 )) $(( Y + 12 ))
    wait_for '! running' 50 && break
    click_was_lost "$main" || break
    eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  done

  ended "$@"
}

# click_at X Y: the pointer there, a moment's rest, then the left button pressed and released.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
}

# click_was_lost WINDOW: after a click that should have ended the program or closed that window,
# whether both are still there (a loaded machine now and then takes a press before a window just
# shown or just uncovered is ready for it, and the user clicks again).
click_was_lost() {
  running && [ -n "$(lmt_xdotool_search --onlyvisible --name '.' 2> /dev/null | grep -Fx "$1")" ]
}

# The open popup menu (a window of its own).
menu_window() {
  lmt_xdotool_search --onlyvisible --name '^menu$' 2> /dev/null | head -1
}

# The Options menu's items, by the distance of their middle from the menu's bottom edge.
SAVE_STATE_ITEM_FROM_BOTTOM=66
LOAD_STATE_ITEM_FROM_BOTTOM=44
RESET_ITEM_FROM_BOTTOM=14

# choose_option FROM_BOTTOM: Options (the button at the left of the title bar), then the item
# at that distance from the menu's bottom edge, clicked; waits for the menu to close.
choose_option() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  [ -n "$WIDTH" ] || return 1
  local attempt
  for attempt in 1 2 3; do
    [ -z "$(menu_window)" ] && click_at $(( X + 30 )) $(( Y + 12 ))
    wait_for '[ -n "$(menu_window)" ]' 50 && break
  done
  [ -n "$(menu_window)" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$(menu_window)")"
  xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - $1 ))
  sleep 0.5
  for attempt in 1 2 3; do
    [ -n "$(menu_window)" ] && xdotool click 1
    wait_for '[ -z "$(menu_window)" ]' 50 && return 0
  done
  return 1
}

# The visible window with exactly that name, if any.
window_named() {
  lmt_xdotool_search --onlyvisible --name "^$1\$" 2> /dev/null | head -1
}

# choose_file TITLE PATH [NEXT]: in the framework's own file dialog of that title, the whole
# path typed into its name box; the first Return opens the folder, the second takes the file.
# Done until the dialog is gone or the window named NEXT shows (a loaded machine may take the
# click before the dialog is ready for it: typing again replaces what the box holds).
choose_file() {
  local chooser="$1" path="$2" next="${3:-no such window}" dialog attempt X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  wait_for '[ -n "$(window_named "$chooser")" ]' || return 1

  for attempt in 1 2 3 4 5; do
    dialog="$(window_named "$chooser")"
    [ -n "$dialog" ] || return 0
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $(( X + WIDTH / 2 + 40 )) $(( Y + HEIGHT - 65 )) click 1
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$path"
    xdotool key Return
    sleep 1
    xdotool key Return
    wait_for '[ -z "$(window_named "$chooser")" ] || [ -n "$(window_named "$next")" ]' 50 && return 0
    screenshot "file-dialog-attempt-$attempt"
  done

  return 1
}

# window_size_once_still NAME: the size (WIDTHxHEIGHT) of the visible window with exactly that
# name, once it has kept still for a moment (up to 6 s); nothing, and fails, when there is none.
window_size_once_still() {
  local box X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  box="$(window_named "$1")"
  [ -n "$box" ] || return 1
  geometry_once_still "$box"
  [ -n "$WIDTH" ] && echo "${WIDTH}x${HEIGHT}"
}

# geometry_once_still WINDOW: waits until the window has kept still for a moment (up to 6 s),
# then sets X, Y, WIDTH and HEIGHT to its geometry (the caller's, which it declares local).
geometry_once_still() {
  local before= now
  now="$(xdotool getwindowgeometry "$1" 2> /dev/null)"
  for _ in $(seq 1 20); do
    [ "$now" = "$before" ] && break
    before="$now"
    sleep 0.3
    now="$(xdotool getwindowgeometry "$1" 2> /dev/null)"
  done
  eval "$(xdotool getwindowgeometry --shell "$1" 2> /dev/null)"
}

# dismiss NAME: clicks the one button of the message box of that title (in the middle of its
# bottom edge) and waits for it to go.
# A box just shown may still be moving into place, and may take a press too early for it: the
# click waits until the box has kept still and is made again while the box stays.
dismiss() {
  local title="$1" box attempt X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  box="$(window_named "$title")"
  [ -n "$box" ] || return 1

  for attempt in 1 2 3; do
    WIDTH=
    geometry_once_still "$box"
    [ -n "$WIDTH" ] || break
    click_at $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 34 ))
    wait_for '[ -z "$(window_named "$title")" ]' 50 && return 0
    box="$(window_named "$title")"
    [ -n "$box" ] || return 0
  done

  wait_for '[ -z "$(window_named "$title")" ]'
}

# Whether the message that the settings could not be read shows.
UNREADABLE_SETTINGS_TITLE="The settings could not be read."
# The whole tree is read first: grep -q stops at the first match, and xwininfo still writing a
# longer tree (a window manager's frames) would end on SIGPIPE, which pipefail counts as failing.
unreadable_settings_shown() {
  grep -qF "\"$UNREADABLE_SETTINGS_TITLE\"" <<< "$(xwininfo -root -tree 2> /dev/null)"
}

# Whether that message comes within 10 s (a window manager shows a window it frames a moment
# after the program asked, later still on a busy machine).
unreadable_settings_come() {
  wait_for unreadable_settings_shown 100
}

# close_past_unreadable_settings [SECONDS]: answers that message when it shows, then closes
# the window with its close button, which saves the settings and quits.
close_past_unreadable_settings() {
  [ -z "$(window_named "$UNREADABLE_SETTINGS_TITLE")" ] || dismiss "$UNREADABLE_SETTINGS_TITLE"
  close_normally "${1:-10}"
}

# Turns the first EQ band's gain in the parameter panel with the mouse wheel, as a user does.
KNOB_X=195
KNOB_FROM_BOTTOM=22
turn_a_knob() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  [ -n "$WIDTH" ] || return 1
  xdotool mousemove $(( X + KNOB_X )) $(( Y + HEIGHT - KNOB_FROM_BOTTOM ))
  sleep 0.3
  for _ in 1 2 3 4 5 6; do xdotool click 4; sleep 0.1; done
  sleep 1.5
}

# setting NAME FILE: the value of one setting in a properties file.
setting() {
  perl -ne 'print "$1\n" if /<VALUE name="'"$1"'" val="([^"]*)"/' "$2"
}

# The value of a setting in a properties file, its entities read as the framework reads them.
setting_text() {
  setting "$1" "$2" | perl -pe 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/&/g'
}

# Whether the message that some settings were set aside shows.
SET_ASIDE_TITLE="Some settings were set aside."
set_aside_shown() {
  [ -n "$(window_named "$SET_ASIDE_TITLE")" ]
}

# holds_bytes FILE BYTES_FILE: whether the file holds those bytes as they are.
holds_bytes() {
  perl -e 'local $/; open (my $a, "<", $ARGV[0]) or exit 1; open (my $b, "<", $ARGV[1]) or exit 1;
           my ($x, $y) = (<$a>, <$b>); exit (length ($y) > 0 && index ($x, $y) >= 0 ? 0 : 1)' "$1" "$2"
}

# A file's bytes in the framework's Base64 form (juce::MemoryBlock::toBase64Encoding), as a
# settings file holds the plug-in's state: the size, a dot, then six bits at a time from the
# lowest bit up, in the framework's own alphabet.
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

# settings_holding_state PRESET_FILE: a settings file whose plug-in state is that file's bytes.
settings_holding_state() {
  printf '<PROPERTIES><VALUE name="filterState" val="%s"/></PROPERTIES>' "$(framework_base64 "$1")"
}

# saved_state_to SETTINGS_FILE PRESET_FILE: the plug-in's state in a settings file, decoded
# from the framework's Base64 form and written to a preset file.
saved_state_to() {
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
    print pack ("C*", @bytes);' > "$2"
}

# settled_state_to SETTINGS_FILE PRESET_FILE: as saved_state_to, once the state in the settings
# file has stayed the same for 2.5 s. While changes go on the program writes its settings every
# second or two, so a state written halfway through a change is followed by the last one.
settled_state_to() {
  local first
  saved_state_to "$1" "$2" || return 1
  first="$(cksum < "$2")"
  sleep 2.5
  saved_state_to "$1" "$2" && [ "$(cksum < "$2")" = "$first" ]
}

# preset_tool ARGUMENT...: the preset tool run with HOME at the work folder, its output on
# standard output and its exit status this one's. Its standard error is kept with the program's
# (printed when the test fails, scanned for sanitizer reports), and a run that fails (a crash, a
# sanitizer's exit code, a write that failed) is recorded: the next check fails, also when the
# run was inside $(...), where its status is lost. Exit 2, a file that holds no state the tool
# reads, is the tool's answer, judged by the check that asked (it prints no values).
preset_tool() {
  local status=0
  echo "== lmt_preset $*" >> "$work/tool-stderr.txt"
  HOME="$work" "$tool" "$@" 2>> "$work/tool-stderr.txt" || status=$?

  if [ "$status" != 0 ] && [ "$status" != 2 ]; then
    if [ "$status" -gt 128 ]; then
      echo "lmt_preset $* was ended by signal $(( status - 128 )) ($(kill -l "$status" 2> /dev/null))" >> "$work/tool-failures.txt"
    else
      echo "lmt_preset $* exited with code $status" >> "$work/tool-failures.txt"
    fi
  fi

  return "$status"
}

# The values the preset tool prints for a preset file.
values_of() {
  preset_tool "$1"
}

# The values of the plug-in's state in a settings file.
state_values() {
  saved_state_to "$1" "$work/state.kvrp" && values_of "$work/state.kvrp"
}
