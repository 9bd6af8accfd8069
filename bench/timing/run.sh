#!/bin/sh
# SPDX-License-Identifier: MIT
# The real platform's timing and costs: delay and picture-change ratios, the
# display thread's CPU while a picture is held, peak RSS of a ten-picture
# show, and allocations per picture. Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pictures=${VGASHOW_PICTURES:-$here/../../../shared/pictures}/secondreality
echo "cores: $(nproc)"
if [ ! -d "$pictures" ] || ! command -v Xvfb >/dev/null; then
    echo "(no Xvfb or no $pictures: timing without a window, nothing else)"
    env -u DISPLAY "$build/bench/timing/timing_bench" </dev/null
    exit 0
fi
e2e=$here/../../tests/e2e
. "$e2e/xserver.sh"
"$build/bench/timing/timing_bench" </dev/null

# Ten 320 x 200 pictures in one file, and the first of them alone.
for p in ALKU__PIC001 FOREST__LOGO LENS__MONSTER VISU__C__CITY WATER__KOE ALKU__PIC001 FOREST__LOGO \
    LENS__MONSTER VISU__C__CITY WATER__KOE; do
    cat "$pictures/$p.LBM"
done >"$work/ten.lbm"
cp "$pictures/ALKU__PIC001.LBM" "$work/one.lbm"

# CPU time in ns of the threads other than the main one.
otherThreadsNs() {
    total=0
    for task in /proc/"$1"/task/*; do
        [ "$task" = "/proc/$1/task/$1" ] && continue
        total=$((total + $(cut -d' ' -f1 "$task/schedstat")))
    done
    echo $total
}

"$build/vgashow" "$work/ten.lbm" </dev/null >/dev/null 2>"$work/err" &
showPid=$!
pids="$showPid $pids"
findWindow "$showPid" >/dev/null
# The first picture is up after the calibration and its fade in (about
# 1.2 s); its hold lasts 5 s.
sleep 2
t0=$(otherThreadsNs "$showPid")
sleep 3
t1=$(otherThreadsNs "$showPid")
echo "display thread CPU while a picture is held: $(awk "BEGIN { printf \"%.2f\", ($t1 - $t0) / 3e7 }") % of a core"
# The high-water mark of the resident set, read until the show ends.
peak=0
while grep -q '^State:.*[RSD]' "/proc/$showPid/status" 2>/dev/null; do
    hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$showPid/status" 2>/dev/null)
    [ -n "$hwm" ] && peak=$hwm
    sleep 0.5
done
wait "$showPid"
echo "peak RSS of a ten-picture show (window open): $peak KiB"

# Allocations: a ten-picture show against a one-picture show; the
# difference over nine is what each further picture allocates. Without a
# window that is the program alone; with one, SDL and Xlib add their own.
if ! command -v heaptrack >/dev/null; then
    echo "SKIP: allocation counts need heaptrack"
    exit 0
fi
allocations() {
    file=$1
    shift
    "$@" heaptrack -o "$work/heap" "$build/vgashow" "$file" </dev/null >/dev/null 2>&1
    heaptrack_print -f "$work"/heap.* 2>/dev/null | sed -n 's/^calls to allocation functions: \([0-9]*\).*/\1/p'
    rm -f "$work"/heap.*
}
for where in invisible window; do
    if [ $where = invisible ]; then set -- env -u DISPLAY; else set -- env; fi
    one=$(allocations "$work/one.lbm" "$@") ten=$(allocations "$work/ten.lbm" "$@")
    echo "allocation calls, $where screen: one picture $one, ten pictures $ten:" \
        "$(awk "BEGIN { printf \"%.1f\", ($ten - $one) / 9 }") per further picture"
done
