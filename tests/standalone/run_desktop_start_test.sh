#!/usr/bin/env bash
# The Standalone application started as a desktop that is starting starts it (an autostart at
# login), on a virtual X display (1400x1000) with a HOME of its own:
#
# - a second after the window manager (Debian's openbox) was started, while other programs'
#   windows come and go and keep the manager busy, several times over (LMT_DESKTOP_STARTS, 6 by
#   default): each time the window shows centred on the screen, the message box that its
#   settings file could not be read stands over the window, and the program quits normally;
# - before the display answers at all, the display coming 3 s later: the program waits and says
#   so, then its window shows centred with the box over it, and it quits normally with its
#   settings written;
# - with no display ever: the program waits and says so, and SIGTERM ends it normally with its
#   settings file left as it was.
#
#   run_desktop_start_test.sh STANDALONE_BINARY BUSY_DESKTOP FIND_WINDOW
#
# BUSY_DESKTOP and FIND_WINDOW are the tests' lmt_busy_desktop and lmt_find_window. Needs xvfb-run, Xvfb, xdotool, xwininfo, xprop
# and openbox. Everything it writes goes into a temporary folder, kept (with screenshots, where
# imagemagick is installed) when a check fails.
set -uo pipefail

# This test starts its window managers itself, each with the desktop it starts.
unset LMT_STANDALONE_WINDOW_MANAGER

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 3 "Xvfb xwininfo xprop openbox" "$@"
busy_desktop="$tool"
find_window="$other_tool"

# The windows are looked for with lmt_find_window: the busy desktop's windows come and go so
# fast that xdotool's search and xwininfo's tree, which end at the first window gone during
# their walk, find nothing for minutes at a time.
window_named() {
  "$find_window" "$1" 2> /dev/null | head -1
}

unreadable_settings_shown() {
  "$find_window" --all "$UNREADABLE_SETTINGS_TITLE" > /dev/null 2>&1
}

starts="${LMT_DESKTOP_STARTS:-6}"
[[ "$starts" =~ ^[1-9][0-9]*$ ]] || { echo "LMT_DESKTOP_STARTS must be a whole number from 1 up, not \"$starts\""; exit 2; }

# A window's place on the screen as the X server has it (a window manager's frame around it
# included in the place, not in the size): "X Y WIDTH HEIGHT", nothing when there is no such
# window.
place_of() {
  [ -n "$1" ] || return 1
  xwininfo -id "$1" 2> /dev/null | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
    END { if (w != "") print x, y, w, h; else exit 1 }'
}

# place_once_still WINDOW: its place once it has kept the same for a second (up to 30 s, the
# window manager being busy); fails, printing nothing, when it does not keep still by then.
place_once_still() {
  local before= now= still=0
  for _ in $(seq 1 150); do
    now="$(place_of "$1")" || { echo "no window $1" >&2; return 1; }
    echo "$1 at $now" >&2
    if [ "$now" = "$before" ]; then
      still=$(( still + 1 ))
      [ "$still" -ge 5 ] && { echo "$now"; return 0; }
    else
      still=0
    fi
    before="$now"
    sleep 0.2
  done
  return 1
}

# The centre of "X Y WIDTH HEIGHT" against a point: within 40 pixels (a window manager's frame)
# both ways.
centred_on() {
  local x y w h
  read -r x y w h <<< "$1"
  local dx=$(( x + w / 2 - $2 )) dy=$(( y + h / 2 - $3 ))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ]
}

# The window's place centred on the screen.
window_centred() {
  main_place="$(place_once_still "$main")" && centred_on "$main_place" $(( screen_width / 2 )) $(( screen_height / 2 ))
}

# The box that the settings could not be read inside the window and centred on it.
box_over_window() {
  local box= box_place bx by bw bh mx my mw mh
  # Made at once, shown once its window is (see unreadable_settings_come).
  wait_for 'box="$(window_named "$UNREADABLE_SETTINGS_TITLE")"; [ -n "$box" ]' 300 || { echo "the box does not show" >&2; return 1; }
  box_place="$(place_once_still "$box")" || { echo "the box does not keep still" >&2; return 1; }
  main_place="$(place_once_still "$main")" || { echo "the window does not keep still" >&2; return 1; }
  read -r bx by bw bh <<< "$box_place"
  read -r mx my mw mh <<< "$main_place"
  echo "the box at $box_place, the window at $main_place" >&2
  [ "$bx" -ge "$mx" ] && [ "$by" -ge "$my" ] && [ $(( bx + bw )) -le $(( mx + mw )) ] && [ $(( by + bh )) -le $(( my + mh )) ] \
    && centred_on "$box_place" $(( mx + mw / 2 )) $(( my + mh / 2 ))
}

# Sets main to the program's window once it shows (up to 60 s). The search is made again and
# again: on a busy desktop one search now and then ends on an error about a window gone meanwhile.
window_comes() {
  main=
  wait_for 'main="$(window_named "KV Lumentrope")"; [ -n "$main" ]' 600
}

# A settings file the program cannot read (no XML at all): it says so in a box at its start.
unreadable_settings() {
  rm -f "$home/.config"/*
  printf 'filterState=1.AAAA' > "$settings"
}

manager=
busy=

# start_manager LOG_FOLDER: openbox on the display DISPLAY names, its settings in a folder of
# its own.
start_manager() {
  mkdir -p "$1/openbox"
  XDG_CONFIG_HOME="$1/openbox" XDG_CACHE_HOME="$1/openbox" openbox --sm-disable > "$1/openbox.txt" 2>&1 &
  manager=$!
}

stop_manager() {
  [ -n "$manager" ] && { kill "$manager" 2> /dev/null; wait "$manager" 2> /dev/null; }
  manager=
}

stop_busy_desktop() {
  [ -n "$busy" ] && { kill "$busy" 2> /dev/null; wait "$busy" 2> /dev/null; }
  busy=
}

trap 'stop_busy_desktop; stop_manager' EXIT

# The messages the program writes while it waits for a screen.
SCREEN_WAIT_MESSAGE="no screen to show the window on yet"
said_it_waits() {
  grep -q "$SCREEN_WAIT_MESSAGE" "$1/err.txt"
}

for n in $(seq 1 "$starts"); do
  echo "== start $n: a second after the window manager, on a busy desktop"
  logs="$work/start-$n"
  mkdir -p "$logs"
  unreadable_settings
  "$busy_desktop" &
  busy=$!
  start_manager "$logs"
  sleep 1

  run_program "$logs"
  check "start $n: the Standalone starts and its window shows" 'window_comes && running'
  check "start $n: its window is centred on the screen" 'window_centred 2>> "$logs/places.txt"'
  check "start $n: the message that its settings could not be read comes" 'unreadable_settings_come'
  check "start $n: the message stands over the window" 'box_over_window 2>> "$logs/places.txt"'
  stop_busy_desktop
  check "start $n: the program quits normally and writes its settings" \
        'close_past_unreadable_settings 40 && grep -q "name=\"filterState\"" "$settings"'
  running && { kill -KILL "$pid"; wait "$pid" 2> /dev/null; }
  stop_manager
done

# Settings the program wrote, with its session, for the starts that follow.
cp "$settings" "$work/session.settings"

# A display number no X server uses now, away from those xvfb-run picks (99 and up).
free_display() {
  local n
  for n in $(shuf -i 400-899 -n 100); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return 0; }
  done
  return 1
}

own_display="$DISPLAY"

echo "== the display answers only 3 s after the program started"
later="$(free_display)"
logs="$work/later"
mkdir -p "$logs"
unreadable_settings
DISPLAY=":$later" run_program "$logs"
sleep 3
check "the program waits for a screen, and says so" 'running && said_it_waits "$logs"'

Xvfb ":$later" -screen 0 "${screen_width}x${screen_height}x24" -noreset -nolisten tcp > "$logs/xvfb.txt" 2>&1 &
server=$!
export DISPLAY=":$later"
wait_for 'xprop -root > /dev/null 2>&1' 300
check "once the display answers, the window shows" 'window_comes && running'
check "it is centred on the screen" 'window_centred 2>> "$logs/places.txt"'
check "the message that its settings could not be read comes" 'unreadable_settings_come'
check "it stands over the window" 'box_over_window 2>> "$logs/places.txt"'
check "the program quits normally and writes its settings" \
      'close_past_unreadable_settings 40 && grep -q "name=\"filterState\"" "$settings"'
running && { kill -KILL "$pid"; wait "$pid" 2> /dev/null; }
stop_manager
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
export DISPLAY="$own_display"

echo "== no display at all"
nowhere="$(free_display)"
logs="$work/nowhere"
mkdir -p "$logs"
rm -f "$home/.config"/*
cp "$work/session.settings" "$settings"
DISPLAY=":$nowhere" run_program "$logs"
sleep 3
check "the program waits for a screen, and says so" 'running && said_it_waits "$logs"'
kill -TERM "$pid" 2> /dev/null
check "SIGTERM ends it normally" 'ended 40'
check "its settings file is left as it was, the session in it" 'cmp -s "$work/session.settings" "$settings"'

standalone_test_end
