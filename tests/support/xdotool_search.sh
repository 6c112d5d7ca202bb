# xdotool's search walks the whole window tree, and xdotool ends at the first X error: a window
# any program destroys during the walk (a host's tooltip, a window manager's frame) makes it
# end with nothing found, although what it looks for shows. Sourced by the GUI checks.
#
#   lmt_xdotool_search [SEARCH OPTIONS...] PATTERN     # ids as xdotool prints them; its status

lmt_xdotool_search() {
  local errors found status try
  errors="$(mktemp)" || return 2

  for try in 1 2 3 4 5 6 7 8 9 10; do
    found="$(xdotool search "$@" 2> "$errors")"
    status=$?
    grep -q "^X Error of failed request" "$errors" || break
    sleep 0.05
  done

  grep -v "^X Error of failed request\|^  " "$errors" >&2
  rm -f "$errors"
  [ -n "$found" ] && printf '%s\n' "$found"
  return "$status"
}
