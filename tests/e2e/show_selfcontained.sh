#!/bin/sh
# SPDX-License-Identifier: MIT
# A self-contained show run from a terminal (tmux) with a display: the
# introduction byte for byte, a key in the terminal to begin, the picture in
# the window, then Ctrl-C typed in the terminal, and in a second run closing
# the window, each ending with status 0 and the terminal settings as before.
# Usage: show_selfcontained.sh path/to/vgashow
vgashow=$1
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"
killTmux() { tmux -S "$sock" kill-server 2>/dev/null; }

makeBlocks "$work/blocks.iff"
cp "$vgashow" "$work/show"
"$work/show" -a "$work/blocks.iff" >/dev/null || fail "appending the picture failed"


# The runner waits for "go" so the pane's output is recorded from the first
# byte; it catches SIGINT itself to live on and record the show's status.
cat >"$work/run.sh" <<RUN
trap : INT
while [ ! -e '$work/go' ]; do sleep 0.1; done
stty -a >'$work/before'
'$work/show'
echo \$? >'$work/status.tmp'
stty -a >'$work/after'
mv '$work/status.tmp' '$work/status'
RUN

# Starts the show in a fresh pane and waits for its prompt; then the key.
startInPane() {
    killTmux
    rm -f "$work/go" "$work/status" "$work/raw"
    tmux -S "$sock" -f /dev/null new-session -d -x 100 -y 30 "env DISPLAY=$DISPLAY sh '$work/run.sh'"
    tmux -S "$sock" pipe-pane -o "cat >'$work/raw'"
    touch "$work/go"
    for _ in $(seq 150); do
        tmux -S "$sock" capture-pane -p | grep -q 'Press any key to begin\.' && return 0
        sleep 0.1
    done
    fail "the introduction did not appear"
}

# What the terminal receives up to the prompt: the banner and the
# introduction, each line end turned into CR LF by the terminal.
printf '%s\r\n' "vgashow 1.0 - slideshow of 320 x 200 x 256 IFF pictures (PBM, ILBM)" \
    "Usage: vgashow [picture-file | -a file... | -c]" "This demo requires a VGA video card." "" \
    "To pause and unpause during the slideshow, press any key." "To exit, type ESCAPE or CONTROL-C." "" \
    >"$work/intro"
printf 'Press any key to begin.' >>"$work/intro"

# Begins the show with a key typed in the terminal; waits for the picture.
beginShow() {
    tmux -S "$sock" send-keys Space
    id=""
    for _ in $(seq 150); do
        show=$(pgrep -xf "$work/show") && break
        sleep 0.1
    done
    [ -n "$show" ] && id=$(findWindow "$show")
    [ -n "$id" ] || fail "$1: no window after the key"
    shotWhen "$id" "$work/$1.png" 481 90 "$top" 121 314 "$red" || fail "$1: the picture never showed"
    [ -s "$work/status" ] && fail "$1: the show ended by itself"
}
expectEnd() {
    for _ in $(seq 150); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    [ -s "$work/status" ] || fail "$1 did not end the show"
    [ "$(cat "$work/status")" = 0 ] || fail "$1: status $(cat "$work/status"), not 0"
    cmp -s "$work/before" "$work/after" || fail "$1: terminal settings not restored: $(diff "$work/before" "$work/after")"
}

# The blocks' top band and first block as the screen shows them.
top='#E77928' red='#CB1C3C'

# The pane's recording may trail its screen a little.
sameAsIntro() { waitUntil 30 cmp -s "$work/intro" "$work/raw"; }

startInPane
sameAsIntro || fail "the introduction differs: $(od -c "$work/raw")"
beginShow ctrlc
tmux -S "$sock" send-keys C-c
expectEnd "Ctrl-C in the terminal"
printf '\r\n' >>"$work/intro"
sameAsIntro || fail "the terminal got more than the introduction and a line end: $(od -c "$work/raw")"

startInPane
beginShow close
xdotool windowfocus --sync "$id" key alt+F4
expectEnd "closing the window"
echo "self-contained show tests passed"
