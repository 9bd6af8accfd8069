#!/bin/sh
# SPDX-License-Identifier: MIT
# The platform's window in a real X server: colours through the DAC, the
# 4:3 picture with black bars, keys as PC codes, F11 full screen, Ctrl+C in
# the window and closing it as Ctrl-C. Usage: pc_window.sh path/to/pcprobe
probe=$1
. "$(dirname "$0")/xserver.sh"

red='#FF0000' green='#00FF00' blue='#0000FF' mix='#FF8241' black='#000000'

"$probe" -h >"$work/out" 2>"$work/err" </dev/null &
probePid=$!
pids="$probePid $pids"
waitLine "$work/out" ready || fail "probe did not start: $(cat "$work/err")"
id=$(findWindow "$probePid")
[ -n "$id" ] || fail "no window"
[ -s "$work/err" ] && fail "the window's opening wrote to stderr: $(cat "$work/err")"

# 960 x 720: 320 x 200 times 3 across and 3.6 down, no bars. Quadrant
# edges fall at x 480 and y 360.
shotWhen "$id" "$work/window.png" 240 180 "$red" || fail "window never showed the picture"
expectPixels "$work/window.png" 240 180 "$red" 720 180 "$green" 240 540 "$blue" 720 540 "$mix" \
    479 10 "$red" 480 10 "$green" 10 359 "$red" 10 360 "$blue" 0 0 "$red" 959 719 "$mix"

# Resized to 2:1 the picture keeps 4:3 (800 x 600) between black bars.
xdotool windowsize --sync "$id" 1200 600
shotWhen "$id" "$work/wide.png" 250 150 "$red" 100 300 "$black" || fail "resized window not redrawn"
expectPixels "$work/wide.png" 100 300 "$black" 199 150 "$black" 200 150 "$red" 999 150 "$green" \
    1000 150 "$black" 1100 300 "$black" 599 599 "$blue" 600 599 "$mix"

# Keys typed into the window.
xdotool windowfocus --sync "$id"
xdotool key Up Down Left Right F1 F10 F12 Home End Prior Next Insert Delete a A 5 ctrl+z Return BackSpace Tab Escape
waitLine "$work/out" "code 27" || fail "keys did not arrive: $(tr '\n' ' ' <"$work/out")"
codes=$(sed -n 's/^code //p' "$work/out" | tr '\n' ' ')
want="0 72 0 80 0 75 0 77 0 59 0 68 0 134 0 71 0 79 0 73 0 81 0 82 0 83 97 65 53 26 13 8 9 27 "
[ "$codes" = "$want" ] || fail "key codes: got '$codes', want '$want'"
wait "$probePid"
[ $? -eq 0 ] || fail "Escape did not end the probe with status 0"

# F11 and Alt+Enter: desktop full screen (1280 x 1024, so bars above and
# below a 1280 x 960 picture) and back; neither reaches the program.
"$probe" -h >"$work/out" 2>"$work/err" </dev/null &
probePid=$!
pids="$probePid $pids"
waitLine "$work/out" ready || fail "probe did not start again"
id=$(findWindow "$probePid")
xdotool windowfocus --sync "$id"
xdotool key F11
shotWhen root "$work/full.png" 10 40 "$red" 640 16 "$black" 640 1010 "$black" || fail "F11 did not give full screen"
expectPixels "$work/full.png" 640 16 "$black" 640 31 "$black" 0 32 "$red" 1279 32 "$green" 320 800 "$blue" 1279 991 "$mix" \
    640 992 "$black" 640 1010 "$black"
xdotool key alt+Return
shotWhen "$id" "$work/back.png" 720 540 "$mix" 959 719 "$mix" &&
    [ "$(identify -format '%wx%h' "$work/back.png")" = "960x720" ] || fail "Alt+Enter did not leave full screen"

# Ctrl+C in the window is Ctrl-C: the probe's handler runs.
xdotool windowfocus --sync "$id"
xdotool key ctrl+c
waitLine "$work/out" "interrupted 2" || fail "Ctrl+C in the window was not Ctrl-C: $(cat "$work/out")"
wait "$probePid"
[ $? -eq 3 ] || fail "the Ctrl-C handler's exit status did not arrive"
grep -q '^code' "$work/out" && fail "F11, Alt+Enter or Ctrl+C reached the program: $(cat "$work/out")"

# Closing the window is Ctrl-C too; without a handler the program dies of
# SIGINT.
"$probe" >"$work/out" 2>"$work/err" </dev/null &
probePid=$!
pids="$probePid $pids"
waitLine "$work/out" ready || fail "probe did not start a third time"
id=$(findWindow "$probePid")
xdotool windowfocus --sync "$id"
xdotool key alt+F4
wait "$probePid"
status=$?
[ $status -eq 130 ] || fail "closing the window: status $status, not death by SIGINT (130)"
echo "window tests passed"
