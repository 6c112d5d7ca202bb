#!/usr/bin/env bash
# The Standalone's preset menu on a virtual X display (1400x1000) with a HOME of its own, whose
# preset folder holds folders of presets, each preset the state the program starts with: a
# preset chosen with the mouse from a submenu (of the first folder, the second of two in a
# folder, inside a folder in a folder), three times each, with the pointer left where it
# clicked: once the menu has gone, the area it covered shows the editor again as it was before
# the menu opened (a preset of the same values changes nothing there), and the state the
# program keeps names the preset as the one selected.
#
#   run_menu_paint_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool, perl and imagemagick. Everything it writes goes into a temporary
# folder, kept (with screenshots) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "perl import convert compare" "$@"

presets="$home/Documents/Audio/Presets/Korvalinder/KV Lumentrope"

# The preset folder: three folders before the presets of the folder itself (none here), each
# preset the start state.
HOME="$work" "$tool" --save "$work/start.kvrp" > /dev/null
for preset in "A One/First" "B Two/Left" "B Two/Right" "C Three/Deep/Down"; do
  mkdir -p "$presets/$(dirname "$preset")"
  cp "$work/start.kvrp" "$presets/$preset.kvrp"
done
settings_holding_state "$work/start.kvrp" > "$settings"

# The menu's rows, as the framework lays them out at a scale of 1: every item 22 high, the one
# separator (before "Save") 10, the border 2 above and below; the menu is drawn at the
# editor's scale. Top level: the three folders, then "Save", "Save as...", "Save as default",
# "Open preset from file..." and "Show preset folder...".
ROW=22
TOP_LEVEL_ITEMS=8

# row_centre MENU_Y MENU_HEIGHT ITEMS SEPARATORS ROW: the middle of that row (counted from 0) of
# a menu at MENU_Y, MENU_HEIGHT high, holding that many items and separators.
row_centre() {
  perl -e 'my ($y, $h, $n, $s, $k) = @ARGV; my $scale = $h / (22 * $n + 10 * $s + 4);
           print int ($y + $scale * (2 + 22 * $k + 11) + 0.5), "\n";' "$@"
}

# The editor's menu bar: the first row of its colour down a column of the window.
MENU_BAR_COLOUR=252629
locate_menu_bar() {
  local X Y WIDTH HEIGHT SCREEN WINDOW row c
  eval "$(xdotool getwindowgeometry --shell "$main")"
  screenshot probe
  win_x=$X
  bar_y=
  for row in $(seq 0 160); do
    c="$(convert "$work/probe.png" -crop "1x1+$((X + 40))+$((Y + row))" -format "%[hex:p{0,0}]" info:)"
    if [ "${c:0:6}" = "$MENU_BAR_COLOUR" ]; then bar_y=$((Y + row)); break; fi
  done
  [ -n "$bar_y" ]
}

# The preset button, in the window's pixels from its left edge and from the menu bar's top.
PRESET_BUTTON_X=180
PRESET_BUTTON_BELOW_BAR_TOP=14

# The open popup menus (windows of their own), as "X Y WIDTH HEIGHT", left to right.
menus() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW
  for id in $(lmt_xdotool_search --onlyvisible --name '^menu$' 2> /dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2> /dev/null)" && echo "$X $Y $WIDTH $HEIGHT"
  done | sort -n
}

menu_count() {
  menus | wc -l
}

# choose FOLDER_ROW [SUBFOLDER_ROW] PRESET_ROW PRESET_ITEMS: the preset button clicked, the
# pointer along the folder's row into its submenu (and on into a folder's in it), the preset's
# row clicked there, the pointer left there. Sets area to the top-level menu's "X Y WIDTH
# HEIGHT"; fails when a menu does not come or does not go.
choose() {
  local path=("$@") items="${!#}" x y w h level=0 row target sx sy sw sh rows
  unset 'path[-1]'
  area=

  click_at $(( win_x + PRESET_BUTTON_X )) $(( bar_y + PRESET_BUTTON_BELOW_BAR_TOP ))
  wait_for '[ "$(menu_count)" = 1 ]' 100 || return 1
  sleep 0.5
  area="$(menus | head -1)"
  read -r x y w h <<< "$area"
  rows="$TOP_LEVEL_ITEMS" separators=1

  for row in "${path[@]}"; do
    level=$(( level + 1 ))
    target="$(row_centre "$y" "$h" "$rows" "$separators" "$row")"
    xdotool mousemove $(( x + w / 2 )) "$target"
    sleep 0.3

    if [ "$level" -lt "${#path[@]}" ]; then
      # Along the row to the submenu it opens.
      wait_for '[ "$(menu_count)" -gt "$level" ]' 100 || return 1
      read -r sx sy sw sh <<< "$(menus | sed -n "$(( level + 1 ))p")"
      xdotool mousemove $(( sx + 10 )) "$target"
      sleep 0.3
      x=$sx y=$sy w=$sw h=$sh separators=0
      rows="$( [ "$level" = $(( ${#path[@]} - 1 )) ] && echo "$items" || echo 1 )"
    fi
  done

  xdotool click 1
  wait_for '[ "$(menu_count)" = 0 ]' 100
}

# shows_as_before AREA: whether the area ("X Y WIDTH HEIGHT") of the screen shows what it showed
# in before.png (all but 1 % of its pixels), comparing again until it does or a minute has
# passed; the last look is kept as after.png.
shows_as_before() {
  local x y w h differing
  read -r x y w h <<< "$1"
  convert "$work/before.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/before-area.png" || return 1
  wait_for '
    import -window root "$work/after.png" 2> /dev/null &&
    convert "$work/after.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/after-area.png" &&
    differing="$(compare -metric AE -fuzz 2% "$work/before-area.png" "$work/after-area.png" null: 2>&1)";
    [ "${differing%%.*}" -le $(( w * h / 100 )) ] 2> /dev/null' 600
  local status=$?
  echo "$differing of the $(( w * h )) pixels where the menu was differ from before it opened" >&2
  return "$status"
}

# Whether the state in the settings file names the preset of that name as the selected one.
selected_preset_is() {
  saved_state_to "$settings" "$work/kept.kvrp" && grep -aq "/$1\.kvrp" "$work/kept.kvrp"
}

cases=(
  "the preset of the first folder|0 0 1|First"
  "the second of two presets in a folder|1 1 2|Right"
  "a preset in a folder inside a folder|2 0 0 1|Down"
)

check "the Standalone starts, its editor's menu bar found" 'start_standalone && running && locate_menu_bar'

for round in 1 2 3; do
  for case in "${cases[@]}"; do
    IFS='|' read -r what rows name <<< "$case"
    echo "== $what, round $round"
    xdotool mousemove $(( win_x + PRESET_BUTTON_X )) $(( bar_y + PRESET_BUTTON_BELOW_BAR_TOP ))
    sleep 1
    import -window root "$work/before.png"
    # shellcheck disable=SC2086
    check "$what ($round): chosen with the mouse from its submenu, the menu goes" 'choose $rows'
    check "$what ($round): the area the menu covered shows the editor as before" 'shows_as_before "$area" 2>> "$work/areas.txt"'
    [ "$failed" = 0 ] || cp "$work/after.png" "$work/after-$round-${name}.png"
    check "$what ($round): the preset is the one selected in the state the program keeps" 'wait_for "selected_preset_is \"$name\"" 600'
  done
done

check "the program quits normally" 'close_normally'

standalone_test_end
