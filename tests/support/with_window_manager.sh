#!/usr/bin/env bash
# Runs a command on the display given by DISPLAY with a window manager (Debian's openbox)
# managing it, as every user's desktop has one: windows get frames, positions asked for are
# the frame's, and stacking goes through the manager. Ends the manager afterwards; the exit
# status is the command's (2 when the manager cannot be started).
#
#   with_window_manager.sh COMMAND [ARGUMENT...]      (e.g. under xvfb-run -a)
set -uo pipefail

if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ] || [ $# -eq 0 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 0 ] && exit 2
  exit 0
fi

[ -n "${DISPLAY:-}" ] || { echo "with_window_manager.sh: DISPLAY is not set" >&2; exit 2; }
for tool in openbox xprop; do
  command -v "$tool" > /dev/null || { echo "with_window_manager.sh: $tool is not installed" >&2; exit 2; }
done

# The manager's own settings and caches in a folder of its own, not the user's.
config="$(mktemp -d /tmp/lmt-window-manager.XXXXXX)" || exit 2
XDG_CONFIG_HOME="$config" XDG_CACHE_HOME="$config" openbox --sm-disable > "$config/openbox.log" 2>&1 &
manager=$!

stop_manager() {
  kill "$manager" 2> /dev/null
  wait "$manager" 2> /dev/null
  rm -rf "$config"
}
trap stop_manager EXIT

# The manager is up once it names its check window on the root window (EWMH).
ready=0
for _ in $(seq 1 300); do
  kill -0 "$manager" 2> /dev/null || break
  if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then ready=1; break; fi
  sleep 0.1
done
if [ "$ready" -ne 1 ]; then
  echo "with_window_manager.sh: openbox did not start:" >&2
  cat "$config/openbox.log" >&2
  exit 2
fi

"$@"
