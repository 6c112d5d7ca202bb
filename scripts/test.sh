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
ctest --output-on-failure -j"$(nproc)"
