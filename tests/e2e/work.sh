# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests, directly or through xserver.sh: a work
# folder, the processes started in $pids and a private tmux server at $sock
# (for the tests that start one), all of it cleaned up on every exit; fail,
# which shows the pane where there is one; pixel; and the polling waits.
# Scripts outside tests/e2e set e2e to its path first.
# $VGASHOW_WORKDIR puts it where the program under test can see it (another
# system's root).
if [ -n "$VGASHOW_WORKDIR" ]; then work=$(mktemp -d "$VGASHOW_WORKDIR/vgashow-XXXXXX"); else work=$(mktemp -d); fi
[ -d "$work" ] || exit 1
sock="$work/tmux.sock"
pids=""
cleanup() {
    [ -S "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    for pid in $pids; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    if [ -S "$sock" ]; then
        echo "--- pane:"
        tmux -S "$sock" capture-pane -p 2>/dev/null
    fi
    exit 1
}
# Colour of one pixel of a screenshot, as #RRGGBB.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'
}

. "${e2e:-$(dirname "$0")}/wait.sh"
