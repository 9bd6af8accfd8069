#!/bin/sh
# SPDX-License-Identifier: MIT
# Where the show appears, and what that costs: the time from starting a
# double-clicked show (its own session, standard input /dev/null) to its
# window under Xvfb; and, for the picture drawn in a terminal (tmux, no
# display), the CPU of the process and the bytes sent to the terminal a
# second, over 4 s of a hold and over the 1 s of a fade-in.
# Goals: the window within 1 s; a held picture in the terminal 2 % of a core
# and no bytes.
# Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
vgashow=$build/vgashow
. "$here/../heldpicture.sh"

cp "$vgashow" "$work/show"
"$work/show" -a "$picture" >/dev/null || exit 1
cat "$picture" "$picture" >"$work/two.lbm"

if [ -n "$DISPLAY" ]; then
    for round in 1 2 3 4 5; do
        started=$(date +%s%N)
        setsid "$work/show" </dev/null >/dev/null 2>&1 &
        show=$!
        pids="$show $pids"
        for _ in $(seq 1000); do
            xdotool search --name '^vgashow$' >/dev/null 2>&1 && break
            sleep 0.01
        done
        echo "double-clicked, round $round: window after $((($(date +%s%N) - started) / 1000000)) ms"
        kill "$show"
        wait "$show" 2>/dev/null
    done
else
    echo "SKIP: the double-clicked window (no Xvfb)"
fi

command -v tmux >/dev/null || {
    echo "SKIP: the terminal (no tmux)"
    exit 0
}
bytes() { wc -c <"$work/sent"; }
measure() {
    label=$1 pid=$2 seconds=$3
    c0=$(cpuTicks "$pid") b0=$(bytes)
    sleep "$seconds"
    c1=$(cpuTicks "$pid") b1=$(bytes)
    awk -v l="$label" -v c=$((c1 - c0)) -v b=$((b1 - b0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
        printf "%-34s CPU %5.2f %% of a core (%d of %d ticks), %8.0f bytes a second to the terminal\n", l, 100 * c / (hz * s), c, hz * s, b / s
    }'
}
tmux -u -S "$sock" -f /dev/null new-session -d -x 160 -y 50 \
    "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor '$vgashow' '$work/two.lbm' 2>/dev/null; sleep 60"
tmux -S "$sock" pipe-pane -o "cat >'$work/sent'"
show=$(pgrep -P "$(tmux -S "$sock" display -p '#{pane_pid}')" | head -1)
# The first fade-in follows the calibrating second of black; the hold after it.
sleep 1.1
measure "fade-in in a 160 x 50 terminal" "$show" 1
sleep 0.5
measure "held in a 160 x 50 terminal" "$show" 4
