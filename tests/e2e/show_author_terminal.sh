#!/bin/sh
# SPDX-License-Identifier: MIT
# A show made with mkshow's show options in a terminal (tmux) where no
# window can open: the introduction is the show's title, the pictures are
# drawn in the cells with the caption in the bottom ones, End goes to the
# last, and q ends the show.
# Usage: show_author_terminal.sh vgashow mkshow iffshot panecells
vgashow=$1 mkshow=$2 iffshot=$3 panecells=$4
. "$(dirname "$0")/work.sh"

ppmmake rgb:e0/80/20 640 480 | pnmtopng >"$work/orange.png" || fail "netpbm failed"
ppmmake rgb:20/60/e0 640 480 | pnmtopng >"$work/blue.png" || fail "netpbm failed"
ppmmake rgb:30/c0/40 640 480 | pnmtopng >"$work/green.png" || fail "netpbm failed"
"$mkshow" --viewer "$vgashow" -o "$work/holiday" --title "Summer by the sea" --once --fade 0 \
    --caption "Beach" "$work/orange.png" "$work/blue.png" "$work/green.png" >/dev/null || fail "mkshow failed"
for n in 0 1 2; do "$iffshot" "$work/holiday" $n "$work/ref$n.png" >/dev/null || fail "iffshot failed"; done
first=$(pixel "$work/ref0.png" 160 100) second=$(pixel "$work/ref1.png" 160 100) last=$(pixel "$work/ref2.png" 160 100)

tmux -u -S "$sock" -f /dev/null new-session -d -x 100 -y 30 \
    "cd '$work' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER COLORTERM=truecolor ./holiday; echo ended \$? >status; sleep 600"
capture() { tmux -S "$sock" capture-pane -N -e -p; }
paneHas() { tmux -S "$sock" capture-pane -p | grep -q "$1"; }
waitUntil 30 paneHas "Press any key to begin." || fail "no introduction"
paneHas "^Summer by the sea$" || fail "the introduction is not the title"
paneHas "This demo requires" && fail "the designed lines came with the title"

# A cell in the picture's middle (row 12, column 50) in the colour of each.
cellIs() {
    capture >"$work/pane"
    [ "$("$panecells" cell 12 50 <"$work/pane")" = "$1 $1" ]
}
tmux -S "$sock" send-keys Space
waitUntil 30 cellIs "$first" || fail "the first picture is not in the cells: $("$panecells" cell 12 50 <"$work/pane")"
# The caption's letters, in the bottom cells, are not the picture's colour.
capture >"$work/pane"
letters=0
for column in $(seq 40 60); do
    [ "$("$panecells" cell 28 "$column" <"$work/pane")" != "$first $first" ] && letters=$((letters + 1))
done
[ "$letters" -gt 3 ] || fail "no caption in the bottom cells"
tmux -S "$sock" send-keys End
waitUntil 30 cellIs "$last" || fail "End: not the last picture"
tmux -S "$sock" send-keys Home Right
waitUntil 30 cellIs "$second" || fail "Home, Right: not the second picture"
tmux -S "$sock" send-keys q
waitUntil 30 test -s "$work/status" || fail "q did not end the show"
[ "$(cat "$work/status")" = "ended 0" ] || fail "q: $(cat "$work/status")"
echo "show author terminal tests passed"
