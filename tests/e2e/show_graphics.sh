#!/bin/sh
# SPDX-License-Identifier: MIT
# The show in a terminal that draws images (a pseudo-terminal this test
# answers for: faketerm): where it says sixel, the held picture comes as a
# sixel image that libsixel's sixel2png decodes to iffshot's colours within
# sixel's percent steps; where it answers kitty's graphics query, as a kitty
# image of exactly iffshot's colours at each picture pixel's middle; both at
# the terminal's pixels in the largest 4:3 rectangle. A terminal of text
# alone, and one that answers nothing, get half blocks; no answer becomes a
# key (the show goes on until it is ended). Usage: show_graphics.sh
#   path/to/vgashow path/to/iffshot path/to/faketerm path/to/imagecompare
vgashow=$1 iffshot=$2 faketerm=$3 imagecompare=$4
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/showpicture.sh"
command -v sixel2png >/dev/null || fail "no sixel2png (Debian's libsixel-bin)"

# Smooth colour, every one of the 256 entries in use.
ppmpat -g2 -color rgb:20/60/c0,rgb:f0/c0/30 320 200 | pnmquant 256 2>/dev/null | ppmtoilbm -maxplanes 8 \
    >"$work/picture.lbm" 2>/dev/null || fail "the picture could not be made"
"$iffshot" "$work/picture.lbm" "$work/picture.ppm" >/dev/null || fail "iffshot failed"

# Blocks, whose edges fall inside cells, for the half blocks.
makeBlocks "$work/blocks.lbm"

# Runs the show held on picture $4 in a terminal of kind $1, cells $2 and
# pixels $3, until it has been still for 2 s; then SIGTERM.
show() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX COLORTERM=truecolor "$faketerm" "$1" "$2" "$3" 2 "$work/$1.out" \
        "$vgashow" --hold 60 "$work/${4:-picture}.lbm" 2>"$work/$1.err"
    status=$?
    [ "$status" = 143 ] || fail "$1: the show ended with status $status, not by the SIGTERM (143): $(cat "$work/$1.err")"
}

# 100 x 30 cells of 8 x 16: the rectangle is 640 x 480 from column 11.
show sixel 100x30 800x480
sixel2png -i "$work/sixel.out" -o "$work/sixel.png" || fail "sixel2png could not decode the image"
convert "$work/sixel.png" "$work/sixel.ppm"
grep -q "$(printf '\033')\[1;11H" "$work/sixel.out.all" || fail "sixel: the image is not put at row 1, column 11"
said=$("$imagecompare" "$work/sixel.ppm" "$work/picture.ppm" 0 0 640 480 2) || fail "sixel: $said"
echo "sixel: $said"

# 101 x 30 cells: the rectangle begins 4 pixels into column 11.
show kitty 101x30 808x480
grep -q "X=4,Y=0" "$work/kitty.err" || fail "kitty: not placed 4 pixels into its cell: $(cat "$work/kitty.err")"
said=$("$imagecompare" "$work/kitty.out" "$work/picture.ppm" 0 0 640 480 0) || fail "kitty: $said"
echo "kitty: $said"

for kind in text silent; do
    show $kind 100x30 800x480 blocks
    grep -q "$(printf '\342\226\200')" "$work/$kind.out.all" || fail "$kind: no half blocks"
    [ "$(grep -o "48;2;" "$work/$kind.out.all" | wc -l)" -gt 1000 ] || fail "$kind: too few cells drawn"
    grep -q "$(printf '\033')P" "$work/$kind.out.all" && fail "$kind: an image was sent"
done
echo "terminals that draw images get them"
