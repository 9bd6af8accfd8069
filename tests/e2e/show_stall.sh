#!/bin/sh
# SPDX-License-Identifier: MIT
# A show stopped for half a second (SIGSTOP and SIGCONT, as Ctrl-Z and fg or
# a machine that does not run it for a moment) 30, 60, 80, 100 or 130 ms
# after its start, in the middle of its delay's calibration: the one-picture
# show keeps its timing, lasting what it lasts unstopped and the stop, less
# the 100 ms it catches up. Usage: show_stall.sh path/to/vgashow
vgashow=$1
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/showpicture.sh"

makeBlocks "$work/one.iff"
nowMs() { echo $(($(date +%s%N) / 1000000)); }
# Runs the show unseen (no display, no terminal); with $1, stopped for 0.5 s
# that many seconds after its start. Prints how long it lasted, in ms.
lasts() {
    start=$(nowMs)
    env -u DISPLAY -u WAYLAND_DISPLAY "$vgashow" "$work/one.iff" </dev/null >/dev/null 2>&1 &
    pid=$!
    if [ -n "$1" ]; then
        sleep "$1"
        kill -STOP "$pid"
        sleep 0.5
        kill -CONT "$pid"
    fi
    wait "$pid" || fail "the show ended with status $?"
    echo $(($(nowMs) - start))
}
plain=$(lasts)
echo "unstopped: $plain ms"
for at in 0.03 0.06 0.08 0.1 0.13; do
    stopped=$(lasts "$at")
    echo "stopped at $at s: $stopped ms"
    [ "$stopped" -ge $((plain + 200)) ] && [ "$stopped" -le $((plain + 700)) ] ||
        fail "stopped 0.5 s at $at s, the show lasted $stopped ms (unstopped $plain ms)"
done
echo "stall tests passed"
