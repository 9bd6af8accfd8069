#!/bin/sh
# SPDX-License-Identifier: MIT
# Animations moving in a real window: an animated GIF made with ImageMagick,
# made into a show by mkshow, plays in the show's window, and so does a real
# Amiga animation given as a file (where the pictures are). Each screenshot,
# read back at the picture's 320 x 200 pixels, that is not caught in a fade
# is exactly one of iffshot's frames; the shots see two different frames or
# more. Usage: show_animation.sh vgashow mkshow iffshot pictures-dir
vgashow=$1 mkshow=$2 iffshot=$3 real="$4/anim/amos_tutorial.anim"
. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/showpicture.sh"
. "$(dirname "$0")/anim.sh"

# Screenshots of the show's window until four have shown frames of
# $frames, two different ones among them (a shot of a fade shows none).
watchFrames() {
    label=$1 id=$2
    seen="" matched=0 shots=0
    deadline=$(($(date +%s) + 120))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        shots=$((shots + 1))
        import -window "$id" "$work/shot.png" 2>/dev/null || continue
        k=$(frameOf "$work/shot.png")
        if [ -n "$k" ]; then
            matched=$((matched + 1))
            case " $seen " in *" $k "*) ;; *) seen="$seen $k" ;; esac
            [ "$(echo $seen | wc -w)" -ge 2 ] && [ "$matched" -ge 4 ] && break
        fi
        sleep 0.1
    done
    echo "$label: frames$seen seen in $matched of $shots shots"
    [ "$matched" -gt 0 ] || fail "$label: no screenshot is one of iffshot's frames: $(cat "$work/show.err")"
    [ "$(echo $seen | wc -w)" -ge 2 ] || fail "$label: the window shows one frame only ($seen)"
}

makeAnimatedGif "$work/moving.gif"
"$mkshow" --viewer "$vgashow" -o "$work/moving" "$work/moving.gif" >/dev/null || fail "mkshow failed"
frameSums "$work/moving" 0 4
[ "$(echo "$frames" | tr ' ' '\n' | cut -d: -f2 | sort -u | grep -c .)" = 4 ] ||
    fail "iffshot does not give four different frames of the show"

# Started as a file manager starts it: the introduction, then a key.
startShow "$work/show" setsid "$work/moving"
id=$(findWindow "$showPid")
[ -n "$id" ] || fail "no window: $(cat "$work/show.err")"
waitUntil 60 grep -q "Press any key to begin." "$work/show.out" || fail "no introduction: $(cat "$work/show.out")"
xdotool windowfocus --sync "$id" key space
watchFrames "the GIF's show" "$id"
xdotool windowfocus --sync "$id" key Escape
[ "$(showStatus "$work/show" 30)" = 0 ] || fail "Escape: the show did not end with 0: $(cat "$work/show.err")"

if [ -f "$real" ]; then
    forms=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$real" 2>/dev/null)
    [ -n "$forms" ] || forms=97
    frameSums "$real" 0 "$forms"
    # Three holds of it to look at, on a machine however busy.
    cat "$real" "$real" "$real" >"$work/three.anim"
    startShow "$work/show" "$vgashow" "$work/three.anim"
    id=$(findWindow "$showPid")
    [ -n "$id" ] || fail "no window for $real: $(cat "$work/show.err")"
    watchFrames "$(basename "$real")" "$id"
    xdotool windowfocus --sync "$id" key Escape
    [ "$(showStatus "$work/show" 30)" = 0 ] || fail "Escape in $real: status not 0: $(cat "$work/show.err")"
else
    echo "(no $real: the real animation is not watched; the pictures live beside the project's clone)"
fi
echo "show animation tests passed"
