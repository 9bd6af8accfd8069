# SPDX-License-Identifier: MIT
# Sourced by the terminal tests: a private tmux server at $sock (each test
# starts its sessions on it), the processes in $pids, all of it cleaned up
# on every exit, and fail, which shows the pane. After xserver.sh it shares
# that one's folder and processes. Scripts outside tests/e2e set e2e to its
# path first.
work=${work:-$(mktemp -d)}
sock="$work/tmux.sock"
pids=${pids:-}
cleanup() {
    tmux -S "$sock" kill-server 2>/dev/null
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    for pid in $pids; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    tmux -S "$sock" capture-pane -p 2>/dev/null
    exit 1
}
. "${e2e:-$(dirname "$0")}/wait.sh"
