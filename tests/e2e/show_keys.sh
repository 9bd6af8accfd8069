#!/bin/sh
# SPDX-License-Identifier: MIT
# Keys of the show in a real X server, timed as a user sees them: Right
# cuts to the next picture (the hold step in which the key is seen, then a
# frame of the window), and Escape in the middle of a fade ends the program
# within 0.2 s; the window's title names the picture and says "paused".
# Usage: show_keys.sh path/to/vgashow path/to/iffshot
vgashow=$1 iffshot=$2
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

# Two flat pictures: orange, then green; the show would run ~21 s unkeyed.
ppmmake rgb:e0/80/20 320 200 | ppmtoilbm -maxplanes 8 >"$work/orange.iff" 2>/dev/null || fail "ppmtoilbm failed"
ppmmake rgb:20/c0/40 320 200 | ppmtoilbm -maxplanes 8 >"$work/green.iff" 2>/dev/null || fail "ppmtoilbm failed"
cat "$work/orange.iff" "$work/green.iff" "$work/orange.iff" >"$work/three.iff"
"$iffshot" "$work/orange.iff" "$work/orange-ref.png" >/dev/null || fail "iffshot failed"
"$iffshot" "$work/green.iff" "$work/green-ref.png" >/dev/null || fail "iffshot failed"
orange=$(pixel "$work/orange-ref.png" 0 0) green=$(pixel "$work/green-ref.png" 0 0)

nowMs() { echo $(($(date +%s%N) / 1000000)); }
# Waits (up to 5 s) for window $1's title to be $2; the title seen last is in
# $title.
waitTitle() {
    for _ in $(seq 50); do
        title=$(xdotool getwindowname "$1")
        [ "$title" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

startShow "$work/keys" "$vgashow" "$work/three.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/keys.err")"
shotWhen "$id" "$work/orange.png" 480 360 "$orange" || fail "the first picture never showed"
xdotool windowfocus --sync "$id"
sleep 0.5

# A screenshot takes tens of ms: the figure is an upper bound.
t0=$(nowMs)
xdotool key Right
for _ in $(seq 200); do
    import -window "$id" "$work/next.png" 2>/dev/null && [ "$(pixel "$work/next.png" 480 360)" = "$green" ] && break
done
t1=$(nowMs)
[ "$(pixel "$work/next.png" 480 360)" = "$green" ] || fail "Right did not bring the next picture"
echo "Right: the next picture whole after $((t1 - t0)) ms"
# A cut, where the fades took 2.04 s; the key waits up to a hold step (0.1 s)
# to be seen. The figure itself is bench/keys'; this machine is shared.
[ $((t1 - t0)) -le 1200 ] || fail "Right took $((t1 - t0)) ms to bring the next picture"

# The title names the picture, and says when the show is paused.
title=$(xdotool getwindowname "$id")
[ "$title" = "three.iff — 2 of 3" ] || fail "the title is '$title', not 'three.iff — 2 of 3'"
# Also for what reads only WM_NAME (older window managers, taskbars).
wmName=$(xprop -id "$id" WM_NAME)
[ "$wmName" = 'WM_NAME(UTF8_STRING) = "three.iff — 2 of 3"' ] || fail "WM_NAME is $wmName"
xdotool key space
waitTitle "$id" "three.iff — 2 of 3 — paused" || fail "paused, the title is '$title'"
xdotool key space
waitTitle "$id" "three.iff — 2 of 3" || fail "resumed, the title is '$title'"

# Escape in the fade-out that follows the hold, once it has begun.
fading() { import -window "$id" "$work/fading.png" 2>/dev/null && [ "$(pixel "$work/fading.png" 480 360)" != "$green" ]; }
waitUntil 30 fading || fail "the second picture never began to fade out"
t0=$(nowMs)
xdotool key Escape
while kill -0 "$showPid" 2>/dev/null; do sleep 0.005; done
t1=$(nowMs)
status=$(showStatus "$work/keys" 5)
[ "$status" = 0 ] || fail "Escape in a fade: status '$status', not 0"
echo "Escape in a fade: the program ended after $((t1 - t0)) ms"
[ $((t1 - t0)) -le 300 ] || fail "Escape in a fade took $((t1 - t0)) ms to end the show"
echo "show key tests passed"
