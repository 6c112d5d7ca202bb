#!/usr/bin/env bash
# A test made of lib.sh's parts, with stand-ins for the program and the preset tool, for
# run_checks_test.sh: what it does is LMT_CHECKS_FIXTURE.
# - values: one check of the values the preset tool prints for a file (values_of);
# - wait: the program started, then a wait that ends only from outside.
#
#   checks_fixture.sh PROGRAM PRESET_TOOL
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "" "$@"

case "${LMT_CHECKS_FIXTURE:-}" in
  values)
    check "the values arrive" '[ "$(values_of "$work/a.kvrp")" = "values of $work/a.kvrp" ]'
    ;;
  wait)
    run_program "$work/run"
    check "the program started" 'wait_for "[ -s \"\$work/run/err.txt\" ]" 600'
    wait_for false 3000
    ;;
  *)
    echo "LMT_CHECKS_FIXTURE must be values or wait"
    exit 2
    ;;
esac

standalone_test_end
