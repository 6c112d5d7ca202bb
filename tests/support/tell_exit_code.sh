#!/usr/bin/env bash
# Runs a command for a CTest entry that is judged by its output: with PASS_REGULAR_EXPRESSION
# CTest ignores the exit code, so a non-zero exit (a crash included) is told here in a line
# of its own ("exited with code N"), which the entry's FAIL_REGULAR_EXPRESSION matches. The
# exit status is the command's.
#
#   tell_exit_code.sh COMMAND [ARGUMENT...]
set -uo pipefail

if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 0 ] && exit 2
  exit 0
fi

"$@"
code=$?

if [ "$code" -ne 0 ]; then
  echo "tell_exit_code.sh: $1 exited with code $code"
fi

exit "$code"
