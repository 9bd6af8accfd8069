#!/bin/sh
# SPDX-License-Identifier: MIT
# The platform on a real terminal (tmux) without a display: one line says
# the window cannot open, keys typed in the terminal arrive as PC codes
# (escape sequences as one key, a lone Escape promptly), Ctrl-C ends the
# program as SIGINT would, and the terminal settings are as before on both
# ways out. Usage: pc_terminal.sh path/to/pcprobe
probe=$1
. "$(dirname "$0")/work.sh"

tmux -S "$sock" -f /dev/null new-session -d -x 100 -y 30 \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER sh"
# Runs the probe in the pane: settings before and after, its exit status.
# The wrapper shell catches SIGINT so it lives on to record a Ctrl-C death
# (the probe gets the default action back when it starts).
runProbe() {
    rm -f "$work/out" "$work/err" "$work/status" "$work/before" "$work/after"
    tmux -S "$sock" send-keys -l "sh -c \"trap : INT; stty -a >'$work/before'; '$probe' >'$work/out' 2>'$work/err'; \
echo \\\$? >'$work/tmpstatus'; stty -a >'$work/after'; mv '$work/tmpstatus' '$work/status'\""
    tmux -S "$sock" send-keys Enter
    waitLine "$work/out" ready || fail "probe did not start: $(cat "$work/err" 2>/dev/null)"
}

runProbe
grep -q '^Cannot open display: ' "$work/err" || fail "no 'Cannot open display' line: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than one line on stderr: $(cat "$work/err")"
tmux -S "$sock" send-keys Up F1 F12 Home PageDown Delete a Z 7 Tab BSpace C-a Enter
# Escape once the others have come, so that it is a lone Escape.
waitLine "$work/out" "code 13" || fail "the keys did not arrive: $(tr '\n' ' ' <"$work/out")"
tmux -S "$sock" send-keys Escape
waitFile "$work/status" || fail "Escape did not end the probe"
codes=$(sed -n 's/^code //p' "$work/out" | tr '\n' ' ')
want="0 72 0 59 0 134 0 71 0 81 0 83 97 90 55 9 8 1 13 27 "
[ "$codes" = "$want" ] || fail "key codes: got '$codes', want '$want'"
[ "$(cat "$work/status")" = 0 ] || fail "Escape: status $(cat "$work/status")"
cmp -s "$work/before" "$work/after" || fail "terminal not restored after Escape"

runProbe
tmux -S "$sock" send-keys C-c
waitFile "$work/status" || fail "Ctrl-C did not end the probe"
[ "$(cat "$work/status")" = 130 ] || fail "Ctrl-C: status $(cat "$work/status"), not death by SIGINT"
cmp -s "$work/before" "$work/after" || fail "terminal not restored after Ctrl-C"
grep -q '^code' "$work/out" && fail "Ctrl-C arrived as a key"
# Standard input that is not a terminal is read as it comes; a sequence at
# its end still makes one key, and a lone Escape before the end counts.
codes=$(printf 'a\033[Ax\033' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$probe" 2>/dev/null | sed -n 's/^code //p' | tr '\n' ' ')
[ "$codes" = "97 0 72 120 27 " ] || fail "keys from a pipe: got '$codes'"
echo "terminal tests passed"
