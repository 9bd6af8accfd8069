#!/bin/sh
# SPDX-License-Identifier: MIT
# The half blocks of a 256-colour terminal beside chafa's (--colors 256
# --symbols vhalf, the same cells): the PSNR of each against the picture,
# for photos made into pictures by mkshow and the real pictures where they
# are. Goal: vgashow's at least chafa's. (Each half cell takes the palette
# colour nearest its mean in RGB, which no other choice beats on this
# measure: nearest in Oklab came out 0.2 to 0.9 dB lower.) Usage: run.sh
# build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v chafa >/dev/null || {
    echo "SKIP: no chafa (make bench installs Debian's)"
    exit 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set --
for photo in /usr/share/backgrounds/mate/nature/Aqua.jpg /usr/share/backgrounds/mate/nature/FreshFlower.jpg \
    /usr/share/backgrounds/mate/nature/Garden.jpg; do
    [ -f "$photo" ] || continue
    name=$(basename "$photo" .jpg)
    "$build/mkshow" -o "$work/$name.lbm" "$photo" >/dev/null 2>&1 && set -- "$@" "$work/$name.lbm"
done
pictures=$(sed -n 's/^VGASHOW_PICTURES:PATH=//p' "$build/CMakeCache.txt")
for real in LENS__MONSTER ALKU__PIC001 WATER__KOE; do
    file=$pictures/secondreality/$real.LBM
    [ -f "$file" ] && set -- "$@" "$file"
done
[ $# -gt 0 ] || echo "(no photos or pictures found)"
for picture in "$@"; do
    "$build/iffshot" "$picture" "$work/p.ppm" >/dev/null || continue
    convert "$work/p.ppm" "$work/p.png"
    for size in 100x32 80x24; do
        cells=$("$build/bench/terminal/halfblocks_psnr" "$work/p.ppm" ${size%x*} ${size#*x} | sed 's/ cells.*//')
        chafa --format symbols --colors 256 --symbols vhalf --stretch --size "${cells% x *}x${cells#* x }" \
            "$work/p.png" >"$work/chafa.txt" 2>/dev/null
        printf '%s in %s: ' "$(basename "$picture")" "$size"
        "$build/bench/terminal/halfblocks_psnr" "$work/p.ppm" ${size%x*} ${size#*x} "$work/chafa.txt" |
            awk '{ print $0 ($6 + 0 >= $12 + 0 ? "" : ": UNDER chafa") }'
    done
done
