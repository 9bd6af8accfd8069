#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# mkshow beside vipsthumbnail (libvips, which also decodes JPEG at a reduced
# scale), in one run on the same real photos: the JPEG photos of Debian's
# mate-backgrounds (1.3 to 18 megapixels; make bench installs it).
#   CPU     user + system seconds of one call on all the photos:
#           vipsthumbnail -s 320x200 (resizing only) and mkshow (resizing and
#           reducing each to 256 colours); the goal is mkshow at most half.
#   PSNR    of what the screen shows (each component through the 6-bit DAC)
#           against the photo resized in linear light with Lanczos-3 by
#           ImageMagick, over the part of the screen the photo covers:
#           convert PHOTO -colorspace RGB -filter Lanczos -resize WxH! -colorspace sRGB -depth 16
#   memory  peak resident size of mkshow -o on 20 generated 48-megapixel
#           JPEGs (8000 x 6000), and on one 14142 x 14142 PNG; goal under 200 MB.
# MKSHOW=path runs another build of mkshow through the same measures.
# The machine may be shared: CPU time is less disturbed by load than wall time.
set -e
build=${1:-build}
build=$(cd "$build" && pwd)
mkshow=${MKSHOW:-$build/mkshow}
measure=$build/bench/mkshow/mkshow-measure
for tool in "$mkshow" "$measure" "$build/vgashow"; do
    [ -x "$tool" ] || { echo "mkshow bench: $tool is missing (make bench builds it)" >&2; exit 1; }
done
for tool in vipsthumbnail convert identify /usr/bin/time; do
    command -v $tool >/dev/null || { echo "mkshow bench: $tool is missing (make bench installs it)" >&2; exit 1; }
done
set -- /usr/share/backgrounds/mate/nature/*.jpg /usr/share/backgrounds/mate/abstract/*.jpg
[ -f "$1" ] || { echo "mkshow bench: no photos in /usr/share/backgrounds/mate (make bench installs mate-backgrounds)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mkshow-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/photos" "$work/vips" "$work/ref" "$work/big"
cp "$@" "$work/photos/"
cd "$work"

# Seconds of CPU and peak kilobytes of one command.
run() { /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }; }
cpu() { awk '{printf "%.2f", $1 + $2}' "$work/time"; }
peakMB() { awk '{printf "%.0f", $3 / 1024}' "$work/time"; }

count=$(ls photos | wc -l)
run vipsthumbnail -s 320x200 -o "$work/vips/%s.png" photos/*.jpg
vips=$(cpu)
run "$mkshow" photos/*.jpg
mk=$(cpu)
mkPeak=$(peakMB)

for photo in photos/*.jpg; do
    name=$(basename "$photo" .jpg)
    set -- $("$measure" place $(identify -format '%w %h' "$photo"))
    convert "$photo" -colorspace RGB -filter Lanczos -resize "$3x$4!" -colorspace sRGB -depth 16 "ref/$name.ppm"
    "$measure" psnr "ref/$name.ppm" "photos/$name.lbm" $1 $2
done >psnr
psnr=$(awk '{s += $1} END {printf "%.2f", s / NR}' psnr)
psnrLow=$(sort -n psnr | head -1)

"$measure" jpeg 8000 6000 big/01.jpg
for n in 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20; do ln big/01.jpg big/$n.jpg; done
run "$mkshow" --viewer "$build/vgashow" -o big/show big/*.jpg
jpegPeak=$(peakMB)
jpegCpu=$(cpu)
rm -f big/*
"$measure" png 14142 14142 big/huge.png
run "$mkshow" big/huge.png
pngPeak=$(peakMB)
pngCpu=$(cpu)

echo "$count photos (mate-backgrounds), one call each:"
awk -v v="$vips" -v m="$mk" -v n="$count" 'BEGIN {
    printf "  %-44s %6.2f s CPU  %5.0f ms a photo\n", "vipsthumbnail -s 320x200 (resize only)", v, v * 1000 / n
    printf "  %-44s %6.2f s CPU  %5.0f ms a photo\n", "mkshow (resize and 256 colours)", m, m * 1000 / n
    printf "  mkshow / vipsthumbnail CPU: %.2f (goal at most 0.50)\n", m / v }'
echo "  mkshow peak memory: $mkPeak MB"
echo "  PSNR against linear-light Lanczos: mean $psnr dB, lowest $psnrLow dB"
echo "Memory (goal under 200 MB):"
echo "  20 x 48-megapixel JPEG to one show: peak $jpegPeak MB, $jpegCpu s CPU"
echo "  one 14142 x 14142 PNG:              peak $pngPeak MB, $pngCpu s CPU"
