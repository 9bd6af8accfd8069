#!/bin/sh
# SPDX-License-Identifier: MIT
# A self-contained show started as a file manager starts it (its own session,
# standard input /dev/null or closed, no terminal): the window opens at once
# in text mode showing the introduction in the VGA font, with the show's own
# icon and name; a key in the window begins the show, whose picture is exact
# in the hold; closing the window or Ctrl+C ends it with status 0. The
# bare viewer double-clicked says why it ends in a box on the desktop.
# Usage: show_doubleclick.sh path/to/vgashow path/to/iffshot path/to/textcompare
vgashow=$1 iffshot=$2 textcompare=$3
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

makeBlocks "$work/blocks.iff"
cp "$vgashow" "$work/show"
"$work/show" -a "$work/blocks.iff" >/dev/null || fail "appending the picture failed"
"$iffshot" "$work/blocks.iff" "$work/blocks.png" >/dev/null || fail "iffshot failed"
# What the show writes before the key, as the text screen must show it.
printf '%s\n' "vgashow 1.0 - slideshow of 320 x 200 x 256 IFF pictures (PBM, ILBM)" \
    "Usage: vgashow [picture-file | -a file... | -c]" "This demo requires a VGA video card." "" \
    "To pause and unpause during the slideshow, press any key." "To exit, type ESCAPE or CONTROL-C." "" \
    >"$work/intro"
printf 'Press any key to begin.' >>"$work/intro"

# Waits (up to 60 s) for the window to show the introduction.
showsIntroduction() {
    import -window "$1" -depth 8 "$work/text.ppm" 2>/dev/null && "$textcompare" "$work/intro" "$work/text.ppm" >"$work/compare"
}
expectIntroduction() {
    waitUntil 60 showsIntroduction "$1" || fail "$2: the window does not show the introduction: $(cat "$work/compare")"
}

# Double-clicked: standard input /dev/null. The time to the window is
# printed, not tested: this machine is shared.
started=$(date +%s%N)
startShow "$work/dc" setsid "$work/show"
for _ in $(seq 600); do
    # Called what the show is called, from the introduction on.
    id=$(xdotool search --name '^show$' 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.05
done
[ -n "$id" ] || fail "no window without a key from standard input: $(cat "$work/dc.err")"
echo "window after $((($(date +%s%N) - started) / 1000000)) ms"
expectIntroduction "$id" "/dev/null"
xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no icon of its own"

# The window's key begins the show: the picture, exact in the hold.
points=$(windowPoints "$work/blocks.png" 160 25 40 87 120 87 200 87 280 87 40 162 120 162 200 162 280 162 \
    0 0 319 49 79 100 80 100 159 124 159 125 319 199 0 199)
xdotool windowfocus --sync "$id" key space
waitFadeIn "$id" 481 90 || fail "the key in the window did not begin the show"
# shellcheck disable=SC2086
expectHeld "$id" "$work/held.png" $points
[ "$(showStatus "$work/dc" 0)" = "" ] || fail "the show ended by itself"
xdotool windowfocus --sync "$id" key alt+F4
status=$(showStatus "$work/dc" 15)
[ "$status" = 0 ] || fail "closing the window: status '$status', not 0"
cmp -s "$work/dc.out" "$work/intro" && fail "no line end after the key"
printf '\n' >>"$work/intro"
cmp -s "$work/dc.out" "$work/intro" || fail "standard output is not the introduction and a line end: $(od -c "$work/dc.out")"
[ -s "$work/dc.err" ] && fail "messages on standard error: $(cat "$work/dc.err")"

# Standard input closed: the same; Ctrl+C in the window at the prompt ends
# it with status 0.
head -c -1 "$work/intro" >"$work/intro.tmp" && mv "$work/intro.tmp" "$work/intro"
startShow "$work/closed" sh -c 'exec setsid "$0" <&-' "$work/show"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window with standard input closed: $(cat "$work/closed.err")"
expectIntroduction "$id" "closed"
xdotool windowfocus --sync "$id" key ctrl+c
status=$(showStatus "$work/closed" 15)
[ "$status" = 0 ] || fail "Ctrl+C at the prompt: status '$status', not 0"

# The bare viewer, double-clicked: the reason is on the desktop until the
# box is dismissed, then it ends with its status.
cp "$vgashow" "$work/bare"
startShow "$work/bare" setsid "$work/bare"
# The box says neither its process nor its class: it is found by its name.
for _ in $(seq 150); do
    id=$(xwininfo -root -tree | awk '/"bare": /{print $1; exit}')
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || fail "the bare viewer shows no box named after it: $(cat "$work/bare.err")"
[ "$(showStatus "$work/bare" 1)" = "" ] || fail "the bare viewer ended before its message was dismissed"
xdotool windowfocus --sync "$id" key Return
status=$(showStatus "$work/bare" 15)
[ "$status" = 2 ] || fail "the dismissed message: status '$status', not 2"
grep -q "^No pictures are appended to $work/bare" "$work/bare.err" || fail "standard error lacks the reason: $(cat "$work/bare.err")"
echo "double-click tests passed"
