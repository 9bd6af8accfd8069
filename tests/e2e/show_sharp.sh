#!/bin/sh
# SPDX-License-Identifier: MIT
# A one-pixel checkerboard in the real window as a user sees it: at 960 x 720
# (3 x 3.6 screen pixels a picture pixel), resized to 1000 x 750 (3.125 x
# 3.75) and full screen from the start on a 1280 x 1024 screen (4 x 4.8:
# a file, and a show of its own, ./holiday --fullscreen),
# each picture pixel's light within 0.25 screen pixel of its share, its
# middle exact, no blend wider than one line; --scale integer the largest
# whole multiple, black around it; --scale nearest as it was, off by a
# row's fraction. Usage: show_sharp.sh path/to/vgashow path/to/checkerboard
vgashow=$1 checkerboard=$2
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

awk 'BEGIN {
    print "P1 320 200"
    for (y = 0; y < 200; y++) for (x = 0; x < 320; x++) print (x + y) % 2
}' | pnmtoplainpnm | ppmtoilbm -maxplanes 8 2>/dev/null >"$work/board.iff" || fail "ppmtoilbm failed"
cat "$work/board.iff" "$work/board.iff" "$work/board.iff" "$work/board.iff" >"$work/four.iff"

# Measures a screenshot of window $1 as $2 until the picture is where $3
# says ("WxH at X,Y") and the checkerboard's figures are within $4.
measured() {
    import -window "$1" "$work/$2.png" 2>/dev/null && convert "$work/$2.png" "$work/$2.ppm" 2>/dev/null || return 1
    "$checkerboard" "$work/$2.ppm" "$4" >"$work/$2.txt" 2>&1
    ok=$?
    grep -q "^picture $3:" "$work/$2.txt" && [ $ok = 0 ]
}
# Waits for it, and says the figures; fails with the last ones.
expectBoard() {
    waitUntil 60 measured "$@" || fail "$2: $(cat "$work/$2.txt"), not a picture $3 within $4"
    echo "$2: $(cat "$work/$2.txt")"
}

# Escape into the show's window until it ends (a window manager still busy
# with a resize may refuse the first); its status.
escapeFrom() {
    escaped() {
        xdotool windowfocus --sync "$id" key Escape 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            [ -s "$1.status" ] && return 0
            sleep 0.2
        done
        return 1
    }
    waitUntil 30 escaped "$1"
    cat "$1.status" 2>/dev/null
}

startShow "$work/sharp" "$vgashow" "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/sharp.err")"
expectBoard "$id" window-960x720 "960x720 at 0,0" 0.25
xdotool windowsize --sync "$id" 1000 750
expectBoard "$id" window-1000x750 "1000x750 at 0,0" 0.25
[ "$(escapeFrom "$work/sharp")" = 0 ] || fail "Escape did not end the show"

startShow "$work/full" "$vgashow" --fullscreen "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "--fullscreen: no window: $(cat "$work/full.err")"
expectBoard "$id" fullscreen-1280x1024 "1280x960 at 0,32" 0.25
[ "$(escapeFrom "$work/full")" = 0 ] || fail "Escape did not end the full-screen show"

# A show of its own, double-clicked with --fullscreen: the introduction
# in the window, a key, the pictures full screen.
cp "$vgashow" "$work/holiday"
"$work/holiday" -a "$work/board.iff" >/dev/null || fail "appending the picture failed"
startShow "$work/own" "$work/holiday" --fullscreen
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "./holiday --fullscreen: no window: $(cat "$work/own.err")"
xdotool windowfocus --sync "$id" key space
expectBoard "$id" holiday-fullscreen "1280x960 at 0,32" 0.25
kill "$showPid"

startShow "$work/integer" "$vgashow" --scale integer "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "--scale integer: no window: $(cat "$work/integer.err")"
expectBoard "$id" integer-960x720 "960x600 at 0,60" 0
kill "$showPid"

# Nearest: rows of 4 and 3 screen rows for 3.6, off by 0.4 and 0.6.
startShow "$work/nearest" "$vgashow" --scale nearest "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "--scale nearest: no window: $(cat "$work/nearest.err")"
expectBoard "$id" nearest-960x720 "960x720 at 0,0" 0.61
grep -q "by up to 0.00 px in columns, 0.60 in rows" "$work/nearest-960x720.txt" ||
    fail "nearest is not as it was: $(cat "$work/nearest-960x720.txt")"
kill "$showPid"
echo "the window shows each picture pixel its share"
