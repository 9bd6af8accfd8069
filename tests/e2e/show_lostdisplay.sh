#!/bin/sh
# SPDX-License-Identifier: MIT
# The display lost in the middle of the show (the X server killed, or the
# window's connection killed as xkill does) ends the show as closing the
# window does: file mode dies of SIGINT (130), a self-contained show ends
# with status 0, the terminal it was started from as before, and nothing
# aborts. Usage: show_lostdisplay.sh path/to/vgashow
vgashow=$1
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/showpicture.sh"

# A private X server of its own for each case, as each is killed; its pid
# in $xvfb.
startX() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids="$pids $xvfb"
    waitFile "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
}

# Window point of the picture's top band, and its colour.
top='#E77928'
makeBlocks "$work/blocks.iff"
cat "$work/blocks.iff" "$work/blocks.iff" >"$work/two.iff"
cp "$vgashow" "$work/show"
"$work/show" -a "$work/blocks.iff" >/dev/null || fail "appending the picture failed"

# Waits for the picture in the window, then loses the display as $2 says.
loseDisplayInHold() {
    id=$(timeout 60 xdotool search --sync --pid "$showPid" | head -1)
    [ -n "$id" ] || fail "$1: no window"
    waitFadeIn "$id" 481 90 || fail "$1: the picture never showed"
    case $2 in
    server) kill "$xvfb" ;;
    connection) xdotool windowkill "$id" ;;
    esac
}
expectEnd() {
    status=$(showStatus "$work/$1" 15)
    [ "$status" = "$2" ] || fail "$1: status '$status', not $2: $(cat "$work/$1.err")"
    grep -q terminate "$work/$1.err" && fail "$1: $(cat "$work/$1.err")"
    return 0
}

startX
startShow "$work/file" "$work/show" "$work/two.iff"
loseDisplayInHold file server
expectEnd file 130

startX
startShow "$work/selfcontained" setsid "$work/show"
id=$(timeout 60 xdotool search --sync --pid "$showPid" | head -1)
xdotool windowfocus --sync "$id" key space
loseDisplayInHold selfcontained server
expectEnd selfcontained 0

startX
startShow "$work/xkill" "$work/show" "$work/two.iff"
loseDisplayInHold xkill connection
expectEnd xkill 130

# Begun from a terminal, whose settings come back.
startX
cat >"$work/run.sh" <<RUN
stty -a >'$work/before'
'$work/show' 2>'$work/terminal.err'
echo \$? >'$work/status.tmp'
stty -a >'$work/after'
mv '$work/status.tmp' '$work/terminal.status'
RUN
tmux -S "$sock" -f /dev/null new-session -d -x 100 -y 30 "env DISPLAY=$DISPLAY sh '$work/run.sh'"
for _ in $(seq 150); do
    tmux -S "$sock" capture-pane -p | grep -q 'Press any key to begin\.' && break
    sleep 0.1
done
tmux -S "$sock" send-keys Space
# The window is found by its process (its title names the picture).
for _ in $(seq 150); do
    showPid=$(pgrep -xf "$work/show") && break
    sleep 0.1
done
loseDisplayInHold terminal server
expectEnd terminal 0
cmp -s "$work/before" "$work/after" || fail "terminal settings not restored: $(diff "$work/before" "$work/after")"
echo "lost display tests passed"
