#!/bin/sh
# SPDX-License-Identifier: MIT
# The time from a key to the picture it asks for, as a person sees it: the
# real show in Xvfb, xdotool's key, then screenshots of the window's middle
# until it shows the new picture's colour (a screenshot takes some ms, so
# each figure is an upper bound). Right, many times over; and three quick
# Rights, from the last of them to the third picture on.
# Goals: a key's picture within 0.35 s; three quick Rights' within 0.7 s.
# Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
e2e=$(cd "$(dirname "$0")/../../tests/e2e" && pwd)
command -v Xvfb >/dev/null || {
    echo "SKIP: key to picture (no Xvfb)"
    exit 0
}
. "$e2e/xserver.sh"

# Eight flat pictures of colours of their own, held an hour each.
colours="e0/80/20 20/c0/40 30/50/d0 d0/30/a0 c0/c0/20 20/b0/b0 80/40/20 f0/f0/f0"
i=0
for c in $colours; do
    ppmmake "rgb:$c" 320 200 | ppmtoilbm -maxplanes 8 >"$work/p$i.iff" 2>/dev/null || exit 1
    "$build/iffshot" "$work/p$i.iff" "$work/r$i.png" >/dev/null || exit 1
    i=$((i + 1))
done
cat "$work"/p?.iff >"$work/eight.iff"
"$build/vgashow" --hold 3600 "$work/eight.iff" </dev/null >/dev/null 2>&1 &
show=$!
pids="$show $pids"
id=$(findWindow "$show")
[ -n "$id" ] || exit 1
xdotool windowfocus --sync "$id"
colourOf() { pixel "$work/r$1.png" 160 100; }
shows() { import -window "$id" -crop 1x1+480+360 +repage "$work/now.png" 2>/dev/null && [ "$(pixel "$work/now.png" 0 0 2>/dev/null)" = "$1" ]; }
waitShows() { for _ in $(seq 2000); do shows "$1" && return 0; done; return 1; }
waitShows "$(colourOf 0)" || exit 1
sleep 0.5

nowMs() { echo $(($(date +%s%N) / 1000000)); }
at=0
: >"$work/times"
for run in $(seq 28); do
    next=$(((at + 1) % 8))
    # Left from the last picture of a file stays, so back to the first by Home.
    if [ $next = 0 ]; then key=Home; else key=Right; fi
    t0=$(nowMs)
    xdotool key $key
    waitShows "$(colourOf $next)" || { echo "the picture never came"; exit 1; }
    echo $(($(nowMs) - t0)) >>"$work/times"
    at=$next
    sleep 0.3
done
sort -n "$work/times" | awk '{ t[NR] = $1 } END {
    printf "key to picture, %d keys: median %d ms, 90th percentile %d ms, longest %d ms (goal 350 ms)\n",
        NR, t[int((NR + 1) / 2)], t[int(NR * 0.9 + 0.5)], t[NR] }'

: >"$work/three"
for run in $(seq 6); do
    xdotool key Home
    waitShows "$(colourOf 0)" || exit 1
    sleep 0.3
    xdotool key Right Right Right
    t0=$(nowMs)
    waitShows "$(colourOf 3)" || { echo "three Rights did not bring the fourth picture"; exit 1; }
    echo $(($(nowMs) - t0)) >>"$work/three"
    sleep 0.3
done
sort -n "$work/three" | awk '{ t[NR] = $1 } END {
    printf "three quick Rights, %d times: the third picture on after the last key: median %d ms, longest %d ms (goal 700 ms)\n",
        NR, t[int((NR + 1) / 2)], t[NR] }'
