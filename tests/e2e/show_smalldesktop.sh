#!/bin/sh
# SPDX-License-Identifier: MIT
# On a desktop too small for the first window's 960 x 720 (800 x 600), the
# window, its frame included, opens inside the screen, the picture's 4:3
# kept. Usage: show_smalldesktop.sh path/to/vgashow
vgashow=$1
xvfbScreen=800x600x24
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

makeBlocks "$work/blocks.iff"
# Long enough to look at on a busy machine.
cat "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" >"$work/four.iff"
startShow "$work/show" "$vgashow" "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/show.err")"
# The frame as x y width height: the window's own place and size, and the
# window manager's frame around it (_NET_FRAME_EXTENTS: left, right, top,
# bottom).
frame() {
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    [ -n "$extents" ] || return
    xwininfo -id "$id" 2>/dev/null | awk -v e="$extents" 'BEGIN { split(e, f, " ") }
        /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4] }'
}
inside() {
    set -- $(frame)
    [ $# = 4 ] && [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le 800 ] && [ $(($2 + $4)) -le 600 ]
}
waitUntil 60 inside || fail "the window's frame ($(frame)) is not inside the 800 x 600 screen"
size=$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
set -- $size
[ $(($1 * 3)) -le $(($2 * 4 + 3)) ] && [ $(($1 * 3)) -ge $(($2 * 4 - 4)) ] || fail "the window is $size, not 4:3"
[ "$1" -ge 640 ] || fail "the window is $size: smaller than the screen allows"
echo "the window: $size, its frame $(frame), inside 800 x 600"
