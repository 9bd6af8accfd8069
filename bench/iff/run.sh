#!/bin/sh
# SPDX-License-Identifier: MIT
# The reader beside libavcodec and SDL2_image, then readPicture's time as a
# fraction of each (the goal: at most 0.5 of libavcodec's).
build=${1:-build}
csv=$(mktemp)
"$build/bench/iff/bench_iff" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv || { rm -f "$csv"; exit 1; }
awk -F, '/_median"?,/ {
    gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, n, "/"); t[n[1] "," n[2]] = $3; pics[n[1]] = 1
} END {
    for (p in pics) {
        ours = t[p ",readPicture"]
        file = t[p ",readPictureFromFile"]
        if (t[p ",libavcodec"]) printf "%s: readPicture %.1f us = %.2f x libavcodec (%.1f us)", p, ours, ours / t[p ",libavcodec"], t[p ",libavcodec"]
        if (t[p ",SDL2_image"]) printf ", %.3f x SDL2_image (%.1f us)", ours / t[p ",SDL2_image"], t[p ",SDL2_image"]
        if (file && t[p ",libavcodec"]) printf "; from a stdio stream %.1f us = %.2f x libavcodec", file, file / t[p ",libavcodec"]
        printf "\n"
    }
}' "$csv"
rm -f "$csv"
