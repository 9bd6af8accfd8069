#!/bin/sh
# Makes a handful of 320 x 200 x 256 pictures on the spot, appends them to a
# copy of the viewer and runs the resulting self-contained slideshow.
#   sh tools/make-demo.sh BUILD-DIR
set -e
build=${1:-build}
pictures=$build/demo
show=$build/demo-show
[ -x "$build/vgashow" ] || { echo "make-demo: $build/vgashow is missing; run make build" >&2; exit 1; }
mkdir -p "$pictures"
rm -f "$pictures"/*.lbm

# An ILBM of 8 planes, ByteRun1-compressed, from a PPM on standard input.
ilbm() {
    pamscale -quiet -width 320 -height 200 | pnmquant -quiet 256 | ppmtoilbm -quiet -maxplanes 8 -compress >"$pictures/$1.lbm"
}

ppmforge -quiet -width 640 -height 400 -seed 7 | ilbm 1-planet
ppmforge -quiet -clouds -width 640 -height 400 -seed 3 | ilbm 2-clouds
ppmpat -quiet -randomseed=5 -squig 320 200 | ilbm 3-squig
ppmrainbow -quiet -width=640 -height=400 red yellow green cyan blue magenta red | ilbm 4-rainbow
ppmpat -quiet -randomseed=4 -camo 320 200 | ilbm 5-camo
ppmpat -quiet -randomseed=2 -tartan 320 200 | ilbm 6-tartan
# A chunky PBM written by the project's own IFF writer.
if [ -x "$build/demo-pbm" ]; then
    "$build/demo-pbm" "$pictures/7-pbm.lbm"
fi

cp "$build/vgashow" "$show"
"$show" -a "$pictures"/*.lbm
exec "$show"
