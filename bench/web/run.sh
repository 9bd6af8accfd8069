#!/bin/sh
# SPDX-License-Identifier: MIT
# The web show against the native one: the page's and the module's sizes,
# the page's CPU and wake-ups while a picture is held, paused and cycling
# (measure.mjs), and the time from the start key to
# the first picture at full brightness in both. The native show draws through
# SDL's dummy driver, which saves every frame it presents; its last frame of
# the fade in is the picture at full brightness. Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=3
if [ ! -f "$build/vgashow.html" ] || [ ! -d "$here/../../tests/web/node_modules" ]; then
    echo "SKIP: no web viewer page or no puppeteer-core (make bench makes both)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ppmrainbow -width=1600 -height=1200 red yellow green cyan blue magenta red | pnmtopng >"$work/a.png"
ppmpat -randomseed=2 -tartan 1600 1200 | pnmtopng >"$work/b.png"
"$build/mkshow" -o "$work/show.html" "$work/a.png" "$work/b.png" >/dev/null || exit 1
"$build/mkshow" -o "$work/show" "$work/a.png" "$work/b.png" >/dev/null || exit 1
# A picture whose colours cycle, as it is (the real pictures, where they are).
cycling=${VGASHOW_PICTURES:-$here/../../../shared/pictures}/pydpainter/iff_pics__RaytracedLoRes.iff
if [ -f "$cycling" ]; then
    cat "$cycling" "$cycling" >"$work/cycling.iff"
    "$build/mkshow" -o "$work/cycling.html" "$work/cycling.iff" >/dev/null || exit 1
else
    echo "(no $cycling: cycling not measured)"
    cycling=""
fi
core=$(stat -c %s "$build/vgashow")
tail -c +$((core + 1)) "$work/show" >"$work/pictures.iff"
"$build/iffshot" "$work/pictures.iff" 0 "$work/first.ppm" >/dev/null || exit 1
pictures=$(stat -c %s "$work/pictures.iff")
page=$(stat -c %s "$work/show.html")
module=$(sed -n '/id="viewer">/,/<\/script>/p' "$build/vgashow.html" | sed '1d;$d' | base64 -d | wc -c)
echo "web show: $page bytes for $pictures bytes of pictures (at most $(awk "BEGIN { print int($pictures * 1.4 + 200000) }")); \
the empty page $(stat -c %s "$build/vgashow.html") bytes, its WebAssembly $module bytes"

times=""
for run in $(seq $runs); do
    mkdir "$work/native$run"
    mkfifo "$work/keys"
    (cd "$work/native$run" && SDL_VIDEODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1 exec "$work/show" <"$work/keys" \
        >/dev/null 2>&1) &
    pid=$!
    exec 3>"$work/keys"
    sleep 1
    t0=$(date +%s%N)
    printf ' ' >&3
    # The fade in is over after about 2.1 s; the hold lasts 5 s more.
    sleep 4
    kill "$pid" 2>/dev/null
    exec 3>&-
    wait "$pid" 2>/dev/null
    rm "$work/keys"
    last=$(ls "$work/native$run"/*.bmp | tail -n 1)
    times="$times $(stat -c %.9Y "$last" | awk -v t0="$t0" '{ printf "%.0f", ($1 * 1e9 - t0) / 1e6 }')"
done
echo "native: start key to first picture at full brightness:$times ms (median $(echo $times | tr ' ' '\n' | sort -n |
    sed -n "$(((runs + 1) / 2))p"))"
node "$here/measure.mjs" "$work/show.html" "$work/first.ppm" $runs ${cycling:+"$work/cycling.html"}
