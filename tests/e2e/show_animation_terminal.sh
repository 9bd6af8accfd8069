#!/bin/sh
# SPDX-License-Identifier: MIT
# An animation moving in a terminal (tmux) where no window can open: the
# show mkshow made of an animated GIF (ImageMagick's) draws its frames in the
# cells; a cell of the top band takes the colour of two different frames or
# more over the hold, each exactly that of iffshot's frame there.
# Usage: show_animation_terminal.sh vgashow mkshow iffshot panecells
vgashow=$1 mkshow=$2 iffshot=$3 panecells=$4
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/anim.sh"

makeAnimatedGif "$work/moving.gif"
"$mkshow" --viewer "$vgashow" -o "$work/moving" "$work/moving.gif" >/dev/null || fail "mkshow failed"
frameSums "$work/moving" 0 4
# A 100 x 30 pane takes the picture as 80 x 60 half cells from column 10:
# cell (3, 50) covers picture rows 20 to 26 of columns 160 to 163, which
# every frame fills with its own colour.
colours=""
for k in 0 1 2 3; do colours="$colours $k:$(pixel "$work/ref$k.png" 161 23)"; done
[ "$(echo "$colours" | tr ' ' '\n' | cut -d: -f2 | sort -u | grep -c .)" = 4 ] ||
    fail "iffshot's frames are not four colours at (161, 23): $colours"

tmux -u -S "$sock" -f /dev/null new-session -d -x 100 -y 30 \
    "cd '$work' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER COLORTERM=truecolor ./moving 2>err; echo ended \$? >status; sleep 600"
paneHas() { tmux -S "$sock" capture-pane -p | grep -q "$1"; }
waitUntil 30 paneHas "Press any key to begin." || fail "no introduction"
tmux -S "$sock" send-keys Space

# The cell's colour as captured, again and again: which frame it is, or
# none (a fade).
seen="" matched=0 captures=0
deadline=$(($(date +%s) + 120))
while [ "$(date +%s)" -lt "$deadline" ]; do
    captures=$((captures + 1))
    cell=$(tmux -S "$sock" capture-pane -N -e -p | "$panecells" cell 3 50)
    for c in $colours; do
        if [ "$cell" = "${c#*:} ${c#*:}" ]; then
            matched=$((matched + 1))
            case " $seen " in *" ${c%%:*} "*) ;; *) seen="$seen ${c%%:*}" ;; esac
        fi
    done
    [ "$(echo $seen | wc -w)" -ge 3 ] && break
    sleep 0.05
done
echo "frames$seen seen in $matched of $captures captures"
[ "$matched" -gt 0 ] || fail "the cell never has a frame's colour: $cell, $(cat "$work/err")"
[ "$(echo $seen | wc -w)" -ge 2 ] || fail "the terminal shows one frame only ($seen)"
tmux -S "$sock" send-keys Escape
waitUntil 30 test -s "$work/status" || fail "Escape did not end the show"
[ "$(cat "$work/status")" = "ended 0" ] || fail "Escape: $(cat "$work/status")"
echo "show animation terminal tests passed"
