# SPDX-License-Identifier: MIT
# Sourced by the window tests: a private Xvfb on a display number it picks
# itself (-displayfd), openbox as window manager (SDL's full screen needs
# one), pixel and window helpers, and what work.sh gives. Scripts outside
# tests/e2e set e2e to its path first.
. "${e2e:-$(dirname "$0")}/work.sh"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
waitFile "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
openbox >"$work/openbox.log" 2>&1 &
pids="$pids $!"
sleep 1

# Waits (up to 30 s) for the window of process $1; prints its id. (The
# show's window is named after the picture it shows.)
findWindow() {
    timeout 30 xdotool search --sync --pid "$1" | head -1
}

# Screenshot of a window (or root) once the expected colours show at the
# points given (triples x y colour), polling up to 15 s: a slow machine may
# take a while to draw, a window manager to resize.
shotWhen() {
    window=$1 file=$2
    shift 2
    for _ in $(seq 60); do
        if import -window "$window" "$file" 2>/dev/null && (expectPixels "$file" "$@") >/dev/null; then
            return 0
        fi
        sleep 0.25
    done
    return 1
}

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

