#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# mkshow against the ways people make 256-colour pictures today, on the same
# ten photos of 2000 x 1500 made here (ImageMagick plasma and gradients,
# netpbm ppmforge), saved as 8-bit PNG:
#   ImageMagick: convert PHOTO -resize 320x200! -colors 256 OUT.png
#   netpbm:      pngtopam PHOTO | pamscale -width 320 -height 200 | pnmquant 256
#   mkshow:      mkshow PHOTO (one process a photo, and all ten in one call)
# ms/picture is wall time over the ten, one after another.
# PSNR is of what the screen shows (each component through the 6-bit DAC,
# (v >> 2) << 2 | v >> 6) against three references, all 320 x 200, 16 bits:
#   linear  the photo resized in linear light with Lanczos-3, by ImageMagick:
#           convert PHOTO -colorspace RGB -filter Lanczos -resize 320x200! -colorspace sRGB -depth 16
#   gamma   ImageMagick's default resize of the sRGB values:
#           convert PHOTO -resize 320x200! -depth 16
#   own     the tool's own resize without its quantising (ImageMagick: as
#           gamma; netpbm: pamscale's output; mkshow: its linear-light picture)
# The mean over the ten photos is printed; the photos are 4:3, so nobody adds bars.
set -e
build=${1:-build}
build=$(cd "$build" && pwd)
measure=$build/bench/mkshow/mkshow-measure
for tool in "$build/mkshow" "$measure"; do
    [ -x "$tool" ] || { echo "mkshow bench: $tool is missing (make bench builds it)" >&2; exit 1; }
done
for tool in convert pngtopam pamscale pnmquant ppmforge pnmtopng; do
    command -v $tool >/dev/null || { echo "mkshow bench: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mkshow-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
mkdir photos im nq mk ref

size=2000x1500
(
    convert -size $size -seed 11 plasma:fractal -blur 0x6 -depth 8 photos/01.png &
    convert -size $size -seed 12 plasma:fractal -blur 0x3 -depth 8 photos/02.png &
    convert -size $size -seed 13 plasma:red-yellow -blur 0x4 -depth 8 photos/03.png &
    convert -size $size -seed 14 plasma:steelblue-darkgreen -blur 0x4 -depth 8 photos/04.png &
    ppmforge -clouds -width 2000 -height 1500 -seed 15 2>/dev/null | pnmtopng >photos/05.png &
    ppmforge -width 2000 -height 1500 -seed 16 2>/dev/null | pnmtopng >photos/06.png &
    convert -size $size gradient:'#2040a0'-'#f0c080' -fill '#f8f0a0' -draw 'circle 1500,400 1500,560' \
        -fill '#203818' -draw 'polygon 0,1500 0,900 400,600 800,1000 1200,700 1600,1100 2000,800 2000,1500' \
        -fill '#804020' -draw 'rectangle 300,1100 700,1400' -fill white -pointsize 120 \
        -draw "text 200,300 'Holiday 1994'" -attenuate 0.3 +noise Gaussian -depth 8 photos/07.png &
    convert -size $size gradient:skyblue-darkgreen \( -size $size -seed 18 plasma:fractal -blur 0x12 \) \
        -compose overlay -composite -depth 8 photos/08.png &
    convert -size $size radial-gradient:gold-purple \( -size $size -seed 19 plasma:fractal -blur 0x2 \) \
        -compose softlight -composite -depth 8 photos/09.png &
    convert -size $size gradient:white-black -rotate 90 -resize "$size!" \( -size $size -seed 20 plasma:fractal -blur 0x8 \) \
        -compose multiply -composite -depth 8 photos/10.png &
    wait
)
names="01 02 03 04 05 06 07 08 09 10"
for n in $names; do
    convert photos/$n.png -colorspace RGB -filter Lanczos -resize '320x200!' -colorspace sRGB -depth 16 ref/$n.linear.png &
    convert photos/$n.png -resize '320x200!' -depth 16 ref/$n.gamma.png &
    pngtopam photos/$n.png | pamscale -width 320 -height 200 | pnmtopng >ref/$n.pamscale.png &
    "$measure" resample photos/$n.png ref/$n.mkshow.png &
    wait
done

now() { date +%s%N; }
msPer() { echo "$1 $2" | awk '{printf "%.0f", ($2 - $1) / 1e6 / 10}'; }

t0=$(now)
for n in $names; do convert photos/$n.png -resize '320x200!' -colors 256 im/$n.png; done
t1=$(now)
for n in $names; do pngtopam photos/$n.png | pamscale -width 320 -height 200 | pnmquant 256 2>/dev/null >nq/$n.ppm; done
t2=$(now)
for n in $names; do "$build/mkshow" photos/$n.png >/dev/null; done
t3=$(now)
"$build/mkshow" photos/*.png >/dev/null
t4=$(now)
for n in $names; do mv photos/$n.lbm mk/$n.lbm; done

mean() { awk '{s += $1} END {printf "%.2f", s / NR}'; }
psnr() { # output-dir extension own-reference-suffix
    for ref in linear gamma "$3"; do
        for n in $names; do "$measure" psnr ref/$n.$ref.png "$1/$n.$2"; done | mean
        printf '  '
    done
}
printf '%-34s %10s   %-28s\n' "" "" "PSNR dB (mean of 10) against"
printf '%-34s %10s   %-8s%-8s%-8s\n' tool ms/picture linear gamma own
printf '%-34s %10s   %s\n' "ImageMagick convert -colors 256" "$(msPer $t0 $t1)" "$(psnr im png gamma)"
printf '%-34s %10s   %s\n' "netpbm pamscale | pnmquant 256" "$(msPer $t1 $t2)" "$(psnr nq ppm pamscale)"
printf '%-34s %10s   %s\n' "mkshow, one call a picture" "$(msPer $t2 $t3)" "$(psnr mk lbm mkshow)"
printf '%-34s %10s   %s\n' "mkshow, all ten in one call" "$(msPer $t3 $t4)" "(the same pictures)"
