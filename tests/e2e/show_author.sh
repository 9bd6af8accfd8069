#!/bin/sh
# SPDX-License-Identifier: MIT
# A holiday show made with mkshow's show options, in a real X server: the
# window shows the title as the introduction, the caption drawn into the
# picture and named in the window's title, each picture held as long as the
# show says; a click pauses and resumes, the wheel moves on and back, End
# goes to the last picture, three quick Rights are three pictures on, and q
# ends the show. Usage: show_author.sh vgashow mkshow iffshot
vgashow=$1 mkshow=$2 iffshot=$3
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

# Four flat photos, each its own colour.
i=0
for colour in e0/80/20 20/c0/40 30/50/d0 d0/30/a0; do
    i=$((i + 1))
    ppmmake "rgb:$colour" 640 480 | pnmtopng >"$work/photo$i.png" || fail "netpbm failed"
done
"$mkshow" --viewer "$vgashow" -o "$work/holiday" --title "Summer by the sea" --hold 20 \
    --caption "Beach at dawn" "$work/photo1.png" --hold 30 --fade 0.3 "$work/photo2.png" "$work/photo3.png" \
    "$work/photo4.png" >/dev/null || fail "mkshow failed"
for n in 0 1 2 3; do "$iffshot" "$work/holiday" $n "$work/ref$n.png" >/dev/null || fail "iffshot failed"; done
colour() { pixel "$work/ref$1.png" 160 60; }

# Started as a file manager starts it: the introduction in the window.
startShow "$work/show" setsid "$work/holiday"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/show.err")"
waitUntil 60 grep -q "Press any key to begin." "$work/show.out" || fail "no introduction: $(cat "$work/show.out")"
grep -q "^Summer by the sea$" "$work/show.out" || fail "the introduction is not the title: $(cat "$work/show.out")"
grep -q "This demo requires" "$work/show.out" && fail "the designed lines came with the title"

title() { xdotool getwindowname "$id"; }
titleIs() { [ "$(title)" = "$1" ]; }
expectTitle() { waitUntil 30 titleIs "$1" || fail "the title is '$(title)', not '$1'"; }
centreIs() { import -window "$id" "$work/now.png" 2>/dev/null && [ "$(pixel "$work/now.png" 480 200)" = "$1" ]; }

# A click begins it: the caption in the title and in the picture's bottom rows.
xdotool windowfocus --sync "$id" mousemove --window "$id" 480 300 click 1
expectTitle "holiday — 1 of 4 — Beach at dawn"
waitUntil 30 centreIs "$(colour 0)" || fail "the first picture never showed"
# The caption's row 192 (picture) is window row 691: its letters are the
# palette's nearest to white, where the bare picture has the photo's colour.
import -window "$id" "$work/captioned.png"
caption=$(pixel "$work/ref0.png" 130 192)
[ "$caption" != "$(colour 0)" ] || fail "iffshot shows no caption at (130,192)"
found=0
# Picture row 192 is window rows 691.2 to 694.8: its middle, 693, is its own
# colour (694 mixes in row 193's).
for x in $(seq 301 3 661); do [ "$(pixel "$work/captioned.png" "$x" 693)" = "$(pixel "$work/ref0.png" $((x / 3)) 192)" ] && found=$((found + 1)); done
[ "$found" -gt 100 ] || fail "the window's caption row does not match iffshot's ($found of 121 points)"

# A click pauses, another resumes.
xdotool click 1
expectTitle "holiday — 1 of 4 — Beach at dawn — paused"
xdotool click 1
expectTitle "holiday — 1 of 4 — Beach at dawn"
# The wheel: down the next picture, up the one before.
xdotool click 5
expectTitle "holiday — 2 of 4"
xdotool click 4
expectTitle "holiday — 1 of 4 — Beach at dawn"
# End, the last; Home, the first.
xdotool key End
expectTitle "holiday — 4 of 4"
xdotool key Home
expectTitle "holiday — 1 of 4 — Beach at dawn"

# Three quick Rights: three pictures on, the fourth, and soon.
sleep 0.5
t0=$(date +%s%N)
xdotool key Right Right Right
waitUntil 30 centreIs "$(colour 3)" || fail "three Rights did not bring the fourth picture"
t1=$(date +%s%N)
titleIs "holiday — 4 of 4" || fail "after three Rights the title is '$(title)'"
echo "three Rights: the fourth picture after $(((t1 - t0) / 1000000)) ms"
# The figure itself is bench/keys; a second is far from the 2 s a fade took.
[ $(((t1 - t0) / 1000000)) -le 1500 ] || fail "three Rights took $(((t1 - t0) / 1000000)) ms"

# q ends the show as Escape does.
xdotool key q
status=$(showStatus "$work/show" 15)
[ "$status" = 0 ] || fail "q: status '$status', not 0"

# Held as long as the show says: the second picture (30 s) is still up well
# past the designed 5 s, then the show goes on by itself.
startShow "$work/again" setsid "$work/holiday"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window the second time"
waitUntil 60 grep -q "Press any key to begin." "$work/again.out" || fail "no introduction the second time"
xdotool windowfocus --sync "$id" key space
expectTitle "holiday — 1 of 4 — Beach at dawn"
xdotool key Right
expectTitle "holiday — 2 of 4"
sleep 7
titleIs "holiday — 2 of 4" || fail "the second picture, held 30 s, went after 7 s: '$(title)'"
xdotool key Escape
status=$(showStatus "$work/again" 15)
[ "$status" = 0 ] || fail "Escape: status '$status', not 0"
echo "show author tests passed"
