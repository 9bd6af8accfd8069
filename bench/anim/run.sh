#!/bin/sh
# SPDX-License-Identifier: MIT
# What an animation costs the show. First the time of a frame (bench_anim:
# advanceAnimation, the median of 5 runs) and of reading a whole animation;
# then the CPU of the whole show process and its wake-ups a second over 4 s
# of a held animation (a real Amiga one at 60 frames a second where the
# pictures are, else one made here), with no display and in the window under
# Xvfb, beside a held still picture: what the frames add, a frame.
# Goals: a frame at most 100 us; the frames add at most 1 % of a core to a
# held picture's CPU with no display, 4 % in the window (which draws them).
# Usage: run.sh build-dir (VGASHOW_PICTURES: where the pictures are)
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
vgashow=$build/vgashow
seconds=4
csv=$(mktemp)
"$build/bench/anim/bench_anim" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv >/dev/null 2>&1 || { rm -f "$csv"; exit 1; }
awk -F, '/_median"?,/ {
    gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, n, "/")
    if (n[2] == "frame") frame[n[1]] = $3; else read[n[1]] = $3
} END {
    for (a in frame) {
        over = frame[a] > 100 ? ": OVER" : ""
        printf "%-16s a frame %6.1f us (goal 100 us%s), the whole read %6.0f us\n", a, frame[a], over, read[a]
    }
}' "$csv"
rm -f "$csv"

. "$here/../heldpicture.sh"
still=$picture
animation=${VGASHOW_PICTURES:-$here/../../../shared/pictures}/anim/amos_tutorial.anim
fps=60
if [ ! -f "$animation" ]; then
    echo "(no $animation: an animation made here instead, 50 frames a second)"
    for k in 0 1 2 3 4 5 6 7; do
        convert -size 320x240 xc:'#305080' -fill white -draw "circle $((40 + 30 * k)),120 $((60 + 30 * k)),120" \
            "$work/frame$k.png"
    done
    convert -delay 2 -loop 0 "$work"/frame?.png "$work/moving.gif"
    "$build/mkshow" "$work/moving.gif" >/dev/null || { echo "mkshow failed"; exit 1; }
    animation=$work/moving.lbm
    fps=50
fi
cat "$still" "$still" >"$work/still.lbm"
cat "$animation" "$animation" >"$work/anim.lbm"

switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
# Runs the show on $2 for $seconds of the first hold; sets cpu (% of a core) and wakeups (a second).
measure() {
    where=$1 file=$2
    if [ "$where" = window ]; then
        "$vgashow" "$file" </dev/null >/dev/null 2>&1 &
    else
        env -u DISPLAY -u WAYLAND_DISPLAY "$vgashow" "$file" <"$work/keys" >/dev/null 2>&1 &
    fi
    show=$!
    pids="$show $pids"
    sleep 2.6
    c0=$(cpuTicks "$show") w0=$(switches "$show")
    sleep "$seconds"
    c1=$(cpuTicks "$show") w1=$(switches "$show")
    kill "$show" 2>/dev/null
    wait "$show" 2>/dev/null
    cpu=$(awk -v c=$((c1 - c0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * c / (hz * s) }')
    wakeups=$(awk -v w=$((w1 - w0)) -v s="$seconds" 'BEGIN { printf "%.0f", w / s }')
}
mkfifo "$work/keys"
exec 4<>"$work/keys"
report() {
    label=$1 goal=$2
    measure "$3" "$work/still.lbm"
    stillCpu=$cpu stillWakeups=$wakeups
    measure "$3" "$work/anim.lbm"
    awk -v l="$label" -v a="$cpu" -v s="$stillCpu" -v wa="$wakeups" -v ws="$stillWakeups" -v fps="$fps" -v goal="$goal" 'BEGIN {
        over = a - s > goal ? ": OVER" : ""
        printf "%-24s animation %5.2f %% of a core, %4.0f wake-ups a second; still picture %5.2f %%, %4.0f wake-ups: the frames add %5.2f %% (goal %d %%%s), %.0f us a frame\n", l, a, wa, s, ws, a - s, goal, over, (a - s) * 1e4 / fps
    }'
}
report "held, no display" 1 none
if [ -z "$DISPLAY" ]; then
    echo "SKIP: the window (no Xvfb)"
    exit 0
fi
report "held, window under Xvfb" 4 window
