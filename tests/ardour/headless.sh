# What the headless Ardour tests share: the built plug-in, the unit stand-in and the shim found
# in the build folder, ardour7-lua run on a Lua script of this folder with a HOME of its own
# (the plug-in in its ~/.vst3) and both libraries preloaded, the checks, and the RESULT lines
# the script prints. A runner sources it and calls headless_begin first.

# headless_begin BUILD_DIR USAGE: sets build, here (this folder), bundle, stub and shim, and
# fails when the build folder is not given (printing the usage) or something is missing.
headless_begin() {
  build="$(cd "${1:?usage: $2}" && pwd)" || exit 2
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  bundle="$(ls -d "$build"/plugin/KvLumentrope_artefacts/*/VST3/"KV Lumentrope.vst3" 2>/dev/null | head -1)"
  stub="$build/tools/lmt_unit_stub/liblmt_unit_stub.so"
  shim="$build/tests/liblmt_ardour_lua_shim.so"

  for f in "$bundle" "$stub" "$shim"; do
    [ -e "$f" ] || { echo "missing: $f (build first)"; exit 2; }
  done
  command -v ardour7-lua > /dev/null || { echo "ardour7-lua not installed"; exit 2; }

  failed=0
}

check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; failed=1; fi
}

# headless_ardour DIR SECONDS SCRIPT [NAME=VALUE...]: runs the script in ardour7-lua (ended
# after that many seconds, so that a call that never returns ends the run, not the suite), with
# HOME at DIR/home, the session in DIR/session, the unit stand-in's control FIFO and log in DIR
# and the variables given. Sets rc to its exit status and out to its output, DIR/ardour.log.
headless_ardour() {
  local dir="$1" seconds="$2" script="$3"
  shift 3
  mkdir -p "$dir/home/.vst3"
  cp -r "$bundle" "$dir/home/.vst3/"

  env HOME="$dir/home" LMT_SESSION_DIR="$dir/session" \
      LMT_UNIT_STUB_CONTROL="$dir/unit.fifo" LMT_UNIT_STUB_LOG="$dir/unit.log" LMT_UNIT_STUB_SERIALS=4660 \
      DISPLAY="${DISPLAY:-:}" LD_PRELOAD="$stub:$shim" "$@" \
    timeout "$seconds" ardour7-lua "$here/$script" > "$dir/ardour.log" 2>&1
  rc=$?
  out="$dir/ardour.log"
}

# The first RESULT line of the last run that starts with that key, without the key.
value() {
  grep -a "^RESULT $1 " "$out" | head -1 | sed "s/^RESULT $1 *//"
}

# headless_end WHAT [DETAIL]: removes the work folder when every check passed (keeps it with the
# logs otherwise) and exits with the outcome.
headless_end() {
  if [ "$failed" -eq 0 ]; then
    rm -rf "$work"
    echo "all $1 checks passed"
  else
    echo "$1 checks failed${2:+ $2}; logs in $work"
  fi
  exit "$failed"
}
