#!/bin/sh
# SPDX-License-Identifier: MIT
# The viewer in a real X server, as a user sees it: a picture held on the
# screen in the colours iffshot gives, Escape ending the show with status 0,
# the pause indicator moving along the top row, and closing the window
# ending the program at once. Usage:
#   show_window.sh path/to/vgashow path/to/iffshot [pictures-dir]
vgashow=$1 iffshot=$2 pictures=$3
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

# Four copies, so the show would run ~30 s unless a key ends it.
makeBlocks "$work/blocks.iff"
cat "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" >"$work/four.iff"
"$iffshot" "$work/blocks.iff" "$work/blocks.png" >/dev/null || fail "iffshot failed"
top=$(pixel "$work/blocks.png" 0 0)
# Block middles, and picture pixels on both sides of block edges.
points=$(windowPoints "$work/blocks.png" 160 25 40 87 120 87 200 87 280 87 40 162 120 162 200 162 280 162 \
    0 0 319 49 79 100 80 100 159 124 159 125 319 199 0 199)

# Shows a file, checks the held picture, then ends it with Escape.
showAndEscape() {
    file=$1 name=$2
    shift 2
    startShow "$work/$name" "$vgashow" "$file"
    id=$(findWindow "$showPid")
    [ -n "$id" ] || fail "$name: no window: $(cat "$work/$name.err")"
    waitFadeIn "$id" "$1" "$2" || fail "$name: the picture never faded in"
    expectHeld "$id" "$work/$name.png" "$@"
    xdotool windowfocus --sync "$id" key Escape
    status=$(showStatus "$work/$name" 15)
    [ "$status" = 0 ] || fail "$name: Escape in the hold: status '$status', not 0"
}

# shellcheck disable=SC2086
showAndEscape "$work/four.iff" blocks $points

if [ -d "$pictures" ]; then
    real="$pictures/secondreality/LENS__MONSTER.LBM"
    "$iffshot" "$real" "$work/real-ref.png" >/dev/null || fail "iffshot failed on $real"
    # Mostly on the face, where the 256 colours vary most.
    realPoints=$(windowPoints "$work/real-ref.png" 110 20 150 20 190 20 70 45 110 45 150 45 190 45 230 45 270 45 \
        70 70 150 70 230 70 70 95 110 95 150 95 230 95 70 150 110 150 190 150 230 150 0 0 319 199)
    # shellcheck disable=SC2086
    showAndEscape "$real" real $realPoints
else
    echo "SKIP: real picture (no pictures directory '$pictures')"
fi

# First column of picture row 0 (window row 1) not in the picture's colour,
# in a screenshot; empty when there is none.
indicatorColumn() {
    import -window "$1" "$2" 2>/dev/null || return
    convert "$2" -crop 960x1+0+1 +repage -depth 8 txt:- |
        awk -v top="$top" 'NR > 1 && index($0, top) == 0 { split($1, a, ","); print int(a[1] / 3); exit }'
}

startShow "$work/pause" "$vgashow" "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "pause: no window"
# Paused as soon as the hold begins, so that most of it is left after the
# pause for seeing the row whole again before the next fade.
# shellcheck disable=SC2086
shotWhen "$id" "$work/pause-held.png" $points || fail "pause: the picture never showed"
[ -z "$(indicatorColumn "$id" "$work/pause-none.png")" ] || fail "row 0 differs before any key"
xdotool windowfocus --sync "$id" key space
indicatorShown() { first=$(indicatorColumn "$id" "$work/pause1.png") && [ -n "$first" ]; }
waitUntil 20 indicatorShown || fail "no pause indicator on the top row"
# It moves a column in 64 ms.
movedRight() { second=$(indicatorColumn "$id" "$work/pause2.png") && [ -n "$second" ] && [ "$second" -gt "$first" ]; }
waitUntil 20 movedRight || fail "the pause indicator did not move right: column $first, then '$second'"
# Only one pixel flickers: the rest of row 0 and the picture stay.
# shellcheck disable=SC2086
expectPixels "$work/pause2.png" $points
[ "$(showStatus "$work/pause" 0)" = "" ] || fail "the show ended during the pause"
echo "pause indicator at columns $first then $second"

# Any key resumes: row 0 is whole again.
xdotool windowfocus --sync "$id" key space
rowWhole() { col=$(indicatorColumn "$id" "$work/resumed.png") && [ -z "$col" ]; }
waitUntil 20 rowWhole || fail "the indicator stayed after the second key: column $col, pixel $(pixel "$work/resumed.png" $((3 * col + 1)) 1), \
status '$(showStatus "$work/pause" 0)'"

# Closing the window (Alt+F4 under openbox) ends file mode at once, as
# Ctrl-C would: death by SIGINT.
xdotool windowfocus --sync "$id" key alt+F4
status=$(showStatus "$work/pause" 10)
[ "$status" = 130 ] || fail "closing the window in file mode: status '$status', not death by SIGINT (130)"
echo "show window tests passed"
