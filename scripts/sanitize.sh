#!/usr/bin/env bash
# Builds everything with AddressSanitizer+UndefinedBehaviorSanitizer or with
# ThreadSanitizer, in a folder of its own, and runs the whole suite with CTest: the unit
# and integration tests and the host checks of the sanitized .vst3 bundle. Any report
# fails the run; the tree is built not to go on after a report (LMT_SANITIZE adds
# -fno-sanitize-recover=all), so a plain ctest in it fails on one too.
#
#   scripts/sanitize.sh address|thread [extra ctest arguments]
#
# The build goes to build-address/ or build-thread/ (LMT_SANITIZE_BUILD_DIR overrides it);
# LMT_JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage()
{
    echo "usage: scripts/sanitize.sh address|thread [extra ctest arguments]"
    echo "  address  AddressSanitizer with UndefinedBehaviorSanitizer (and leak checks)"
    echo "  thread   ThreadSanitizer; JUCE's own races are suppressed by scripts/tsan.supp"
}

kind="${1:-}"

case "$kind" in
    address) sanitizers="address,undefined" ;;
    thread)  sanitizers="thread" ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac

shift
build="${LMT_SANITIZE_BUILD_DIR:-$root/build-$kind}"
jobs="${LMT_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMT_SANITIZE="$sanitizers" -DLMT_REQUIRE_TEST_PACKAGES=ON
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1"

cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
