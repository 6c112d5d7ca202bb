#!/usr/bin/env bash
# The Standalone scripts' checks fail on what they must, whatever the values or the screen
# show: a run of the preset tool inside $(...) (values_of) that crashed after it printed, that
# wrote a ThreadSanitizer report or that exited with a sanitizer's code; and a script ended from
# outside (SIGTERM, or its own bound shortly before CTest's TIMEOUT) prints the output its
# program wrote, with the sanitizer report in it, and leaves no program running. A tool that
# does its work passes. The script run is checks_fixture.sh, with stand-ins for the program and
# the tool made here from lmt_misbehaving (a test fixture that prints, then ends as told).
#
#   run_checks_test.sh MISBEHAVING_PROGRAM
#
# Needs xvfb-run and xdotool (as every Standalone script does).
set -uo pipefail

if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
  awk 'NR > 1 && /^#/ { sub (/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi

misbehaving="$(realpath "$1")"
[ -x "$misbehaving" ] || { echo "no program at $1"; exit 2; }
fixture="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks_fixture.sh"
work="$(mktemp -d)"
failed=0

# The preset tool's stand-in: prints the values of the file it is given, then ends as
# LMT_TOOL_ENDING says.
cat > "$work/tool" << EOF
#!/bin/sh
exec "$misbehaving" "\$LMT_TOOL_ENDING" "values of \$1"
EOF

# The program's stand-in: runs until it is ended, and then writes a sanitizer's report on its
# standard error, as LeakSanitizer reports at the end; it leaves its process id where the test
# looks for what was left running.
cat > "$work/program" << EOF
#!/bin/sh
echo "\$\$" > "$work/program.pid"
echo "the program's own line" >&2
trap 'echo "a.cpp:1:1: runtime error: signed integer overflow" >&2; kill \$sleeper; exit 1' TERM
sleep 3000 &
sleeper=\$!
wait
EOF
chmod +x "$work/tool" "$work/program"

# expect NAME STATUS OUTPUT_FILE SHOULD_FAIL WORDS...: the fixture's run passed or failed as it
# should, and its output holds each of the words.
expect() {
  local name="$1" status="$2" output="$3" should_fail="$4" word ok=1
  shift 4

  if [ "$should_fail" = 1 ] && [ "$status" = 0 ]; then
    echo "FAIL $name: the script passed"; ok=0
  elif [ "$should_fail" = 0 ] && [ "$status" != 0 ]; then
    echo "FAIL $name: the script failed (status $status)"; ok=0
  fi

  for word in "$@"; do
    grep -qF -- "$word" "$output" || { echo "FAIL $name: \"$word\" is missing from its output"; ok=0; }
  done

  if [ "$ok" = 1 ]; then
    echo "PASS $name"
  else
    failed=1
    echo "---- its output:"
    head -n 80 "$output"
    echo "----"
  fi
}

# The tool's endings: what the check must say, and whether it fails.
tool_cases=(
  "that exits 0 having printed the values|exit=0|0|PASS the values arrive"
  "killed by SIGSEGV after it printed the values|segv|1|was ended by signal 11 (SEGV)"
  "that writes a ThreadSanitizer report after the values and exits 0|tsan-report|1|WARNING: ThreadSanitizer"
  "that exits with a sanitizer's code after the values|exit=66|1|exited with code 66"
)

for entry in "${tool_cases[@]}"; do
  IFS='|' read -r what ending should_fail word <<< "$entry"
  LMT_CHECKS_FIXTURE=values LMT_TOOL_ENDING="$ending" timeout --foreground 300 bash "$fixture" "$work/program" "$work/tool" > "$work/out.txt" 2>&1
  status=$?
  expect "values_of, a tool $what" "$status" "$work/out.txt" "$should_fail" "$word"
done

# Ended from outside while its program runs: by SIGTERM, and by its own bound (CTest's TIMEOUT
# given as 5 s more than the margin the script keeps before it).
outside_cases=(
  "SIGTERM||SIGTERM"
  "its own bound|155|its own bound, 5 s"
)

for entry in "${outside_cases[@]}"; do
  IFS='|' read -r what timeout word <<< "$entry"
  rm -f "$work/program.pid"
  LMT_CHECKS_FIXTURE=wait LMT_STANDALONE_TEST_TIMEOUT="$timeout" timeout --foreground 600 bash "$fixture" "$work/program" "$work/tool" \
    > "$work/out.txt" 2>&1 &
  runner=$!

  if [ -z "$timeout" ]; then
    # Sent once the program runs (a hang bound of two minutes). Through timeout, which hands the
    # signal to the script alone.
    for _ in $(seq 1 1200); do [ -s "$work/program.pid" ] && grep -q "PASS the program started" "$work/out.txt" && break; sleep 0.1; done
    kill -TERM "$runner"
  fi

  wait "$runner"
  status=$?
  expect "ended from outside by $what" "$status" "$work/out.txt" 1 \
         "FAIL the test was ended from outside ($word" "the program wrote a sanitizer report after the last check" \
         "a.cpp:1:1: runtime error" "the program's own line"

  if [ -s "$work/program.pid" ] && kill -0 "$(cat "$work/program.pid")" 2> /dev/null; then
    echo "FAIL ended from outside by $what: the program was left running"
    pkill -KILL -P "$(cat "$work/program.pid")"
    kill -KILL "$(cat "$work/program.pid")"
    failed=1
  fi
done

[ "$failed" = 0 ] && { rm -rf "$work"; echo "all passed"; } || echo "kept in $work"
exit "$failed"
