# SPDX-License-Identifier: MIT
# Sourced by the show's tests after xserver.sh or work.sh: a 320 x 200 test
# picture of flat colour blocks, the mapping of picture pixels to the
# 960 x 720 window, and a show run in the background with its exit status.

# Rows 0-49 one colour (palette entry 0); below, two rows of four blocks.
# Components that are not multiples of 4 show the DAC's 6 bits.
makeBlocks() {
    awk 'BEGIN {
        print "P3 320 200 255"
        n = split("230 120 40|200 30 60|40 180 70|30 60 200|240 220 50|60 200 210|170 50 190|250 250 250|120 90 60", c, "|")
        for (y = 0; y < 200; y++)
            for (x = 0; x < 320; x++)
                print c[y < 50 ? 1 : y < 125 ? 2 + int(x / 80) : 6 + int(x / 80)]
    }' | ppmtoilbm -maxplanes 8 2>/dev/null >"$1" || fail "ppmtoilbm failed"
}

# Window triples "x y colour" for the middles of picture pixels given as
# pairs x y, with the colours of a reference PNG of the picture: a picture
# pixel is 3 window pixels wide and 3.6 tall.
windowPoints() {
    ref=$1
    shift
    while [ $# -ge 2 ]; do
        printf '%d %d %s ' $((3 * $1 + 1)) $(((36 * $2 + 18) / 10)) "$(pixel "$ref" "$1" "$2")"
        shift 2
    done
}

# Runs the show in the background (arguments: output prefix, then the
# command); its pid lands in $showPid and in the cleanup list, its exit
# status in PREFIX.status when it ends.
startShow() {
    prefix=$1
    shift
    rm -f "$prefix.status" "$prefix.pid"
    (
        "$@" >"$prefix.out" 2>"$prefix.err" </dev/null &
        echo $! >"$prefix.pid"
        wait $!
        echo $? >"$prefix.status.tmp"
        mv "$prefix.status.tmp" "$prefix.status"
    ) &
    waitUntil 60 test -s "$prefix.pid"
    showPid=$(cat "$prefix.pid")
    pids="$showPid $pids"
}

# Waits (up to $2 seconds) for the show of prefix $1 to end; prints its status.
showStatus() {
    waitUntil "$2" test -s "$1.status"
    cat "$1.status" 2>/dev/null
}

# Waits (up to 60 s) for a picture to begin fading in: the window point
# x y is no longer black.
fadeBegun() { import -window "$1" "$work/fade.png" 2>/dev/null && [ "$(pixel "$work/fade.png" "$2" "$3")" != "#000000" ]; }
waitFadeIn() { waitUntil 60 fadeBegun "$@"; }

# Expects the triples in the picture held after the fade-in that began
# about now (its last level is the held picture): screenshots until they
# show, up to 30 s; the last one's first wrong pixel is the failure.
expectHeld() {
    window=$1 file=$2
    shift 2
    waitUntil 30 shotShows "$window" "$file" "$@" || expectPixels "$file" "$@"
}
