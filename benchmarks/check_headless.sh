#!/usr/bin/env bash
# Started without a display, a benchmark must run headless as the tests do: JUCE would
# otherwise connect to ":0.0", whatever X server runs there, and Xlib ends the process when
# that server goes away. Runs the first case of each benchmark given, briefly, with DISPLAY
# unset under strace, and fails when any of them tries an X server's socket.
#
#   benchmarks/check_headless.sh BENCHMARK...
#
# Exits 77 (CTest's skip) where strace cannot trace.
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0 || exit 2
fi

if ! strace -f -o /dev/null true 2>/dev/null; then
  echo "strace cannot trace processes here: skipped"
  exit 77
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
failed=0

for bench in "$@"; do
  name="$(basename "$bench")"
  first="$(env -u DISPLAY "$bench" --benchmark_list_tests | head -n 1)"

  if [ -z "$first" ]; then
    echo "FAIL $name lists no benchmark"
    failed=1
    continue
  fi

  env -u DISPLAY strace -f -e trace=connect -o "$log" \
      "$bench" --benchmark_filter="^${first}\$" --benchmark_min_time=0.01 >/dev/null

  if grep -q 'X11-unix' "$log"; then
    echo "FAIL $name ($first) tried an X server without a display:"
    grep 'X11-unix' "$log" | head -n 3
    failed=1
  else
    echo "PASS $name ($first)"
  fi
done

exit "$failed"
