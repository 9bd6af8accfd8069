#!/bin/sh
# SPDX-License-Identifier: MIT
# What a picture on the screen costs the machine: the CPU of the whole show
# process (all its threads' time on a CPU, from /proc/PID/task/*/schedstat)
# and its wake-ups a second (context switches of all its threads, and of the
# show's own thread alone), over 4 s of a held still picture, of a pause
# and of a hold whose colours cycle; with no display, drawn in a terminal
# (tmux) and in a window under Xvfb, beside feh and nsxiv holding the same
# still picture in the same X server.
# Goals for a held still picture: at most 12 wake-ups a second and 0.5 % of
# a core. A pause and cycling show at most 70 frames a second: the show's
# thread and the one that draws wake at most about that often each.
# Usage: run.sh build-dir
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
vgashow=$build/vgashow
seconds=4
. "$here/../heldpicture.sh"

# Two copies, so the show is still holding when the measurement ends.
cat "$picture" "$picture" >"$work/two.lbm"
[ -n "$cycling" ] && cat "$cycling" "$cycling" >"$work/cycling.lbm"
"$build/iffshot" "$picture" "$work/still.png" >/dev/null || exit 1

# Context switches of all the process's threads so far; of its first alone.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
ownSwitches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' /proc/"$1"/status 2>/dev/null; }
# Nanoseconds on a CPU of all its threads so far.
cpuNs() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

# Measures the process for $seconds; prints the line, against the goals of
# a held still picture where held is given.
measure() {
    label=$1 pid=$2 goal=$3
    c0=$(cpuNs "$pid") w0=$(switches "$pid") o0=$(ownSwitches "$pid")
    sleep "$seconds"
    c1=$(cpuNs "$pid") w1=$(switches "$pid") o1=$(ownSwitches "$pid")
    awk -v l="$label" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v o=$((o1 - o0)) -v s="$seconds" -v goal="$goal" 'BEGIN {
        p = 100 * c / (s * 1e9)
        over = goal == "held" && (p > 0.5 || w / s > 12) ? "  OVER the goal (12, 0.5 %)" : ""
        printf "%-34s CPU %5.2f %% of a core, %6.1f wake-ups a second (its first thread %6.1f)%s\n", l, p, w / s, o / s, over
    }'
}

# The first picture's hold begins after the calibration and two fades
# (about 2.3 s after the start); it lasts 5 s.
holdStart=2.6

# The three holds of one place: $1 the label, $2 a command that starts the
# show on a file and prints its pid, $3 one that presses a key in the show
# of the pid it is given.
holds() {
    place=$1 start=$2 press=$3
    show=$($start "$work/two.lbm")
    [ -n "$show" ] || { echo "$place: the show did not start"; return; }
    sleep "$holdStart"
    measure "held, $place" "$show" held
    $press "$show"
    sleep 0.3
    measure "paused, $place" "$show"
    kill "$show" 2>/dev/null
    if [ -n "$cycling" ]; then
        show=$($start "$work/cycling.lbm")
        sleep "$holdStart"
        measure "cycling, $place" "$show"
        kill "$show" 2>/dev/null
    fi
}

# No display: the screen is invisible, keys come from a pipe.
mkfifo "$work/keys"
startUnseen() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$vgashow" "$1" <"$work/keys" >/dev/null 2>&1 &
    echo $!
}
exec 4<>"$work/keys"
pressUnseen() { printf ' ' >&4; }
[ -n "$cycling" ] || echo "(no $pictures/pydpainter: cycling not measured)"
holds "no display" startUnseen pressUnseen

if command -v tmux >/dev/null; then
    startInTmux() {
        tmux -S "$sock" kill-server 2>/dev/null
        tmux -S "$sock" -f /dev/null new-session -d -x 100 -y 30 \
            "exec env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor '$vgashow' '$1' 2>/dev/null"
        tmux -S "$sock" display -p '#{pane_pid}'
    }
    pressInTmux() { tmux -S "$sock" send-keys space; }
    holds "terminal (tmux)" startInTmux pressInTmux
    tmux -S "$sock" kill-server 2>/dev/null
else
    echo "SKIP: the terminal (no tmux)"
fi

if [ -z "$DISPLAY" ]; then
    echo "SKIP: the window (no Xvfb)"
    exit 0
fi
startInWindow() {
    "$vgashow" "$1" </dev/null >/dev/null 2>&1 &
    pid=$!
    findWindow "$pid" >/dev/null
    echo "$pid"
}
pressInWindow() { xdotool windowfocus --sync "$(findWindow "$1")" key space; }
holds "window (Xvfb)" startInWindow pressInWindow

# The same still picture in the viewers a desktop has, in the same X server.
for viewer in "feh -g 960x720 -Z" "nsxiv -g 960x720"; do
    name=${viewer%% *}
    if ! command -v "$name" >/dev/null; then
        echo "SKIP: $name (not installed)"
        continue
    fi
    $viewer "$work/still.png" >/dev/null 2>&1 &
    pid=$!
    pids="$pid $pids"
    findWindow "$pid" >/dev/null 2>&1
    sleep 1
    measure "held, $name (Xvfb)" "$pid" held
    kill "$pid" 2>/dev/null
done
