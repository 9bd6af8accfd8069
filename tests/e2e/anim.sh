# SPDX-License-Identifier: MIT
# Sourced by the animation tests after work.sh: an animated GIF made with
# ImageMagick (four frames of 320 x 240, each a colour of its own with a
# white box further to the right, 0.4 s each) and iffshot's frames of a
# file, to tell which of them a screenshot shows.

# The GIF's four background colours, frame by frame.
animColours="#D04020 #2050D0 #30B040 #E0C030"

# makeAnimatedGif OUT.gif
makeAnimatedGif() {
    k=0
    for colour in $animColours; do
        x=$((20 + 70 * k))
        convert -size 320x240 "xc:$colour" -fill white -draw "rectangle $x,70 $((x + 60)),170" \
            "$work/frame$k.png" || fail "ImageMagick failed"
        k=$((k + 1))
    done
    convert -delay 40 -loop 0 "$work"/frame0.png "$work"/frame1.png "$work"/frame2.png "$work"/frame3.png "$1" ||
        fail "ImageMagick failed"
}

# The 320 x 200 pixels of a picture as raw RGB, by checksum: a window
# screenshot is sampled at the middle of each picture pixel.
sums() {
    convert "$1" -sample '320x200!' -depth 8 rgb:- | md5sum | cut -c1-32
}

# frameSums FILE FORM COUNT: "k:sum" for frames 0 to COUNT - 1 of FORM
# number FORM of FILE, as iffshot writes them, into $frames.
frameSums() {
    frames=""
    k=0
    while [ "$k" -lt "$3" ]; do
        "$iffshot" --frame "$k" "$1" "$2" "$work/ref$k.png" || fail "iffshot --frame $k failed"
        frames="$frames $k:$(sums "$work/ref$k.png")"
        k=$((k + 1))
    done
}

# The first frame (of $frames) a screenshot shows; empty when none.
frameOf() {
    s=$(sums "$1")
    for f in $frames; do
        [ "${f#*:}" = "$s" ] && echo "${f%%:*}" && return
    done
}
