# GUI Ardour as a test rig: Debian's Ardour 7 with its GUI on a virtual display (Xvfb), the
# built KV Lumentrope on a stereo track, the stand-in unit preloaded (tools/lmt_unit_stub), a
# channel for running Lua inside Ardour's GUI thread, and xdotool for real pointer events.
#
#   source tests/ardour/gui/ardour_gui.sh
#   lmt_gui_setup BUILD_DIR WORK_DIR || exit 2     # HOME, engine settings, the session
#   lmt_gui_start || exit 1                         # Xvfb and Ardour, editor window shown
#   lmt_gui_lua 'lmt_result ("rolling " .. tostring (Session:transport_rolling ()))'
#   lmt_gui_value rolling                           # -> true / false
#   lmt_gui_unit "knob 11 135"                      # the stand-in unit's control FIFO
#   lmt_gui_wait_for_unit                           # the plug-in has attached the unit
#   window=$(lmt_gui_open_plugin_window)            # double-click in the mixer strip (another
#                                                   # strip's entry and a place may be given)
#   lmt_gui_xdotool mousemove --window "$window" 100 200 click 1
#   read -r x y <<< "$(lmt_gui_editor_point "$window" 209 716.5)"   # editor design units -> screen
#   lmt_gui_lua_send 'lmt_watch ("EQ1 L gain", 3)'; lmt_gui_xdotool ...; lmt_gui_lua_wait
#   lmt_gui_screenshot shot.png && lmt_gui_close_plugin_window
#   lmt_gui_quit                                    # save, quit through Ardour; its exit status
#   lmt_gui_stop                                    # ends whatever of the rig still runs
#
# Lua chunks run as coroutines on Ardour's GUI thread (tests/ardour/gui/lmt_gui_hook.lua): in
# them lmt_after (seconds, fn) runs fn later without blocking the GUI, lmt_result (line) reports a value,
# lmt_unit (command) turns the unit, lmt_plugin () is the plug-in's processor on the track and
# lmt_control (name) the automation control of its parameter with that name.
#
# Everything goes into WORK_DIR: home/ (HOME, with ~/.vst3 and Ardour's settings), session/,
# ardour.log, xvfb.log, unit.log, commands and results. LMT_GUI_DISPLAY_SIZE sets the screen
# (default 1600x1000), LMT_SESSION_TRACKS=2 puts a second track "Stem feed" with the plug-in
# into the session (its entry LMT_GUI_STRIP_WIDTH right of the first), LMT_UNIT_STUB_SERIALS the
# stand-in units (default one, 4660). LMT_GUI_WINDOW_MANAGER=openbox has Debian's openbox manage the
# display, as on every user's desktop (frames around the windows, stacking through it).

lmt_gui_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$lmt_gui_here/../../support/xdotool_search.sh"

lmt_gui_log() { echo "ardour-gui: $*" >&2; }

# Waits until the command given succeeds, polling every 0.1 s, for at most $1 seconds.
lmt_gui_wait_for() {
  local seconds="$1"; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

lmt_gui_setup() {
  local build work
  build="$(cd "${1:?lmt_gui_setup BUILD_DIR WORK_DIR}" && pwd)" || return 2
  work="${2:?lmt_gui_setup BUILD_DIR WORK_DIR}"
  mkdir -p "$work" && work="$(cd "$work" && pwd)" || return 2

  LMT_GUI_WORK="$work"
  LMT_GUI_HOME="$work/home"
  LMT_GUI_SESSION="$work/session"
  LMT_GUI_COMMANDS="$work/commands"
  LMT_GUI_RESULTS="$work/results"
  LMT_GUI_FIFO="$work/unit.fifo"
  LMT_GUI_STUB="$build/tools/lmt_unit_stub/liblmt_unit_stub.so"
  local bundle shim
  bundle="$(ls -d "$build"/plugin/KvLumentrope_artefacts/*/VST3/"KV Lumentrope.vst3" 2>/dev/null | head -1)"
  shim="$build/tests/liblmt_ardour_lua_shim.so"

  for f in "$bundle" "$LMT_GUI_STUB" "$shim"; do
    [ -e "$f" ] || { lmt_gui_log "missing: $f (build first)"; return 2; }
  done

  for tool in ardour ardour7-lua Xvfb xdotool; do
    command -v "$tool" > /dev/null || { lmt_gui_log "$tool is not installed"; return 2; }
  done

  rm -rf "$LMT_GUI_HOME" "$LMT_GUI_SESSION"
  mkdir -p "$LMT_GUI_HOME/.vst3" "$LMT_GUI_HOME/.config/ardour7"
  cp -r "$bundle" "$LMT_GUI_HOME/.vst3/"
  : > "$LMT_GUI_COMMANDS"
  : > "$LMT_GUI_RESULTS"

  # No first-run wizard; the Dummy backend offered and started without the engine dialog.
  touch "$LMT_GUI_HOME/.config/ardour7/.a7"
  cat > "$LMT_GUI_HOME/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="512" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

  # The command hook, registered as a LuaTimerDS action hook (bit 47 of Ardour 7.3's 49 hook
  # signals). Its saved form is a Lua table "s" whose factory ("f") may be source text.
  local source state signals
  source="$(cat "$lmt_gui_here/lmt_gui_hook.lua")"
  state="s = {} s[\"n\"] = \"lmt test commands\" s[\"s\"] = [==[$source]==] s[\"f\"] = [==[$source]==]"
  state+=" s[\"a\"] = { commands = [==[$LMT_GUI_COMMANDS]==], results = [==[$LMT_GUI_RESULTS]==], fifo = [==[$LMT_GUI_FIFO]==] } "
  signals="01$(printf '0%.0s' $(seq 1 47))"
  cat > "$LMT_GUI_HOME/.config/ardour7/ui_scripts" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<UIScripts>
  <ActionScript lua="Lua 5.3">c2NyaXB0cyA9IHt9IA==</ActionScript>
  <ActionHooks>
    <LuaCallback lua="Lua 5.3" id="424242" name="lmt test commands" signals="$signals">$(printf '%s' "$state" | base64 -w0)</LuaCallback>
  </ActionHooks>
</UIScripts>
EOF

  # The session, made headless: a track with the plug-in on it.
  HOME="$LMT_GUI_HOME" LMT_SESSION_DIR="$LMT_GUI_SESSION" LD_PRELOAD="$shim" \
    timeout 120 ardour7-lua "$lmt_gui_here/make_session.lua" > "$work/make-session.log" 2>&1
  grep -aq "^RESULT session made" "$work/make-session.log" || { lmt_gui_log "the session was not made (see $work/make-session.log)"; return 1; }
}

lmt_gui_start() {
  : "${LMT_GUI_WORK:?lmt_gui_setup first}"
  LMT_GUI_DISPLAY=

  # A free display from :110 up, as xvfb-run -a does from :99 (never :0: a program that finds
  # no DISPLAY tries :0, and would lose its display when this one ends). No window manager
  # runs on it unless LMT_GUI_WINDOW_MANAGER asks for one.
  local n
  for n in $(seq 110 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -noreset -nolisten tcp -screen 0 "${LMT_GUI_DISPLAY_SIZE:-1600x1000}x24" > "$LMT_GUI_WORK/xvfb.log" 2>&1 &
    LMT_GUI_XVFB_PID=$!
    local tries
    for tries in $(seq 1 200); do
      kill -0 "$LMT_GUI_XVFB_PID" 2> /dev/null || break
      [ -e "/tmp/.X11-unix/X$n" ] && { LMT_GUI_DISPLAY=":$n"; break 2; }
      sleep 0.1
    done
    # Another server took it meanwhile.
    kill "$LMT_GUI_XVFB_PID" 2> /dev/null
    wait "$LMT_GUI_XVFB_PID" 2> /dev/null
    LMT_GUI_XVFB_PID=
  done
  [ -n "${LMT_GUI_DISPLAY:-}" ] || { lmt_gui_log "Xvfb did not start"; return 1; }
  lmt_gui_start_window_manager || return 1

  HOME="$LMT_GUI_HOME" DISPLAY="$LMT_GUI_DISPLAY" \
  LMT_UNIT_STUB_CONTROL="$LMT_GUI_FIFO" LMT_UNIT_STUB_LOG="$LMT_GUI_WORK/unit.log" \
  LMT_UNIT_STUB_SERIALS="${LMT_UNIT_STUB_SERIALS:-4660}" LD_PRELOAD="$LMT_GUI_STUB" \
    ardour --no-splash --no-announcements "$LMT_GUI_SESSION/lmt.ardour" > "$LMT_GUI_WORK/ardour.log" 2>&1 &
  LMT_GUI_ARDOUR_PID=$!

  # The session is up once the hook runs a first chunk (the hook's saved form is Ardour 7.3's).
  lmt_gui_lua 'lmt_result ("session " .. Session:name ())' 120 > /dev/null \
    || { lmt_gui_log "Ardour did not open the session, or did not run the command hook (see $LMT_GUI_WORK/ardour.log)"; return 1; }
  lmt_gui_lua "local f = io.open ([==[$lmt_gui_here/lmt_gui_helpers.lua]==]) local code = f:read ('a') f:close () assert (load (code)) ()" 20 > /dev/null \
    || { lmt_gui_log "the helpers did not load"; return 1; }
  lmt_gui_place_main_window || return 1
}

# With a window manager, Ardour's main window goes to the screen's top-left corner, as it is
# without one, and the places of Ardour's own controls the tests use move by as much as the
# manager's frame puts its inside further in.
lmt_gui_place_main_window() {
  [ -n "${LMT_GUI_WM_PID:-}" ] || return 0
  local main x y
  lmt_gui_wait_for 30 lmt_gui_window ' - Ardour$' > /dev/null || { lmt_gui_log "Ardour's main window did not show"; return 1; }
  main="$(lmt_gui_window ' - Ardour$')"
  lmt_gui_xdotool windowmove --sync "$main" 0 0 2> /dev/null || lmt_gui_xdotool windowmove "$main" 0 0
  sleep 0.5
  read -r x y <<< "$(lmt_gui_window_corner "$main")"
  [ -n "$x" ] && [ -n "$y" ] && [ "$x" -lt 100 ] && [ "$y" -lt 100 ] \
    || { lmt_gui_log "Ardour's main window did not go to the top-left corner (it is at $x $y)"; return 1; }
  LMT_GUI_PLUGIN_ENTRY_X=$((LMT_GUI_PLUGIN_ENTRY_X + x))
  LMT_GUI_PLUGIN_ENTRY_Y=$((LMT_GUI_PLUGIN_ENTRY_Y + y))
}

# Presses the window manager's close button on a window (openbox's default theme: the rightmost
# button of the title bar), as a user closes a window; Ardour then hides a plug-in's window.
lmt_gui_press_close_button() {
  local geometry x y w
  geometry="$(DISPLAY="$LMT_GUI_DISPLAY" xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } END { print x, y, w }')" || return 1
  read -r x y w <<< "$geometry"
  [ -n "$w" ] || return 1
  # The title bar is the 20 pixels above the window's inside; its close button at the right end.
  lmt_gui_xdotool mousemove $((x + w - 8)) $((y - 10)) click 1
}

# The screen position of a window's inside (without a window manager's frame): "X Y".
lmt_gui_window_corner() {
  DISPLAY="$LMT_GUI_DISPLAY" xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }'
}

# Starts the window manager LMT_GUI_WINDOW_MANAGER names (only openbox), if any, and waits until
# it manages the display.
lmt_gui_start_window_manager() {
  LMT_GUI_WM_PID=
  case "${LMT_GUI_WINDOW_MANAGER:-}" in
    "") return 0 ;;
    openbox) ;;
    *) lmt_gui_log "unknown window manager: $LMT_GUI_WINDOW_MANAGER (only openbox)"; return 1 ;;
  esac
  command -v openbox > /dev/null || { lmt_gui_log "openbox is not installed"; return 1; }
  mkdir -p "$LMT_GUI_WORK/openbox"
  DISPLAY="$LMT_GUI_DISPLAY" XDG_CONFIG_HOME="$LMT_GUI_WORK/openbox" XDG_CACHE_HOME="$LMT_GUI_WORK/openbox" \
    openbox --sm-disable > "$LMT_GUI_WORK/openbox.log" 2>&1 &
  LMT_GUI_WM_PID=$!
  lmt_gui_wait_for 30 lmt_gui_window_manager_up || { lmt_gui_log "openbox did not start (see $LMT_GUI_WORK/openbox.log)"; return 1; }
}

lmt_gui_window_manager_up() {
  kill -0 "$LMT_GUI_WM_PID" 2> /dev/null \
    && DISPLAY="$LMT_GUI_DISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"
}

lmt_gui_running() { [ -n "${LMT_GUI_ARDOUR_PID:-}" ] && kill -0 "$LMT_GUI_ARDOUR_PID" 2> /dev/null; }

# Runs one line of Lua in Ardour's GUI thread and waits (at most $2 seconds, default 60) until it
# has ended; prints the RESULT lines it reported. Fails when it failed, or Ardour went away.
lmt_gui_lua() {
  lmt_gui_lua_send "$1" && lmt_gui_lua_wait "${2:-60}"
}

# The two halves of lmt_gui_lua, for a test that acts on the display while a chunk runs (call
# both in the same shell): lmt_gui_lua_send queues the chunk and returns, lmt_gui_lua_wait
# [TIMEOUT] waits for the chunk sent last as lmt_gui_lua does. A chunk's number is the hook's
# count of the lines queued so far, so that chunks sent from a $(...) keep the count right.
lmt_gui_lua_send() {
  LMT_GUI_SENT_N=$(($(grep -ac . "$LMT_GUI_COMMANDS") + 1))
  LMT_GUI_SENT_CHUNK="$1"
  LMT_GUI_SENT_FROM=$(wc -l < "$LMT_GUI_RESULTS")
  printf '%s\n' "$1" >> "$LMT_GUI_COMMANDS"
}

lmt_gui_lua_wait() {
  local timeout="${1:-60}" n="$LMT_GUI_SENT_N" chunk="$LMT_GUI_SENT_CHUNK" from="$LMT_GUI_SENT_FROM"
  local end=$((SECONDS + timeout))

  while ! grep -aqE "^RESULT (done|error) $n( |\$)" "$LMT_GUI_RESULTS"; do
    if [ $SECONDS -ge $end ] || ! lmt_gui_running; then
      lmt_gui_log "Lua chunk $n did not finish: $chunk"
      return 1
    fi
    sleep 0.1
  done

  tail -n +"$((from + 1))" "$LMT_GUI_RESULTS" | grep -av -E "^RESULT done "
  ! grep -aqE "^RESULT error $n( |\$)" "$LMT_GUI_RESULTS"
}

# The latest value a chunk reported as "lmt_result ('<key> <value>')".
lmt_gui_value() {
  grep -a "^RESULT $1 " "$LMT_GUI_RESULTS" | tail -1 | sed "s/^RESULT $1 //"
}

lmt_gui_unit() {
  printf '%s\n' "$1" > "$LMT_GUI_FIFO"
}

lmt_gui_xdotool() {
  if [ "${1:-}" = search ]; then
    shift
    DISPLAY="$LMT_GUI_DISPLAY" lmt_xdotool_search "$@"
  else
    DISPLAY="$LMT_GUI_DISPLAY" xdotool "$@"
  fi
}

lmt_gui_screenshot() {
  DISPLAY="$LMT_GUI_DISPLAY" import -window root "$1"
}

# Answers the plug-in's question box titled $1 NO (its last button) as a user does: a click in
# the box takes the keyboard there, then Escape. Does nothing when no such box shows.
lmt_gui_answer_with_escape() {
  local box
  box="$(lmt_gui_xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -1)"
  [ -n "$box" ] || return 0
  lmt_gui_xdotool mousemove --window "$box" 40 30 click 1
  sleep 0.3
  lmt_gui_xdotool key Escape
}

# The id of the first mapped window whose name matches the pattern, or nothing.
lmt_gui_window() {
  local w
  for w in $(lmt_gui_xdotool search --onlyvisible --name "$1" 2> /dev/null); do
    echo "$w"
    return 0
  done
  return 1
}

# Where the plug-in's own view sits in the window given (its innermost child window, the one the
# plug-in made): "X Y WIDTH HEIGHT" in screen pixels.
lmt_gui_plugin_view() {
  DISPLAY="$LMT_GUI_DISPLAY" xwininfo -tree -id "$1" | awk '
    /^ +0x[0-9a-f]+ / && $NF ~ /^\+-?[0-9]+\+-?[0-9]+$/ {
      depth = match ($0, /[^ ]/)
      split ($(NF - 1), size, /[x+]/)
      split ($NF, at, "+")
      area = size[1] * size[2]
      if (depth > best || (depth == best && area > bestArea)) {
        best = depth; bestArea = area; view = at[2] " " at[3] " " size[1] " " size[2]
      }
    }
    END { if (view == "") exit 1; print view }'
}

# The screen point of a point of the plug-in's editor given in its design units: 1250 wide, the
# menu bar 31 high at the top and the root view under it (the snapshot strip hidden, as it is
# by default). $1 is the plug-in's window. Fails when its view is not the editor's default
# layout (a strip or hint bar shown moves or adds rows).
lmt_gui_editor_point() {
  local view x y w h
  view="$(lmt_gui_plugin_view "$1")" || return 1
  read -r x y w h <<< "$view"
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v px="$2" -v py="$3" 'BEGIN {
    if (w <= 0 || (h - w * 0.59) ^ 2 > 1.5 ^ 2) exit 1
    s = w / 1250
    printf "%d %d\n", x + px * s + 0.5, y + py * s + 0.5
  }'
}

# The number of times the stand-in unit was opened so far (the device manager opens a new unit
# once to read its serial number, then the plug-in opens it to attach).
lmt_gui_unit_opens() {
  grep -c "^open " "$LMT_GUI_WORK/unit.log" 2> /dev/null || echo 0
}

# Waits (at most $1 seconds, default 30) until the plug-in has attached the unit and a second
# more has passed for the handshake.
lmt_gui_wait_for_unit() {
  lmt_gui_wait_for "${1:-30}" lmt_gui_unit_opened_twice || return 1
  sleep 1
}

lmt_gui_unit_opened_twice() { [ "$(lmt_gui_unit_opens)" -ge 2 ]; }

# The byte (decimal) of a report the unit wrote with "dump FILE": line 1 is the status report,
# 2 memory A, 3 memory B.
lmt_gui_dump_byte() {
  local file="$1" line="$2" byte="$3"
  lmt_gui_wait_for 10 test -s "$file" || return 1
  printf '%d\n' "0x$(sed -n "${line}p" "$file" | cut -d' ' -f$((byte + 1)))"
}

# Where the plug-in's entry sits in the track's mixer strip, on the Mixer page at the default
# screen size (Ardour 7.3's layout: the strips pane right of the favourites and strips lists);
# each further track's strip is LMT_GUI_STRIP_WIDTH to the right.
: "${LMT_GUI_PLUGIN_ENTRY_X:=340}" "${LMT_GUI_PLUGIN_ENTRY_Y:=206}" "${LMT_GUI_STRIP_WIDTH:=110}"

# Opens the plug-in's editor as a user does: a double-click on its entry in the mixer strip (the
# first strip's, or the entry at ENTRY_X ENTRY_Y given), and prints the new window's id. The window
# is moved right of the strips (or to WINDOW_X WINDOW_Y given), so that the entries stay in reach.
# A double-click that Ardour takes as two clicks (a busy machine stretches the gap) is tried again.
#   lmt_gui_open_plugin_window [ENTRY_X ENTRY_Y [WINDOW_X WINDOW_Y]]
lmt_gui_open_plugin_window() {
  local entryX="${1:-$LMT_GUI_PLUGIN_ENTRY_X}" entryY="${2:-$LMT_GUI_PLUGIN_ENTRY_Y}" toX="${3:-440}" toY="${4:-250}"
  local before
  before="$(lmt_gui_plugin_windows)"
  lmt_gui_lua 'Editor:access_action ("Common", "show-mixer")' 10 > /dev/null || return 1
  local attempt opened=""
  for attempt in 1 2 3; do
    sleep 0.5
    lmt_gui_xdotool mousemove "$entryX" "$entryY" click --repeat 2 --delay 80 1
    lmt_gui_wait_for 10 lmt_gui_new_plugin_window "$before" > /dev/null && { opened=1; break; }
  done
  [ -n "$opened" ] || { lmt_gui_log "the plug-in window did not open"; return 1; }
  local window
  window="$(lmt_gui_new_plugin_window "$before")"
  lmt_gui_xdotool windowmove --sync "$window" "$toX" "$toY"
  sleep 0.5
  echo "$window"
}

# The ids of the plug-in windows shown now, one a line.
lmt_gui_plugin_windows() {
  lmt_gui_xdotool search --onlyvisible --name "KV Lumentrope" 2> /dev/null | sort
}

# The first plug-in window shown now that is not among the ids given (one a line).
lmt_gui_new_plugin_window() {
  local w
  for w in $(lmt_gui_plugin_windows); do
    grep -qx "$w" <<< "$1" || { echo "$w"; return 0; }
  done
  return 1
}

# Closes it the same way (Ardour hides the window; the editor stays alive behind it), by the
# entry given (the first strip's by default); a double-click that Ardour takes as two clicks is
# tried again. With the window's id given, waits for that window alone to go.
#   lmt_gui_close_plugin_window [ENTRY_X ENTRY_Y WINDOW]
lmt_gui_close_plugin_window() {
  local entryX="${1:-$LMT_GUI_PLUGIN_ENTRY_X}" entryY="${2:-$LMT_GUI_PLUGIN_ENTRY_Y}" window="${3:-}"
  lmt_gui_lua 'Editor:access_action ("Common", "show-mixer")' 10 > /dev/null || return 1
  local attempt
  for attempt in 1 2 3; do
    sleep 0.5
    lmt_gui_xdotool mousemove "$entryX" "$entryY" click --repeat 2 --delay 80 1
    if [ -n "$window" ]; then
      lmt_gui_wait_for 5 lmt_gui_window_gone "$window" && return 0
    else
      lmt_gui_wait_for 5 lmt_gui_no_plugin_window && return 0
    fi
  done
  lmt_gui_log "the plug-in window did not close"
  return 1
}

lmt_gui_window_gone() { ! grep -qx "$1" <<< "$(lmt_gui_plugin_windows)"; }

lmt_gui_no_plugin_window() { ! lmt_gui_window "KV Lumentrope" > /dev/null; }

# Saves the session and quits through Ardour's own Quit, then waits for Ardour to end; the exit
# status is Ardour's (124 when it did not end within the time).
lmt_gui_quit() {
  lmt_gui_running || { wait "$LMT_GUI_ARDOUR_PID" 2> /dev/null; return $?; }
  lmt_gui_lua 'Session:save_state ("", false, false, false, false, false)' 30 > /dev/null
  # Quit as a user does: Ctrl+Q in the editor window (the Quit action run from a Lua hook
  # would destroy the hook while it runs). A window manager may hand the keyboard to a window
  # it maps late (a plug-in window just shown) after the editor window got it, so the keys are
  # pressed again while Ardour still runs; a second Ctrl+Q while Ardour quits does nothing.
  local editor attempt end
  for attempt in 1 2 3; do
    editor="$(lmt_gui_window ' - Ardour$')" && lmt_gui_xdotool windowfocus --sync "$editor" key ctrl+q
    end=$((SECONDS + 20))
    while lmt_gui_running && [ $SECONDS -lt $end ]; do sleep 0.2; done
    lmt_gui_running || { wait "$LMT_GUI_ARDOUR_PID"; return $?; }
  done
  lmt_gui_log "Ardour did not quit"
  lmt_gui_screenshot "$LMT_GUI_WORK/no-quit.png"
  lmt_gui_xdotool getwindowfocus getwindowname > "$LMT_GUI_WORK/no-quit.focus" 2>&1
  return 124
}

# A test's frame. lmt_gui_test_begin BUILD_DIR NAME makes a work folder /tmp/lmt-NAME.XXXXXX
# (LMT_GUI_WORK), sets the rig up, starts it and waits for the unit: it exits the test with 2
# when the rig cannot be set up, 1 when Ardour or the unit does not come up. lmt_gui_check TEXT
# EXPRESSION prints PASS or FAIL TEXT as the expression (evaluated) holds, and remembers a
# failure. lmt_gui_test_end quits Ardour (a check of its own), removes the work folder when
# every check passed, keeps it otherwise, and exits the test with its status.
lmt_gui_test_begin() {
  local work
  work="$(mktemp -d "/tmp/lmt-${2:?lmt_gui_test_begin BUILD_DIR NAME}.XXXXXX")" || exit 2
  LMT_GUI_FAILED=0
  trap lmt_gui_stop EXIT
  lmt_gui_setup "$1" "$work" || exit 2
  lmt_gui_start || { echo "FAIL GUI Ardour opens the session with the plug-in (logs in $work)"; exit 1; }
  lmt_gui_wait_for_unit || { echo "FAIL the plug-in attaches the stand-in unit (logs in $work)"; exit 1; }
}

lmt_gui_check() {
  if eval "$2"; then echo "PASS $1"; else echo "FAIL $1"; LMT_GUI_FAILED=1; fi
}

lmt_gui_test_end() {
  lmt_gui_quit
  local rc=$?
  lmt_gui_check "Ardour quits normally" "[ $rc -eq 0 ]"
  if [ "$LMT_GUI_FAILED" -eq 0 ]; then
    lmt_gui_stop
    rm -rf "$LMT_GUI_WORK"
    echo "all checks passed"
  else
    echo "checks failed; logs in $LMT_GUI_WORK"
  fi
  exit "$LMT_GUI_FAILED"
}

lmt_gui_stop() {
  if lmt_gui_running; then
    kill "$LMT_GUI_ARDOUR_PID" 2> /dev/null
    lmt_gui_wait_for 20 bash -c "! kill -0 $LMT_GUI_ARDOUR_PID 2> /dev/null" || kill -9 "$LMT_GUI_ARDOUR_PID" 2> /dev/null
  fi
  if [ -n "${LMT_GUI_WM_PID:-}" ]; then
    kill "$LMT_GUI_WM_PID" 2> /dev/null
    wait "$LMT_GUI_WM_PID" 2> /dev/null
  fi
  if [ -n "${LMT_GUI_XVFB_PID:-}" ]; then
    kill "$LMT_GUI_XVFB_PID" 2> /dev/null
    wait "$LMT_GUI_XVFB_PID" 2> /dev/null
  fi
  LMT_GUI_ARDOUR_PID=
  LMT_GUI_WM_PID=
  LMT_GUI_XVFB_PID=
}
