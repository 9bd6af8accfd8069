#!/bin/sh
# SPDX-License-Identifier: MIT
# A show as a friend makes and runs it with the viewer handed out: a copy of
# the viewer, "-a" a picture (the file is then the viewer's bytes and the
# picture's), the show run in a terminal (tmux) with no display, begun with a
# key and ended with Escape, then "-c" back to the viewer's very bytes.
# The words after the viewer run it where it is meant to run: an emulator,
# or inroot.sh and another system's root (then $VGASHOW_WORKDIR lies in it).
# Usage: roundtrip.sh VIEWER [RUNNER...]
viewer=$1
shift
runner=""
for word in "$@"; do runner="$runner '$word'"; done

e2e=$(cd "$(dirname "$0")/../e2e" && pwd)
. "$e2e/work.sh"
inTarget() { (cd "$work" && eval "$runner" '"$@"'); }
# Polls a condition for up to 30 s: emulated or not, a slow machine gets time.
waitFor() {
    for _ in $(seq 300); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
pane() { tmux -S "$sock" capture-pane -p >"$1" 2>/dev/null; }

banner="vgashow 1.0 - slideshow of 320 x 200 x 256 IFF pictures (PBM, ILBM)"
# Two colours in bands, stored as an 8-plane ILBM.
awk 'BEGIN {
    print "P3 320 200 255"
    for (y = 0; y < 200; y++) for (x = 0; x < 320; x++) print (y < 100 ? "230 120 40" : "30 60 200")
}' | ppmtoilbm -maxplanes 8 -compress >"$work/bands.iff" 2>/dev/null || fail "ppmtoilbm failed"
cp "$viewer" "$work/show" || fail "no viewer $viewer"
size=$(wc -c <"$viewer")

inTarget ./show -a bands.iff >"$work/append.out" 2>&1 || fail "-a: status $?: $(cat "$work/append.out")"
[ "$(head -n 1 "$work/append.out")" = "$banner" ] || fail "-a: no banner: $(cat "$work/append.out")"
grep -qx "Executable size=$size" "$work/append.out" || fail "-a: core not the whole viewer: $(cat "$work/append.out")"
grep -q Cannot "$work/append.out" && fail "-a: $(cat "$work/append.out")"
cat "$viewer" "$work/bands.iff" | cmp -s - "$work/show" || fail "-a: the show is not the viewer and the picture"

cat >"$work/run.sh" <<RUN
cd '$work'
$runner ./show
echo \$? >status.tmp
mv status.tmp status
RUN
tmux -S "$sock" -f /dev/null new-session -d -x 100 -y 30 "env -u DISPLAY -u WAYLAND_DISPLAY sh '$work/run.sh'"
waitFor 'pane "$work/prompt" && grep -q "Press any key to begin\." "$work/prompt"' ||
    fail "the introduction did not appear"
[ "$(head -n 1 "$work/prompt")" = "$banner" ] || fail "the show did not begin with the banner"
# The key begins the show: the screen (or the word that there is none) then
# changes what the terminal shows, and the show runs on until Escape.
tmux -S "$sock" send-keys Space
waitFor 'pane "$work/shown" && ! cmp -s "$work/prompt" "$work/shown"' || fail "nothing happened after the key"
[ -e "$work/status" ] && fail "the show ended by itself, status $(cat "$work/status")"
tmux -S "$sock" send-keys Escape
waitFor '[ -s "$work/status" ]' || fail "Escape did not end the show"
[ "$(cat "$work/status")" = 0 ] || fail "the show ended with status $(cat "$work/status")"
tmux -S "$sock" kill-server 2>/dev/null

inTarget ./show -c >"$work/strip.out" 2>&1 || fail "-c: status $?: $(cat "$work/strip.out")"
grep -q Cannot "$work/strip.out" && fail "-c: $(cat "$work/strip.out")"
cmp -s "$viewer" "$work/show" || fail "-c did not give back the viewer's bytes"
[ -e "$work/view.tmp" ] && fail "-c left view.tmp behind"
echo "round trip passed: $viewer${runner:+ under$runner}"
