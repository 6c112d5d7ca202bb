#!/usr/bin/env bash
# The Standalone's window under a window manager (Debian's openbox), on virtual X displays of
# 1920x1080, 1280x720 and 1024x768, each with openbox's own configuration and with one that
# maximises every window, with a HOME of its own and the screen's background magenta:
#
# - the window shows inside the screen's work area: at its laid-out size where that fits
#   (centred), as wide or as high as the area where the screen is smaller; maximised, it covers
#   the work area;
# - its Options button opens its menu at a click, and its close button quits it normally;
# - the editor paints the whole window it is given: no pixel of the screen's magenta
#   background shows inside it, and beyond its laid-out size the window shows the editor's
#   background;
# - what the window manager and the user do stands: a window moved with Alt and the mouse, moved
#   with the keys (Alt+Space, Move, arrows, Return), maximised with the keys (Alt+Space,
#   Maximize), and, started again, moved with Alt and the mouse the moment it shows, stays
#   where and as the window manager put it, and the window manager is sent nothing more about
#   it (no ConfigureNotify on the window for 5 s once it stands).
#
#   run_window_manager_test.sh STANDALONE_BINARY
#
# Needs xvfb-run, Xvfb, xdotool, xwininfo, xprop, xev, openbox and imagemagick. Everything it
# writes goes into a temporary folder, kept (with screenshots) when a check fails.
set -uo pipefail

# This test starts its displays and window managers itself, each at its size.
unset LMT_STANDALONE_WINDOW_MANAGER

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 1 "Xvfb xwininfo xprop xev openbox import convert display" "$@"

# A display number no X server uses now, away from those xvfb-run picks (99 and up).
free_display() {
  local n
  for n in $(shuf -i 400-899 -n 100); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return 0; }
  done
  return 1
}

server=
manager=
watcher=
screen_watcher=

stop_display() {
  [ -n "$watcher" ] && { kill "$watcher" 2> /dev/null; wait "$watcher" 2> /dev/null; }
  [ -n "$screen_watcher" ] && { kill "$screen_watcher" 2> /dev/null; wait "$screen_watcher" 2> /dev/null; }
  [ -n "$manager" ] && { kill "$manager" 2> /dev/null; wait "$manager" 2> /dev/null; }
  [ -n "$server" ] && { kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; }
  watcher= screen_watcher= manager= server=
}
trap stop_display EXIT

# start_display WIDTHxHEIGHT CONFIGURATION LOG_FOLDER: an X server of that size on a display of
# its own, its background magenta, and openbox with its own configuration (default) or one that
# maximises every window (maximise). Fails when either does not start.
start_display() {
  local size="$1" configuration="$2" logs="$3" display_number
  display_number="$(free_display)" || return 1
  Xvfb ":$display_number" -screen 0 "${size}x24" -noreset -nolisten tcp > "$logs/xvfb.txt" 2>&1 &
  server=$!
  export DISPLAY=":$display_number"
  wait_for 'xprop -root > /dev/null 2>&1' 300 || return 1

  convert -size 8x8 xc:'#ff00ff' "$logs/background.png" && display -window root "$logs/background.png" 2> /dev/null
  # The background shows where no window paints.
  [ "$(pixel_at 1 1 "$logs/empty-screen.png")" = FF00FF ] || { echo "the screen's background did not turn magenta" >&2; return 1; }

  # What happens to the screen's windows from now on (their places, frames and stacking), kept
  # with the case's logs.
  xev -root -event substructure > "$logs/screen-events.txt" 2>&1 &
  screen_watcher=$!

  mkdir -p "$logs/openbox/openbox"
  if [ "$configuration" = maximise ]; then
    sed 's#</applications>#<application class="*"><maximized>true</maximized></application></applications>#' \
      /etc/xdg/openbox/rc.xml > "$logs/openbox/openbox/rc.xml"
    grep -q '<maximized>true</maximized></application></applications>' "$logs/openbox/openbox/rc.xml" || return 1
  fi
  XDG_CONFIG_HOME="$logs/openbox" XDG_CACHE_HOME="$logs/openbox" openbox --sm-disable > "$logs/openbox.txt" 2>&1 &
  manager=$!
  wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"' 300
}

# pixel_at X Y FILE: the screen's pixel there (RRGGBB), the screen kept in FILE.
pixel_at() {
  import -window root "$3" 2> /dev/null && convert "$3" -crop "1x1+$1+$2" -format "%[hex:p{0,0}]" info: 2> /dev/null | cut -c 1-6
}

# The work area the window manager gives: "X Y WIDTH HEIGHT".
work_area() {
  xprop -root _NET_WORKAREA 2> /dev/null | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p'
}

# The program's window as the X server has it: "X Y WIDTH HEIGHT" (its place on the screen;
# the window manager's frame around it is not counted).
place_of() {
  xwininfo -id "$main" 2> /dev/null | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
    END { if (w != "") print x, y, w, h; else exit 1 }'
}

# Sets place to the window's place once it has kept the same for a second (up to 30 s).
place_once_still() {
  local before= now= still=0
  place=
  for _ in $(seq 1 150); do
    now="$(place_of)" || return 1
    if [ "$now" = "$before" ]; then
      still=$(( still + 1 ))
      [ "$still" -ge 5 ] && { place="$now"; echo "the window at $place" >&2; return 0; }
    else
      still=0
    fi
    before="$now"
    sleep 0.2
  done
  return 1
}

# Whether "X Y WIDTH HEIGHT" lies inside the work area (a frame's border of 2 pixels allowed).
inside_work_area() {
  local x y w h ax ay aw ah
  read -r x y w h <<< "$1"
  read -r ax ay aw ah <<< "$(work_area)"
  [ -n "$aw" ] && [ "$x" -ge $(( ax - 2 )) ] && [ "$y" -ge $(( ay - 2 )) ] \
    && [ $(( x + w )) -le $(( ax + aw + 2 )) ] && [ $(( y + h )) -le $(( ay + ah + 2 )) ]
}

# Whether "X Y WIDTH HEIGHT" covers the work area (within a frame's border of 2 pixels).
covers_work_area() {
  local x y w h ax ay aw ah
  read -r x y w h <<< "$1"
  read -r ax ay aw ah <<< "$(work_area)"
  [ -n "$aw" ] && [ "$x" -le $(( ax + 2 )) ] && [ "$y" -le $(( ay + 2 )) ] \
    && [ "$w" -ge $(( aw - 4 )) ] && [ "$h" -ge $(( ah - 4 )) ]
}

# near A B: whether two numbers lie within 2 of each other (a frame's border).
near() {
  near_by "$1" "$2" 2
}

# near_by A B D: whether two numbers lie within D of each other.
near_by() {
  local d=$(( $1 - $2 ))
  [ "${d#-}" -le "$3" ]
}

# The size the window takes where the screen has room for it, as "WIDTH HEIGHT": taken on the
# largest screen, with openbox's own configuration (the first case).
laid_out_size=

# Whether the window has the size it should have on this screen: its laid-out size where that
# fits, the work area's width or height where the screen is smaller; centred where it fits.
sized_and_centred_for_the_screen() {
  local x y w h ax ay aw ah lw lh
  read -r x y w h <<< "$place"
  read -r ax ay aw ah <<< "$(work_area)"
  read -r lw lh <<< "$laid_out_size"
  [ -n "$lw" ] || return 1
  local want_w=$(( lw < aw ? lw : aw )) want_h=$(( lh < ah ? lh : ah ))
  echo "the window is ${w}x$h, the work area ${aw}x$ah, the laid-out size ${lw}x$lh" >&2
  near "$w" "$want_w" && near "$h" "$want_h" || return 1
  local dx=$(( x + w / 2 - (ax + aw / 2) )) dy=$(( y + h / 2 - (ay + ah / 2) ))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ]
}

# The editor's background, which it paints wherever its own parts do not lie.
EDITOR_BACKGROUND='#181419'

# count_pixels FILE AREA COLOUR [+]: how many pixels of the area (WxH+X+Y) of the screen kept in
# FILE have that colour (with +: any other colour).
count_pixels() {
  # The others first black (or white), then the colour white (or black): counted as white.
  local others=black colour=white
  [ "${4:-}" = + ] && { others=white; colour=black; }
  convert "$1" -crop "$2" +repage -fill "$others" +opaque "$3" -fill "$colour" -opaque "$3" \
    -format "%[fx:round(mean*w*h)]" info: 2> /dev/null
}

# Whether the editor paints the whole window it is given (the screen kept in the file given): no
# pixel of the screen's background shows in it, and where the window is larger than its laid-out
# size, what lies beyond is the editor's background (the window manager's frame shows there
# where nothing paints). The window's own border and bars, and the editor's corner, are left out.
whole_window_painted() {
  local x y w h lw lh background right=0 below=0
  read -r x y w h <<< "$(place_of)"
  read -r lw lh <<< "$laid_out_size"
  [ -n "$lw" ] && import -window root "$1" 2> /dev/null || return 1
  background="$(count_pixels "$1" "${w}x${h}+${x}+${y}" '#ff00ff')" || return 1

  if [ "$w" -gt $(( lw + 16 )) ] && [ "$h" -gt 140 ]; then
    right="$(count_pixels "$1" "$(( w - lw - 16 ))x$(( h - 140 ))+$(( x + lw + 8 ))+$(( y + 100 ))" "$EDITOR_BACKGROUND" +)" || return 1
  fi

  if [ "$h" -gt $(( lh + 16 )) ] && [ "$w" -gt 48 ]; then
    below="$(count_pixels "$1" "$(( w - 48 ))x$(( h - lh - 16 ))+$(( x + 8 ))+$(( y + lh + 8 ))" "$EDITOR_BACKGROUND" +)" || return 1
  fi

  echo "in the ${w}x$h window: $background pixels of the screen's background; beyond the laid-out ${lw}x$lh," \
       "$right pixels right of it and $below below it that are not the editor's background" >&2
  [ "$background" = 0 ] && [ "$right" = 0 ] && [ "$below" = 0 ]
}

# Sets main to the program's window once it shows (up to 60 s).
window_shows() {
  main="$(timeout 60 bash -c 'source "$1"; lmt_xdotool_search --sync --onlyvisible --name "^KV Lumentrope\$"' \
            bash "$lmt_support/xdotool_search.sh" 2> /dev/null | head -1)"
  [ -n "$main" ]
}

# From now on the window's structure events go to events.txt in the case's folder.
watch_events() {
  [ -n "$watcher" ] && { kill "$watcher" 2> /dev/null; wait "$watcher" 2> /dev/null; }
  xev -id "$main" -event structure > "$logs/events.txt" 2>&1 &
  watcher=$!
}

# The ConfigureNotify events the window got so far (the watcher started with the program).
configure_events() {
  grep -c '^ConfigureNotify' "$logs/events.txt"
}

# Whether the window stays where it is and gets no ConfigureNotify for 5 s: nothing goes on
# placing it, neither the program nor the window manager answering it.
stands_still() {
  local before_events before_place
  before_events="$(configure_events)"
  before_place="$(place_of)" || return 1
  sleep 5
  echo "ConfigureNotify events: $before_events, 5 s later $(configure_events); the window at $before_place, then $(place_of)" >&2
  [ "$(configure_events)" = "$before_events" ] && [ "$(place_of)" = "$before_place" ]
}

# Options, the button at the left of the title bar: its menu opens, and goes at Escape.
options_opens_its_menu() {
  local x y w h attempt
  read -r x y w h <<< "$(place_of)"
  for attempt in 1 2 3; do
    [ -z "$(menu_window)" ] && click_at $(( x + 30 )) $(( y + 12 ))
    wait_for '[ -n "$(menu_window)" ]' 50 && break
  done
  [ -n "$(menu_window)" ] || return 1
  xdotool key Escape
  wait_for '[ -z "$(menu_window)" ]' 100
}

# Alt and a drag of the mouse from the middle of the window, by DX, DY in five steps.
alt_drag_by() {
  local x y w h cx cy step
  read -r x y w h <<< "$(place_of)"
  cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
  xdotool mousemove "$cx" "$cy"
  sleep 0.3
  xdotool keydown alt mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove $(( cx + $1 * step / 5 )) $(( cy + $2 * step / 5 ))
    sleep 0.1
  done
  xdotool mouseup 1 keyup alt
}

# room_for_move START LENGTH SCREEN: a move along one axis that keeps a window of that length
# on a screen of that length: 40 pixels towards the side with room, or half the room there is.
room_for_move() {
  local after=$(( $3 - $1 - $2 )) before="$1" room
  if [ "$after" -ge "$before" ]; then room="$after"; else room=$(( -before )); fi
  [ "${room#-}" -gt 80 ] && room=$(( room > 0 ? 80 : -80 ))
  echo $(( room / 2 ))
}

# The window manager's own menu for the window (Alt+Space), then keys in it.
window_menu_keys() {
  xdotool key alt+space
  sleep 0.7
  xdotool key "$@"
}

# A press in the window's title bar first, so that the window holds the keyboard.
focus_window() {
  local x y w h
  read -r x y w h <<< "$(place_of)"
  click_at $(( x + w / 2 )) $(( y + 12 ))
  sleep 0.5
}

own_display="$DISPLAY"
cases=(
  "1920x1080 default"
  "1920x1080 maximise"
  "1280x720 default"
  "1280x720 maximise"
  "1024x768 default"
  "1024x768 maximise"
)

for case in "${cases[@]}"; do
  read -r size configuration <<< "$case"
  name="$size, openbox $( [ "$configuration" = maximise ] && echo "maximising every window" || echo "as configured by default")"
  echo "== $name"
  logs="$work/$size-$configuration"
  mkdir -p "$logs"
  rm -f "$home/.config"/*
  check "$name: the screen starts, its background magenta, with openbox managing it" 'start_display "$size" "$configuration" "$logs"'

  run_program "$logs"
  check "$name: the Standalone starts and its window shows" 'window_shows && running'
  watch_events
  check "$name: its window keeps still" 'place_once_still 2>> "$logs/places.txt"'
  check "$name: the window lies inside the work area" 'inside_work_area "$place"'

  if [ "$configuration" = maximise ]; then
    check "$name: the window, maximised, covers the work area" 'covers_work_area "$place"'
  else
    [ "$size" = 1920x1080 ] && laid_out_size="$(awk '{ print $3, $4 }' <<< "$place")"
    check "$name: the window is centred at its laid-out size, or as large as the screen where that is smaller" \
          'sized_and_centred_for_the_screen 2>> "$logs/places.txt"'
  fi

  check "$name: the editor paints the whole window" 'whole_window_painted "$logs/at-start.png" 2>> "$logs/places.txt"'
  check "$name: nothing goes on placing the window" 'stands_still 2>> "$logs/places.txt"'
  check "$name: Options opens its menu at a click" 'options_opens_its_menu'

  if [ "$configuration" = default ]; then
    read -r x0 y0 _ _ <<< "$(place_of)"
    alt_drag_by -80 -40
    check "$name: moved with Alt and the mouse, the window stands where the window manager put it" \
          'place_once_still 2>> "$logs/places.txt" && read -r x1 y1 _ _ <<< "$place" && [ "$x1" -lt "$x0" ] && [ "$y1" -lt "$y0" ] && stands_still 2>> "$logs/places.txt"'

    focus_window
    read -r x0 y0 _ _ <<< "$(place_of)"
    window_menu_keys m Right Right Right Right Right Down Return
    check "$name: moved with the keys, the window stands where the window manager put it" \
          'place_once_still 2>> "$logs/places.txt" && read -r x1 y1 _ _ <<< "$place" && [ "$x1" -gt "$x0" ] && [ "$y1" -gt "$y0" ] && stands_still 2>> "$logs/places.txt"'

    focus_window
    window_menu_keys x
    check "$name: maximised with the keys, the window covers the work area and stays so" \
          'wait_for "covers_work_area \"\$(place_of)\"" 100 && place_once_still 2>> "$logs/places.txt" && covers_work_area "$place" && stands_still 2>> "$logs/places.txt"'
    check "$name: the editor paints the whole maximised window" 'whole_window_painted "$logs/maximised.png" 2>> "$logs/places.txt"'
  fi

  check "$name: its close button quits it normally" 'close_normally 40'

  if [ "$configuration" = default ]; then
    # Started again, as at its first start, and moved the moment it shows, as far as the
    # screen has room for (the window manager holds a window at the screen's edges).
    rm -f "$home/.config"/*
    run_program "$logs"
    check "$name, started again: its window shows" 'window_shows && running'
    watch_events
    read -r x0 y0 w0 h0 <<< "$(place_of)"
    read -r _ _ aw ah <<< "$(work_area)"
    dx="$(room_for_move "$x0" "$w0" "$aw")" dy="$(room_for_move "$y0" "$h0" "$ah")"
    alt_drag_by "$dx" "$dy"
    check "$name, started again: moved by $dx, $dy with Alt and the mouse as it shows, the window stands where the window manager put it" \
          'place_once_still 2>> "$logs/places.txt" && read -r x1 y1 _ _ <<< "$place" && near_by "$x1" $(( x0 + dx )) 2 && near_by "$y1" $(( y0 + dy )) 2 && stands_still 2>> "$logs/places.txt"'
    check "$name, started again: its close button quits it normally" 'close_normally 40'
  fi

  stop_display
  export DISPLAY="$own_display"
done

standalone_test_end
