#!/bin/sh
# SPDX-License-Identifier: MIT
# What a held picture costs the machine: CPU of the whole show process (all
# its threads, from /proc/PID/stat, in clock ticks) and its wake-ups a second
# (context switches of all its threads), over 4 s of a picture's hold and of
# a pause, with no display and with the window under Xvfb.
# Goals: 2 % of a core with no display, 4 % with the window, 5 % paused.
# Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
vgashow=$build/vgashow
seconds=4
. "$here/../heldpicture.sh"

# Two copies, so the show is still holding when the measurement ends.
cat "$picture" "$picture" >"$work/two.lbm"

# Context switches of all the process's threads so far.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }

# Measures the process for $seconds against a goal in percent; prints the line.
measure() {
    label=$1 pid=$2 goal=$3
    c0=$(cpuTicks "$pid") w0=$(switches "$pid")
    sleep "$seconds"
    c1=$(cpuTicks "$pid") w1=$(switches "$pid")
    awk -v l="$label" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v hz="$hz" -v s="$seconds" -v goal="$goal" 'BEGIN {
        p = 100 * c / (hz * s)
        over = p > goal ? ": OVER" : ""
        printf "%-28s CPU %5.2f %% of a core (%d of %d ticks, goal %d %%%s), %5.0f wake-ups a second\n", l, p, c, hz * s, goal, over, w / s
    }'
}

# The first picture's hold begins after the calibration and two fades
# (about 2.3 s after the window opens); it lasts 5 s.
holdStart=2.6

# No display: the screen is invisible, keys come from a pipe.
mkfifo "$work/keys"
env -u DISPLAY -u WAYLAND_DISPLAY "$vgashow" "$work/two.lbm" <"$work/keys" >/dev/null 2>&1 &
show=$!
pids="$show $pids"
exec 4>"$work/keys"
sleep "$holdStart"
measure "held, no display" "$show" 2
printf ' ' >&4
sleep 0.3
measure "paused, no display" "$show" 5
kill "$show" 2>/dev/null
wait "$show" 2>/dev/null
exec 4>&-

if [ -z "$DISPLAY" ]; then
    echo "SKIP: the window (no Xvfb)"
    exit 0
fi
"$vgashow" "$work/two.lbm" </dev/null >/dev/null 2>&1 &
show=$!
pids="$show $pids"
id=$(findWindow "$show")
[ -n "$id" ] || fail "no window"
sleep "$holdStart"
measure "held, window under Xvfb" "$show" 4
xdotool windowfocus --sync "$id" key space
sleep 0.3
measure "paused, window under Xvfb" "$show" 5
kill "$show" 2>/dev/null
wait "$show" 2>/dev/null
