#!/usr/bin/env bash
# Sets up the machine, builds everything (plug-in, tests, tools, benchmarks) and runs
# every test, the host checks of the built .vst3 bundle included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LMT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
