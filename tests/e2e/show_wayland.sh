#!/bin/sh
# SPDX-License-Identifier: MIT
# The show on a Wayland-only desktop (WAYLAND_DISPLAY set, DISPLAY not):
# Weston, nested in a private X server, is the compositor. The picture shows
# in its exact colours, Escape typed into it ends the show with status 0,
# and the compositor going away mid-show ends file mode as closing the
# window does (SIGINT, 130). Usage: show_wayland.sh path/to/vgashow
#   path/to/iffshot
vgashow=$1 iffshot=$2
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
weston --backend=x11-backend.so --use-pixman --socket=wayland-show --width=1024 --height=768 --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston=$!
pids="$weston $pids"
waitUntil 60 test -S "$work/runtime/wayland-show" || fail "weston did not start: $(cat "$work/weston.log")"
output=$(timeout 60 xdotool search --sync --class "^Weston Compositor$" | head -1)
[ -n "$output" ] || fail "weston's window did not appear"
# On a loaded machine Weston's own window may take a while to be mapped and
# drawn, and now and then stays unmapped (its map request lost to the window
# manager starting up): its desktop (the panel) first, so a slow compositor
# is not taken for a show that shows nothing.
westonDrawn() {
    if ! xwininfo -id "$output" 2>/dev/null | grep -q 'IsViewable'; then
        xdotool windowmap "$output" 2>/dev/null
        return 1
    fi
    import -window "$output" "$work/weston.png" 2>/dev/null || return 1
    [ "$(convert "$work/weston.png" -format %k info:)" -gt 1 ]
}
waitUntil 90 westonDrawn || fail "weston did not draw its desktop: $(xwininfo -id "$output" | grep 'Map State'); $(tail -3 "$work/weston.log")"
# Weston draws its pointer where X's is: on its panel, not on the picture
# (once its window is where it stays).
xdotool mousemove --window "$output" 1000 10

# Twelve copies: on a busy machine the first may be gone before its window
# shows it.
makeBlocks "$work/blocks.iff"
for _ in $(seq 12); do cat "$work/blocks.iff"; done >"$work/twelve.iff"
showOnWayland() { startShow "$work/$1" env -u DISPLAY WAYLAND_DISPLAY=wayland-show "$vgashow" "$work/twelve.iff"; }

# The 960 x 720 window: the top band 960 x 180 pixels, each block 240 x 270
# (the white one left out, as white shows elsewhere too).
"$iffshot" "$work/blocks.iff" "$work/blocks.png" >/dev/null || fail "iffshot failed"
picture="172800 $(pixel "$work/blocks.png" 0 0)"
for point in "40 87" "120 87" "200 87" "280 87" "40 162" "120 162" "280 162"; do
    # shellcheck disable=SC2086
    picture="$picture 64800 $(pixel "$work/blocks.png" $point)"
done
pictureShown() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    convert "$work/screen.png" -format %c histogram:info:- >"$work/counts"
    # shellcheck disable=SC2086
    set -- $picture
    while [ $# -ge 2 ]; do
        grep -q "^ *$1: .* $2 " "$work/counts" || return 1
        shift 2
    done
}
waitPicture() { waitUntil 90 pictureShown; }

showOnWayland escape
waitPicture || fail "the picture is not on the Wayland desktop in its colours: $(cat "$work/escape.err"); want $picture, the screen has: $(sort -rn "$work/counts" | head -12)"
grep -q -i 'display' "$work/escape.err" && fail "a display message: $(cat "$work/escape.err")"
xdotool windowfocus --sync "$output" key Escape
status=$(showStatus "$work/escape" 15)
[ "$status" = 0 ] || fail "Escape on Wayland: status '$status', not 0"

showOnWayland lost
waitPicture || fail "the picture did not show a second time"
kill "$weston"
status=$(showStatus "$work/lost" 15)
[ "$status" = 130 ] || fail "the compositor gone mid-show: status '$status', not 130: $(cat "$work/lost.err")"
echo "Wayland tests passed"
