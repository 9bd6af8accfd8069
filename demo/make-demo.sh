#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes a few photo-sized pictures on the spot (PNG and JPEG, landscape,
# wide and portrait), turns them into a self-contained slideshow with mkshow,
# adds a chunky PBM from the project's own IFF writer with the show's own -a,
# makes the same show as a web page (build/demo-show.html) and runs it.
#   sh demo/make-demo.sh BUILD-DIR
set -e
build=${1:-build}
photos=$build/demo
show=$build/demo-show
for tool in mkshow vgashow demo-pbm; do
    [ -x "$build/$tool" ] || { echo "make-demo: $build/$tool is missing; run make build" >&2; exit 1; }
done
rm -rf "$photos"
mkdir -p "$photos"

ppmforge -quiet -width 1600 -height 1200 -seed 7 | pnmtojpeg -quiet -quality 90 >"$photos/1-planet.jpg"
ppmforge -quiet -clouds -width 1920 -height 1080 -seed 3 | pnmtopng -quiet >"$photos/2-clouds-wide.png"
ppmrainbow -width=1600 -height=1200 red yellow green cyan blue magenta red |
    pnmtojpeg -quiet -quality 90 >"$photos/3-rainbow.jpg"
ppmpat -quiet -randomseed=5 -squig 900 1200 | pnmtopng -quiet >"$photos/4-squig-portrait.png"
ppmpat -quiet -randomseed=4 -camo 1600 1200 | pnmtojpeg -quiet -quality 90 >"$photos/5-camo.jpg"
ppmpat -quiet -randomseed=2 -tartan 1600 1200 | pnmtopng -quiet >"$photos/6-tartan.png"

"$build/mkshow" -o "$show" "$photos"/*
"$build/demo-pbm" "$photos/7-mandelbrot.lbm"
"$show" -a "$photos/7-mandelbrot.lbm" >/dev/null
echo "Added $photos/7-mandelbrot.lbm with $show -a: 7 pictures"
# The same show as a web page, for a browser.
"$build/mkshow" -o "$show.html" "$show" >/dev/null && echo "Also made $show.html: the same show for a browser"
exec "$show"
