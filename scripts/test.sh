#!/usr/bin/env bash
# Installs the packages building and testing need (scripts/setup.sh test: the build's, then
# GoogleTest, Google Benchmark, Xvfb, xdotool, ImageMagick, strace and Ardour), builds
# everything (plug-in, tests, tools, benchmarks) and runs every test, the host checks of the
# built .vst3 bundle and the Ardour sessions included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LMT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLMT_REQUIRE_TEST_PACKAGES=ON
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" && exit 0

# A display test (label "display": a program on a virtual X server driven by pointer and key
# events) that failed beside the others runs once more, alone. Any other failure, or a display
# test failing again, fails the run.
failed="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2> /dev/null)"

# The run's record, kept before the next ctest call (a listing too) writes a new one.
record="Testing/Temporary/LastTestRun.log"
cp Testing/Temporary/LastTest.log "$record" 2> /dev/null || : > "$record"
display="$(ctest -N -L '^display$' | sed -n 's/^ *Test *#[0-9]*: //p')"
[ -n "$failed" ] || exit 1

# The output of a failed test, as ctest recorded it (the last 80 lines), so that it stands at
# the end of the run's output and not only where the test ended among the others.
output_of() {
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub (/^[0-9]+\/[0-9]+ Testing: /, ""); inside = ($0 == name); shown = 0; next }
    inside && /^Output:$/ { shown = 1; next }
    inside && /^<end of output>$/ { inside = 0; next }
    inside && shown && ! /^-+$/ { print "  " $0 }' "$record" | tail -n 80
}

while read -r name; do
  if ! grep -Fxq "$name" <<< "$display"; then
    echo "failed: $name (not a display test); its output:"
    output_of "$name"
    echo "failed: $name (not a display test)"
    exit 1
  fi
done <<< "$failed"

echo "The display tests that failed beside the others, run once more alone:"
echo "$failed" | sed 's/^/  /'
status=0
ctest --output-on-failure --rerun-failed || status=$?

# The summary names every test that passed only when it was run again, so that a race that
# fails now and then stays in sight.
again="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2> /dev/null || true)"
[ "$status" -ne 0 ] || again=""
echo
echo "Summary: passed only when run again alone:"

while read -r name; do
  [ -n "$name" ] || continue
  grep -Fxq "$name" <<< "$again" || echo "  $name"
done <<< "$failed"

[ "$status" -eq 0 ] || echo "Failed again: $(echo "$again" | tr '\n' ' ')"
exit "$status"
