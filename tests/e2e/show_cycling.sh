#!/bin/sh
# SPDX-License-Identifier: MIT
# Colour cycling in a real window: the raytraced picture's range (entries
# 1-16, eight white and eight red, a step every 50 ms) turns while it is
# held, and the floor's checks run. Each screenshot, read back at the
# picture's 320 x 200 pixels, is exactly what iffshot --at gives at one of
# the range's 16 positions, every pixel outside the range included; shots a
# few tenths of a second apart stand at different positions. Usage:
#   show_cycling.sh path/to/vgashow path/to/iffshot pictures-dir
vgashow=$1 iffshot=$2 picture="$3/pydpainter/iff_pics__RaytracedLoRes.iff"
if [ ! -f "$picture" ]; then
    echo "SKIP: no $picture (the pictures live beside the project's clone)"
    exit 77
fi
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

# The picture's pixels as raw RGB, by checksum: a window screenshot is
# sampled at the middle of each picture pixel (3 wide, 3.6 tall).
sums() {
    convert "$1" -sample '320x200!' -depth 8 rgb:- | md5sum | cut -c1-32
}
# The 16 positions, each in the middle of its 50,012,210 ns step.
phases=""
for k in $(seq 0 15); do
    at=$(awk -v k="$k" 'BEGIN { printf "%.4f", (k + 0.5) * 0.05001221 }')
    "$iffshot" --at "$at" "$picture" "$work/phase$k.png" || fail "iffshot --at $at failed"
    phases="$phases $k:$(sums "$work/phase$k.png")"
done
[ "$(echo "$phases" | tr ' ' '\n' | cut -d: -f2 | sort -u | grep -c .)" = 16 ] ||
    fail "iffshot --at does not give 16 different positions"
# Position of a screenshot; empty when it is none of them.
phaseOf() {
    s=$(sums "$1")
    for p in $phases; do
        [ "${p#*:}" = "$s" ] && echo "${p%%:*}"
    done
}

# Four copies: four holds to look at, on a machine however busy.
cat "$picture" "$picture" "$picture" "$picture" >"$work/four.iff"
startShow "$work/show" "$vgashow" "$work/four.iff"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/show.err")"
# Held: the shot is one of the positions (the last fade-in level is the
# first position).
for _ in $(seq 120); do
    import -window "$id" "$work/first.png" 2>/dev/null && [ -n "$(phaseOf "$work/first.png")" ] && break
    sleep 0.25
done
[ -n "$(phaseOf "$work/first.png")" ] || fail "the picture never showed as iffshot renders it"
# Shots until six in a row have held the picture in three positions or
# more. A frame may catch the palette between two writes, as the hardware
# would show it: one such shot of the six is let pass; a fade between two
# holds is more, and the count starts again after it. The pauses between
# shots vary, so that they do not keep step with the range's 0.8 s turn.
last6="" shots=0 passed=""
deadline=$(($(date +%s) + 120))
while [ "$(date +%s)" -lt "$deadline" ] && [ -z "$(showStatus "$work/show" 0)" ]; do
    shots=$((shots + 1))
    k=x
    import -window "$id" "$work/shot.png" 2>/dev/null && k=$(phaseOf "$work/shot.png")
    [ -n "$k" ] || k=x
    last6=$(echo "$last6 $k" | tr ' ' '\n' | grep . | tail -6 | tr '\n' ' ')
    misses=$(echo "$last6" | tr ' ' '\n' | grep -c '^x$')
    positions=$(echo "$last6" | tr ' ' '\n' | grep '^[0-9]' | sort -u | grep -c .)
    if [ "$(echo "$last6" | wc -w)" = 6 ] && [ "$misses" -le 1 ] && [ "$positions" -ge 3 ]; then
        passed=yes
        break
    fi
    case $((shots % 3)) in 0) sleep 0.15 ;; 1) sleep 0.3 ;; 2) sleep 0.45 ;; esac
done
echo "positions of the range in the last six of $shots shots (x: none): $last6"
[ -n "$passed" ] || fail "no six shots in a row held the picture in three of the range's positions (x: in none): $last6"
[ "$(showStatus "$work/show" 0)" = "" ] || fail "the show ended early: $(cat "$work/show.err")"
xdotool windowfocus --sync "$id" key Escape
status=$(showStatus "$work/show" 15)
[ "$status" = 0 ] || fail "Escape in the hold: status '$status', not 0"
echo "show cycling tests passed"
