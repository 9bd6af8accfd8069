# SPDX-License-Identifier: MIT
# Sourced by the window tests: a private Xvfb on a display number it picks
# itself (-displayfd), openbox as window manager (SDL's full screen needs
# one), pixel and window helpers, and what work.sh gives; $xvfbScreen, set
# first, gives its size (1280x1024x24). Scripts outside
# tests/e2e set e2e to its path first.
. "${e2e:-$(dirname "$0")}/work.sh"

# -noreset: a server whose last client leaves starts over, and a client
# connecting meanwhile (openbox, after the look below) is refused. Two
# servers starting at once may both be handed one number and one of them
# end: a server that does not answer is started again.
xvfbAnswers() { kill -0 "$1" 2>/dev/null && xprop -root >/dev/null 2>&1; }
for attempt in 1 2 3; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "${xvfbScreen:-1280x1024x24}" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids="$pids $xvfb"
    waitFile "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
    waitUntil 30 xvfbAnswers "$xvfb" && break
    kill "$xvfb" 2>/dev/null
    [ "$attempt" = 3 ] && fail "Xvfb on $DISPLAY does not answer: $(cat "$work/xvfb.log")"
done
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# Up once it names itself on the root window, as a window manager does.
wmUp() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# Or gone: a display it could not open yet.
wmUpOrGone() { ! kill -0 "$1" 2>/dev/null || wmUp; }
for attempt in 1 2 3; do
    openbox >"$work/openbox.log" 2>&1 &
    openbox=$!
    pids="$pids $openbox"
    waitUntil 60 wmUpOrGone "$openbox"
    wmUp && break
    kill "$openbox" 2>/dev/null
    [ "$attempt" = 3 ] && fail "openbox did not start: $(cat "$work/openbox.log")"
done

# Waits (up to 60 s) for the window of process $1; prints its id. (The
# show's window is named after the picture it shows.) A search that meets
# a window as it goes (a show just ended) fails on it, and is made again.
windowOf() { found=$(xdotool search --pid "$1" 2>/dev/null | head -1) && [ -n "$found" ]; }
findWindow() {
    found=""
    waitUntil 60 windowOf "$1"
    echo "$found"
}

# Screenshot of a window (or root) once the expected colours show at the
# points given (triples x y colour), polling up to 60 s: a slow machine may
# take a while to draw, a window manager to resize.
shotShows() {
    window=$1 file=$2
    shift 2
    import -window "$window" "$file" 2>/dev/null && (expectPixels "$file" "$@") >/dev/null
}
shotWhen() { waitUntil 60 shotShows "$@"; }

# Expects colours at points: file, then triples x y colour.
expectPixels() {
    file=$1
    shift
    while [ $# -ge 3 ]; do
        got=$(pixel "$file" "$1" "$2")
        [ "$got" = "$3" ] || fail "pixel ($1,$2) of $(basename "$file") is $got, not $3"
        shift 3
    done
}

