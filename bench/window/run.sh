#!/bin/sh
# SPDX-License-Identifier: MIT
# What the window's drawing costs, sharp beside nearest (as the window drew
# before): a whole frame, as each step of a fade or colour cycling draws it,
# and the pause indicator's pixel. Goal: a whole sharp frame of full HD
# within a quarter of a 70 Hz frame (3.6 ms); the pixel a microsecond.
# Usage: run.sh build-dir
build=${1:-build}
csv=$(mktemp)
"$build/bench/window/canvas_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv >/dev/null 2>&1 || { rm -f "$csv"; exit 1; }
awk -F, '/_median"?,/ {
    gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, n, "/"); split(n[2], w, ":"); split(n[3], h, ":"); split(n[4], s, ":"); split(n[5], o, ":")
    key = w[2] "x" h[2] (o[2] + 0 ? ", one pixel" : ", whole frame"); t[key, s[2]] = $3; keys[key] = 1
} END {
    for (k in keys) {
        over = (k == "1920x1080, whole frame" && t[k, 0] > 3600) || (k ~ /one pixel/ && t[k, 0] > 1) ? ": OVER" : ""
        printf "%-24s sharp %8.1f us, nearest %8.1f us: %.2f x%s\n", k, t[k, 0], t[k, 2], t[k, 0] / t[k, 2], over
    }
}' "$csv" | sort -t x -k1,1n
rm -f "$csv"
