#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# mkshow beside vipsthumbnail (libvips, which also decodes JPEG at a reduced
# scale), in one run on the same real photos: the JPEG photos of Debian's
# mate-backgrounds (1.3 to 18 megapixels; make bench installs it), and sets
# made from them with ImageMagick the first time (kept in the build tree):
# 20 of 48 megapixels and 60 progressive ones of 24.
#   CPU, wall  user + system seconds, and seconds, of one call on a set:
#           vipsthumbnail -s 320x200 (resizing only) and mkshow (resizing and
#           reducing each to 256 colours); the goal is mkshow at most half
#           the CPU and at most the wall time, and on the 60 progressive
#           photos at most twice the wall time of 15 vipsthumbnail at once.
#   PSNR    of what the screen shows (each component through the 6-bit DAC)
#           against the photo resized in linear light with Lanczos-3 by
#           ImageMagick, over the part of the screen the photo covers:
#           convert PHOTO -colorspace RGB -filter Lanczos -resize WxH! -colorspace sRGB -depth 16
#           (goal: a mean of at least 39.1 dB), each photo's figure listed
#   djpeg   the decode alone: djpeg at the DCT scale mkshow takes for each
#           photo, one after another, in CPU seconds (for progressive photos
#           it decodes every scan, where mkshow stops once the rest would not
#           show); what no reader on libjpeg gets below for baseline photos
#   memory  peak resident size of mkshow -o on the 48-megapixel set, and on
#           one 14142 x 14142 PNG; goal under 200 MB.
#   hostile the time and peak of mkshow on each hostile file of the tests
#           and a few made by avifenc and heif-enc, with a photo beside it:
#           a file under 1 MB costs at most 5 s and 300 MB.
# MKSHOW=path runs another build of mkshow through the same measures;
# REFERENCE=path runs one more beside it, in the same run (the machine in the
# same state), and gives its figures and each photo's PSNR next to them.
# The machine may be shared: CPU time is less disturbed by load than wall time.
set -e
build=${1:-build}
build=$(cd "$build" && pwd)
mkshow=${MKSHOW:-$build/mkshow}
reference=${REFERENCE:-}
measure=$build/bench/mkshow/mkshow-measure
for tool in "$mkshow" "$measure" "$build/vgashow" ${reference:+"$reference"}; do
    [ -x "$tool" ] || { echo "mkshow bench: $tool is missing (make bench builds it)" >&2; exit 1; }
done
for tool in vipsthumbnail convert identify avifenc heif-enc ppmmake pnmtopng djpeg /usr/bin/time; do
    command -v $tool >/dev/null || { echo "mkshow bench: $tool is missing (make bench installs it)" >&2; exit 1; }
done
set -- /usr/share/backgrounds/mate/nature/*.jpg /usr/share/backgrounds/mate/abstract/*.jpg
[ -f "$1" ] || { echo "mkshow bench: no photos in /usr/share/backgrounds/mate (make bench installs mate-backgrounds)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mkshow-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/photos" "$work/vips" "$work/ref" "$work/out"
cp "$@" "$work/photos/"

# The sets, made once: each photo resized, and turned or mirrored for more.
sets=$build/bench/mkshow/sets
cores=$(nproc)
makeSet() {  # makeSet NAME COUNT SIZE OPTIONS...
    name=$1 count=$2 size=$3
    shift 3
    [ "$(ls "$sets/$name" 2>/dev/null | wc -l)" = "$count" ] && return
    echo "(making the set $name in $sets, the first time: a few minutes)" >&2
    rm -rf "$sets/$name.new" && mkdir -p "$sets/$name.new"
    i=0
    for variant in "" "-flop" "-flip" "-flip -flop"; do
        for photo in "$work"/photos/*.jpg; do
            [ $i -lt "$count" ] || break
            i=$((i + 1))
            echo "convert '$photo' $variant -resize '$size!' $* '$sets/$name.new/$(printf %02d $i).jpg'"
        done
    done | tr '\n' '\0' | xargs -0 -P "$cores" -n 1 sh -c
    mv "$sets/$name.new" "$sets/$name"
}
makeSet p48 20 8000x6000 -quality 92
makeSet p24 60 6000x4000 -interlace JPEG -quality 92
mkdir -p "$work/small"
for n in $(seq -w 1 20); do ln -s /usr/share/backgrounds/mate/nature/Storm.jpg "$work/small/$n.jpg"; done
cd "$work"

# Seconds of CPU, seconds and peak kilobytes of one command.
run() { /usr/bin/time -f '%U %S %e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }; }
cpu() { awk '{printf "%.2f", $1 + $2}' "$work/time"; }
wall() { awk '{printf "%.2f", $3}' "$work/time"; }
peakMB() { awk '{printf "%.0f", $4 / 1024}' "$work/time"; }

# links FILES...: links of names of their own in out/, for the .lbm files
# mkshow writes beside them.
links() {
    rm -rf "$work/out" && mkdir "$work/out"
    i=1000
    for f in "$@"; do
        i=$((i + 1))
        ln -s "$f" "$work/out/$i-$(basename "$f")"
    done
}

# compare NAME FILES...: vipsthumbnail, mkshow (and the reference) and djpeg
# on the files, a line of the table.
table=$work/table
compare() {
    name=$1
    shift
    run vipsthumbnail -s 320x200 -o "$work/vips/%s.png" "$@"
    vc=$(cpu) vw=$(wall)
    links "$@"
    run "$mkshow" "$work"/out/*.jpg
    mc=$(cpu) mw=$(wall) mp=$(peakMB)
    rc=0 rw=0
    if [ -n "$reference" ]; then
        links "$@"
        run "$reference" "$work"/out/*.jpg
        rc=$(cpu) rw=$(wall)
    fi
    for f in "$@"; do
        echo "djpeg -scale $("$measure" eighths $(identify -format '%w %h' "$f"))/8 -dct int -nosmooth -outfile /dev/null '$f'"
    done >"$work/decode"
    run sh "$work/decode"
    echo "$name|$vc|$vw|$mc|$mw|$mp|$rc|$rw|$(cpu)" >>"$table"
}

count=$(ls photos | wc -l)
compare "$count photos (mate)" "$work"/photos/*.jpg
mkPeak=$(awk -F'|' '{print $6}' "$table")
compare "20 x 48 MP" "$sets"/p48/*.jpg
compare "60 x 24 MP progressive" "$sets"/p24/*.jpg
compare "20 x a 2.5 MP photo" "$work"/small/*.jpg
compare "all $((count + 100)) together" "$work"/photos/*.jpg "$sets"/p48/*.jpg "$sets"/p24/*.jpg "$work"/small/*.jpg
# Fifteen vipsthumbnail at once, four photos each.
run sh -c "ls '$sets'/p24/*.jpg | xargs -P 15 -n 4 vipsthumbnail -s 320x200 -o '$work/vips/%s.png'"
vips15=$(wall) vips15cpu=$(cpu)

# psnr MKSHOW OUT: each photo's PSNR, "NAME dB", into OUT.
psnr() {
    for photo in photos/*.jpg; do
        name=$(basename "$photo" .jpg)
        set -- "$1" "$2" $("$measure" place $(identify -format '%w %h' "$photo"))
        [ -f "ref/$name.ppm" ] ||
            convert "$photo" -colorspace RGB -filter Lanczos -resize "$5x$6!" -colorspace sRGB -depth 16 "ref/$name.ppm"
        "$1" "$photo" >/dev/null
        echo "$name $("$measure" psnr "ref/$name.ppm" "photos/$name.lbm" $3 $4)"
    done >"$2"
}
psnr "$mkshow" psnr
[ -z "$reference" ] || psnr "$reference" psnr.reference
psnr=$(awk '{s += $2} END {printf "%.2f", s / NR}' psnr)
psnrLow=$(sort -n -k 2 psnr | head -1 | awk '{print $2}')

mkdir big
run "$mkshow" --viewer "$build/vgashow" -o big/show "$sets"/p48/*.jpg
jpegPeak=$(peakMB)
jpegCpu=$(cpu)
"$measure" png 14142 14142 big/huge.png
run "$mkshow" big/huge.png
pngPeak=$(peakMB)
pngCpu=$(cpu)

echo "One call of each on a set; CPU and wall in seconds (goal: CPU ratio at most 0.50, wall ratio at most 1.00):"
awk -F'|' -v ref="$reference" '{
    printf "  %-26s vips %6.2f s CPU %6.2f s wall   mkshow %6.2f s CPU %6.2f s wall %5d MB   ratios %.2f CPU %.2f wall\n",
           $1, $2, $3, $4, $5, $6, $4 / $2, $5 / $3
    if (ref != "")
        printf "  %-26s %35s reference %6.2f s CPU %6.2f s wall            ratios %.2f CPU %.2f wall\n",
               "", "", $7, $8, $7 / $2, $8 / $3
    printf "  %-26s %35s djpeg alone at the same scale %6.2f s CPU: %.2f of vips'"'"'s\n", "", "", $9, $9 / $2 }' "$table"
awk -F'|' -v w="$vips15" -v c="$vips15cpu" -v ref="$reference" '$1 ~ /progressive/ {
    printf "  60 x 24 MP progressive: 15 vipsthumbnail at once %.2f s wall (%.2f s CPU); mkshow / that %.2f (goal at most 2)",
           w, c, $5 / w
    if (ref != "") printf ", the reference %.2f", $8 / w
    printf "\n" }' "$table"
echo "  PSNR against linear-light Lanczos on the $count photos: mean $psnr dB, lowest $psnrLow dB (goal: mean at least 39.1)"
if [ -n "$reference" ]; then
    paste psnr psnr.reference | awk '{
        d = $2 - $4; s += $4; if (NR == 1 || $4 < low) low = $4; if (NR == 1 || d < worst) { worst = d; which = $1 }
        printf "    %-24s %6.2f dB, the reference %6.2f dB, %+.2f\n", $1, $2, $4, d }
        END { printf "  the reference: mean %.2f dB, lowest %.2f dB; the most any photo lost against it: %.2f dB (%s)\n",
                     s / NR, low, -worst, which }'
else
    awk '{ printf "    %-24s %6.2f dB\n", $1, $2 }' psnr
fi
echo "Memory (goal under 200 MB):"
echo "  the $count photos: peak $mkPeak MB"
echo "  20 x 48-megapixel JPEG to one show: peak $jpegPeak MB, $jpegCpu s CPU"
echo "  one 14142 x 14142 PNG:              peak $pngPeak MB, $pngCpu s CPU"

# The hostile files, each with a photo beside it.
hostile=$build/bench/mkshow/sets/hostile
if [ ! -f "$hostile/.made" ]; then
    rm -rf "$hostile" && mkdir -p "$hostile"
    for kind in bmp-claims bmp-runs gif-frame jpeg-scans jpeg-big tiff-strip tiff-strips; do
        "$measure" hostile $kind "$hostile/$kind"
    done
    ppmmake gray50 8000 6000 | pnmtopng >"$work/solid48.png"
    avifenc -s 10 "$work/solid48.png" "$hostile/avif-48mp" >/dev/null
    heif-enc -q 10 "$work/solid48.png" -o "$hostile/heic-48mp" >/dev/null
    ppmmake gray50 14000 14000 | pnmtopng >"$work/solid196.png"
    avifenc -s 10 "$work/solid196.png" "$hostile/avif-196mp" >/dev/null
    touch "$hostile/.made"
fi
echo "Hostile files, each beside a photo (goal: a file under 1 MB at most 5 s and 300 MB):"
# Each through a link in the work folder, so that what mkshow writes beside
# it stays out of the kept set (and what earlier runs left there is passed by).
for file in "$hostile"/*; do
    case $file in *.lbm) continue ;; esac
    rm -rf "$work/out" && mkdir "$work/out"
    ln -s "$file" "$work/out/$(basename "$file")"
    /usr/bin/time -f '%e %M' -o "$work/time" "$mkshow" "$work/out/$(basename "$file")" photos/Storm.jpg \
        >"$work/out.txt" 2>"$work/err" || true
    said=$(grep -v "pictures failed" "$work/err" | head -1 | sed 's|^Cannot read [^:]*: ||')
    [ -n "$said" ] || said="converted"
    awk -v n="$(basename "$file")" -v size="$(stat -c %s "$file")" -v said="$said" \
        'END { printf "  %-12s %9d bytes %6.2f s %6.0f MB  %s\n", n, size, $1, $2 / 1024, said }' "$work/time"
done
