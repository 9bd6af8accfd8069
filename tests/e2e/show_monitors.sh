#!/bin/sh
# SPDX-License-Identifier: MIT
# --display N chooses the monitor, with --fullscreen as a picture frame on a
# second one has it: Weston with two outputs (two windows of a private X
# server; two monitors for SDL, which Xvfb's screens are not) shows the
# checkerboard full screen on the one named, sharply, and nothing on the
# other; a monitor that is not there is named. Usage: show_monitors.sh
#   path/to/vgashow path/to/checkerboard
vgashow=$1 checkerboard=$2
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/showpicture.sh"

# An X server of its own with no window manager: Weston's windows are
# then exactly where they are put, with no frame to reckon with.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
waitFile "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
weston --backend=x11-backend.so --use-pixman --socket=wayland-two --width=640 --height=480 --output-count=2 \
    --idle-time=0 >"$work/weston.log" 2>&1 &
pids="$! $pids"
waitUntil 60 test -S "$work/runtime/wayland-two" || fail "weston did not start: $(cat "$work/weston.log")"
# Its outputs' windows, named after them, side by side (X gives both the
# same place, and a screenshot of one would show the other over it).
output() {
    for window in $(xdotool search --class "^Weston Compositor$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window")" = "Weston Compositor - screen$1" ] && echo "$window"
    done
}
twoOutputs() { [ -n "$(output 0)" ] && [ -n "$(output 1)" ]; }
waitUntil 60 twoOutputs || fail "weston's two windows did not appear"
outputs="$(output 0) $(output 1)"
xdotool windowmove --sync "$(output 0)" 0 0 windowmove --sync "$(output 1)" 640 0
# What the screen shows where output window $1 is (a shot of the window
# itself may come out black).
shoot() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root "$work/root.png" 2>/dev/null && convert "$work/root.png" -crop "640x480+$X+$Y" +repage "$2"
}
# A window made before the desktop shows on neither: wait for the desktop.
desktopShown() {
    for window in $outputs; do
        shoot "$window" "$work/desktop.png" || return 1
        [ "$(convert "$work/desktop.png" -format '%[fx:maxima]' info:)" != 0 ] || return 1
    done
}
waitUntil 60 desktopShown || fail "weston's desktop did not show"

awk 'BEGIN {
    print "P1 320 200"
    for (y = 0; y < 200; y++) for (x = 0; x < 320; x++) print (x + y) % 2
}' | pnmtoplainpnm | ppmtoilbm -maxplanes 8 2>/dev/null >"$work/board.iff" || fail "ppmtoilbm failed"
for _ in 1 2 3 4; do cat "$work/board.iff"; done >"$work/four.iff"

# The board full screen on output window $1 (640 x 480: 2 x 2.4 screen
# pixels a picture pixel), within 0.25 screen pixel of each share.
onOutput() {
    shoot "$1" "$work/$2.ppm" || return 1
    "$checkerboard" "$work/$2.ppm" 0.25 >"$work/$2.txt" 2>&1 && grep -q "^picture 640x480 at 0,0:" "$work/$2.txt"
}
for monitor in 0 1; do
    startShow "$work/on$monitor" env -u DISPLAY WAYLAND_DISPLAY=wayland-two "$vgashow" --fullscreen --display "$monitor" \
        "$work/four.iff"
    set -- $outputs
    [ "$monitor" = 0 ] && shown=$1 other=$2 || shown=$2 other=$1
    waitUntil 60 onOutput "$shown" "monitor$monitor" ||
        fail "--display $monitor: not full screen there: $(cat "$work/monitor$monitor.txt" "$work/on$monitor.err")"
    echo "--display $monitor: $(cat "$work/monitor$monitor.txt")"
    shoot "$other" "$work/other.ppm" && "$checkerboard" "$work/other.ppm" 1 >/dev/null 2>&1 &&
        fail "--display $monitor: the other monitor shows the picture too"
    kill "$showPid"
    showStatus "$work/on$monitor" 15 >/dev/null
done

startShow "$work/none" env -u DISPLAY WAYLAND_DISPLAY=wayland-two "$vgashow" --display 2 "$work/four.iff"
waitUntil 60 grep -q "^vgashow: there is no display 2 (the displays are 0 to 1)$" "$work/none.err" ||
    fail "--display 2: $(cat "$work/none.err")"
kill "$showPid"
showStatus "$work/none" 15 >/dev/null
echo "--display chooses the monitor"
