#!/usr/bin/env bash
# Starts the built Standalone under a virtual X display with a throw-away HOME, waits
# for its window, and saves a screenshot of the whole screen.
#
#   scripts/standalone_screenshot.sh OUT.png [seconds to wait, default 4]
#
# Needs xvfb (xvfb-run) and imagemagick (import); scripts/setup.sh test installs both.
set -euo pipefail

if [ "${1:-}" = "--help" ] || [ $# -lt 1 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0 || exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LMT_BUILD_DIR:-$root/build}"
app="$build/plugin/KvLumentrope_artefacts/Release/Standalone/KV Lumentrope"
out="$(realpath -m "$1")"
wait="${2:-4}"

[ -x "$app" ] || { echo "no Standalone at $app; build first" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1400x1000x24 -noreset" bash -c '
  "$1" & pid=$!
  sleep "$2"
  import -window root "$3"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$app" "$wait" "$out"

echo "wrote $out"
