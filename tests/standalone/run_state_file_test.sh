#!/usr/bin/env bash
# The Standalone's state files and a settings file it cannot write, on a virtual X display with
# a HOME of its own, driven with the mouse and the keyboard as a user does:
# - Options > "Save current state..." over a file that is a symbolic link to a private (0600)
#   file, chosen in the file dialog and overwritten: the link stays a link, the file it
#   points to keeps its mode and holds the state the program saves at its close.
# - Options > "Load a saved state..." of a damaged file (random bytes, an empty file, a tree
#   of another program, a sound state followed by other bytes): a message box says so, the
#   state stays as it was, and the file too.
# - A settings file that cannot be written (a read-only ~/.config, a loop of links, a chain
#   of 41 links, a link into a folder that cannot be made): the message box says so soon
#   after the first change and again at the close, as large both times (its button inside
#   it, answered by a click on it), the program quits normally, and what stood there is
#   byte for byte as it was. A loop is told as a loop, a chain that is too long as too long.
#
#   run_state_file_test.sh STANDALONE_BINARY PRESET_TOOL
#
# Needs xvfb-run, xdotool and perl (and setpriv when run as root, for whom a read-only folder
# is no obstacle). Everything it writes goes into a temporary folder, kept (with screenshots,
# where imagemagick is installed) when a check fails.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
standalone_test_begin 2 "perl stat" "$@"

NOT_SAVED="The settings could not be saved."
NOT_READ="The state file could not be read."

# start NAME: a HOME of its own whose settings hold the start state, and the program in it.
start() {
  home="$work/$1/home"
  settings="$home/.config/KV Lumentrope.settings"
  mkdir -p "$home/.config"
  settings_holding_state "$work/start.kvrp" > "$settings"
  start_standalone "$work/$1"
}

# The close button; the box that says the settings could not be saved is answered when it
# comes (box_at_close tells whether it did, box_size_at_close how large it showed, and the
# screen is kept as NAME-close-message). Then as ended.
close_answering_box() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW= attempt
  box_at_close=0
  box_size_at_close=
  eval "$(xdotool getwindowgeometry --shell "$main" 2> /dev/null)"
  [ -n "$WIDTH" ] || { kill -KILL "$pid"; wait "$pid" 2> /dev/null; return 1; }

  for attempt in 1 2 3; do
    click_at $(( X + WIDTH - 12 )) $(( Y + 12 ))
    wait_for '! running || [ -n "$(window_named "$NOT_SAVED")" ]' 70 && break
    click_was_lost "$main" || break
  done

  wait_for '! running || [ -n "$(window_named "$NOT_SAVED")" ]'
  if running && [ -n "$(window_named "$NOT_SAVED")" ]; then
    box_at_close=1
    box_size_at_close="$(window_size_once_still "$NOT_SAVED")"
    keep_screen "$name-close-message"
    dismiss "$NOT_SAVED" || echo "the box at the close was not answered by a click on its button" >&2
  fi
  ended
}

preset_tool --save "$work/start.kvrp" 19=6.5 > /dev/null
preset_tool --save "$work/other.kvrp" 7=100 > /dev/null

echo "== Save current state... over a link to a private file"
mkdir -p "$work/states" "$work/private"
cp "$work/other.kvrp" "$work/private/state.kvrp"
chmod 600 "$work/private/state.kvrp"
ln -s ../private/state.kvrp "$work/states/link.kvrp"
check "the Standalone starts with the saved state" 'start save && running'
turn_a_knob
check "Options > \"Save current state...\" opens the file dialog" \
      'choose_option "$SAVE_STATE_ITEM_FROM_BOTTOM" && wait_for "[ -n \"\$(window_named \"Save current state\")\" ]"'
check "the dialog asks before it overwrites the file" \
      'choose_file "Save current state" "$work/states/link.kvrp" "File already exists" && [ -n "$(window_named "File already exists")" ]'
xdotool key Return
check "the state is written once \"Overwrite\" is answered" 'wait_for "! cmp -s \"\$work/private/state.kvrp\" \"\$work/other.kvrp\""'
check "the link is still a link to the same file" '[ -L "$work/states/link.kvrp" ] && [ "$(readlink "$work/states/link.kvrp")" = ../private/state.kvrp ]'
check "the file it points to is still private (0600)" '[ "$(stat -c %a "$work/private/state.kvrp")" = 600 ]'
check "nothing else was left beside it" '[ "$(ls -A "$work/states" | wc -l)" = 1 ] && [ "$(ls -A "$work/private" | wc -l)" = 1 ]'
check "the program quits normally" 'close_normally'
check "the file holds the state the program saved at its close" \
      'saved_state_to "$settings" "$work/save-closed.kvrp" && cmp "$work/save-closed.kvrp" "$work/private/state.kvrp"'

damaged_cases=(
  "random bytes|head -c 4096 /dev/urandom"
  "an empty file|true"
  "a tree of another program|printf 'FOREIGN_SETTINGS\\000\\001\\001name\\000\\001\\007\\005value\\000\\000'"
  "a sound state followed by other bytes|cat \"\$work/other.kvrp\" && head -c 64 /dev/urandom"
)

for entry in "${damaged_cases[@]}"; do
  what="${entry%%|*}"
  echo "== Load a saved state... of $what"
  name="load-$(printf '%s' "$what" | tr -c 'A-Za-z0-9' '-')"
  eval "${entry#*|}" > "$work/$name.kvrp"
  cp "$work/$name.kvrp" "$work/$name.copy"
  check "$what: the Standalone starts with the saved state" 'start "$name" && running'
  turn_a_knob
  check "$what: its state is kept in its settings" \
        'wait_for "settled_state_to \"\$settings\" \"\$work/\$name-before.kvrp\" && [ \"\$(values_of \"\$work/\$name-before.kvrp\")\" != \"\$(values_of \"\$work/start.kvrp\")\" ]"'
  check "$what: Options > \"Load a saved state...\" opens the file dialog" \
        'choose_option "$LOAD_STATE_ITEM_FROM_BOTTOM" && wait_for "[ -n \"\$(window_named \"Load a saved state\")\" ]"'
  check "$what: the file is chosen in the dialog" 'choose_file "Load a saved state" "$work/$name.kvrp" "$NOT_READ"'
  check "$what: a message box says the file could not be read" 'wait_for "[ -n \"\$(window_named \"\$NOT_READ\")\" ]"'
  screenshot "$name-message"
  check "$what: the box is answered" 'dismiss "$NOT_READ"'
  check "$what: the program quits normally" 'close_normally'
  check "$what: the state it saved at its close is the one from before" \
        'saved_state_to "$settings" "$work/$name-after.kvrp" && cmp "$work/$name-after.kvrp" "$work/$name-before.kvrp"'
  check "$what: the file is as it was" 'cmp "$work/$name.kvrp" "$work/$name.copy"'
done

# What stands at the settings path in each case; the settings there hold the start state.
# Sets permissions_apply where the case needs folder permissions to hold.
read_only_config() {
  chmod 555 "$home/.config"
  permissions_apply=1
}

loop_of_links() {
  rm "$settings"
  ln -s loop "$settings"
  ln -s "KV Lumentrope.settings" "$home/.config/loop"
}

# The settings path and 40 more links, the last of them to the file: one more than the
# kernel follows.
chain_of_41_links() {
  mv "$settings" "$home/.config/real.settings"
  ln -s real.settings "$home/.config/link40"
  for n in $(seq 39 -1 1); do ln -s "link$(( n + 1 ))" "$home/.config/link$n"; done
  ln -s link1 "$settings"
}

link_into_a_folder_that_cannot_be_made() {
  rm "$settings"
  printf x > "$home/a file"
  ln -s "../a file/folder/KV Lumentrope.settings" "$settings"
}

# What the case is, what makes it, and (where it tells) what the message says.
unwritable_cases=(
  "a read-only ~/.config|read_only_config|"
  "a loop of links|loop_of_links|its symbolic links lead round in a loop"
  "a chain of 41 links|chain_of_41_links|its chain of symbolic links is too long"
  "a link into a folder that cannot be made|link_into_a_folder_that_cannot_be_made|"
)

# Every entry in ~/.config and beside it (not the folders the program makes in HOME for
# itself) with its type, link target and bytes.
listing() {
  (cd "$home" && find . -maxdepth 1 -type f -printf '%y %p\n' && find .config -printf '%y %p -> %l %m\n' | sort \
     && find . -maxdepth 1 -type f -print0 | sort -z | xargs -0 -r cat && find .config -type f -print0 | sort -z | xargs -0 -r cat) | md5sum
}

for entry in "${unwritable_cases[@]}"; do
  what="${entry%%|*}"
  rest="${entry#*|}"
  make="${rest%%|*}"
  reason="${rest#*|}"
  echo "== settings that cannot be written: $what"
  name="unwritable-$(printf '%s' "$what" | tr -c 'A-Za-z0-9' '-')"
  home="$work/$name/home"
  settings="$home/.config/KV Lumentrope.settings"
  mkdir -p "$home/.config"
  settings_holding_state "$work/start.kvrp" > "$settings"
  permissions_apply=0
  "$make"
  before="$(listing)"

  # Root passes by folder permissions; without these capabilities it does not.
  launcher=
  [ "$permissions_apply" = 1 ] && [ "$(id -u)" = 0 ] && launcher="setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search"
  check "$what: the Standalone starts" 'start_standalone "$work/$name" && running'
  launcher=
  turn_a_knob
  check "$what: soon after the change a message box says the settings could not be saved" \
        'wait_for "[ -n \"\$(window_named \"\$NOT_SAVED\")\" ]" 300'
  box_size="$(window_size_once_still "$NOT_SAVED")"
  keep_screen "$name-message"
  check "$what: the message gives the reason" 'grep -q "could not be saved: .*$reason" "$work/$name/err.txt"'
  check "$what: the box is answered" 'dismiss "$NOT_SAVED"'
  check "$what: at the close button the program quits normally" 'close_answering_box'
  check "$what: the box told it again before" '[ "$box_at_close" = 1 ]'
  check "$what: that box showed as large as the first, its button inside it ($box_size_at_close, $box_size)" \
        '[ -n "$box_size" ] && [ "$box_size_at_close" = "$box_size" ]'
  check "$what: what stands at the settings path is byte for byte as it was" '[ "$(listing)" = "$before" ]'
  [ "$permissions_apply" = 1 ] && chmod 755 "$home/.config"
done

standalone_test_end
