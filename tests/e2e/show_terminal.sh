#!/bin/sh
# SPDX-License-Identifier: MIT
# The show in a terminal (tmux) where no window can open: one line says so,
# the picture is drawn in the terminal's cells in its colours (24-bit, or the
# 256 where COLORTERM does not say 24-bit), a fade and the pause change
# them, a new terminal size redraws it; on every way out (Escape, Ctrl-C,
# SIGTERM, SIGHUP, a crash, Ctrl-Z then fg) the terminal's settings and
# screen are as they were. Usage: show_terminal.sh path/to/vgashow
#   path/to/iffshot path/to/panecells
vgashow=$1 iffshot=$2 panecells=$3
. "$(dirname "$0")/work.sh"
. "$(dirname "$0")/showpicture.sh"

makeBlocks "$work/blocks.iff"
cat "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" "$work/blocks.iff" >"$work/four.iff"
cp "$vgashow" "$work/show"
"$work/show" -a "$work/blocks.iff" >/dev/null || fail "appending the picture failed"
"$iffshot" "$work/blocks.iff" "$work/blocks.png" >/dev/null || fail "iffshot failed"

# A 100 x 30 pane takes the picture as 80 x 60 half cells from column 10:
# a cell is 4 x 6.7 pixels. Cells well inside the top band and the eight
# blocks, as "row column colour" (a cell of one colour: blank on it).
top=$(pixel "$work/blocks.png" 160 25)
cells="3 50 $top"
for block in 0 1 2 3; do
    cells="$cells 12 $((20 + 20 * block)) $(pixel "$work/blocks.png" $((40 + 80 * block)) 87)"
    cells="$cells 24 $((20 + 20 * block)) $(pixel "$work/blocks.png" $((40 + 80 * block)) 162)"
done

# The pane: an interactive shell, so that Ctrl-Z and fg work as for anyone.
tmux -u -S "$sock" -f /dev/null new-session -d -x 100 -y 30 \
    "cd '$work' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER COLORTERM=truecolor PS1='$ ' bash --norc --noprofile -i"
shell=$(tmux -S "$sock" display -p '#{pane_pid}')
typeLine() {
    tmux -S "$sock" send-keys -l "$1"
    tmux -S "$sock" send-keys Enter
}
pane() { tmux -S "$sock" display -p "$1"; }
capture() { tmux -S "$sock" capture-pane -N -e -p "$@"; }
# Crashes leave no core behind.
typeLine "ulimit -c 0"

# The pid of the show running in the pane.
showPid() {
    for _ in $(seq 150); do
        pid=$(pgrep -P "$shell" | head -1)
        [ -n "$pid" ] && echo "$pid" && return 0
        sleep 0.1
    done
}
# Waits (up to 15 s) for the cells to be as given ("row column colour"...).
waitCells() {
    for _ in $(seq 150); do
        capture >"$work/pane"
        # shellcheck disable=SC2086
        set -- $cells
        ok=yes
        while [ $# -ge 3 ]; do
            [ "$("$panecells" cell "$1" "$2" <"$work/pane")" = "$3 $3" ] || ok=no
            shift 3
        done
        [ $ok = yes ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts the show in the pane (the rest of the command line after it);
# records the settings and the screen it found.
begin() {
    rm -f "$work/before" "$work/after" "$work/status" "$work/err"
    typeLine "clear; stty -a >before"
    waitFile "$work/before" || fail "the shell did not answer"
    typeLine "./show $1 2>err"
    pid=$(showPid)
    [ -n "$pid" ] || fail "$2: the show did not start"
    [ -n "$1" ] || {
        for _ in $(seq 150); do capture | grep -q 'Press any key to begin\.' && break; sleep 0.1; done
        tmux -S "$sock" send-keys Space
    }
    waitCells || fail "$2: the picture's cells do not carry its colours: $(cat "$work/err")"
    [ "$(pane '#{alternate_on} #{cursor_flag}')" = "1 0" ] || fail "$2: not on the alternate screen, cursor hidden"
    capture -a | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen"
}
# After the show ended: its status, and the terminal as it was.
expectRestored() {
    for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1: the show did not end"
    for _ in $(seq 50); do [ "$(pane '#{alternate_on} #{cursor_flag}')" = "0 1" ] && break; sleep 0.1; done
    [ "$(pane '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "$1: the terminal's screen or cursor is not back"
    capture | head -n "$(wc -l <"$work/screen")" >"$work/screen-after"
    cmp -s "$work/screen" "$work/screen-after" || fail "$1: the screen is not as it was: $(diff "$work/screen" "$work/screen-after")"
    typeLine "echo \$? >status.tmp; stty -a >after; mv status.tmp status"
    waitFile "$work/status" || fail "$1: the shell did not come back"
    [ "$(cat "$work/status")" = "$2" ] || fail "$1: status $(cat "$work/status"), not $2"
    cmp -s "$work/before" "$work/after" || fail "$1: terminal settings not restored: $(diff "$work/before" "$work/after")"
}

# Escape, after watching a fade, the picture held and the pause.
rm -f "$work/before"
typeLine "clear; stty -a >before"
waitFile "$work/before" || fail "the shell did not answer"
typeLine "./show four.iff 2>err"
pid=$(showPid)
# The top band's cell while the picture fades in: darker first. A busy
# machine may look too seldom to catch the first fade between black and the
# picture's colour; the fades of the copies that follow are watched then.
seen=""
fadeSeen() {
    colour=$(capture | "$panecells" cell 3 50 | cut -d' ' -f2)
    if [ "$colour" != "$top" ]; then
        case " $seen " in *" $colour "*) ;; *) seen="$seen $colour" ;; esac
        return 1
    fi
    echo "$seen" | tr ' ' '\n' | grep '^#[0-9A-F]\{6\}$' | grep -q -v '^#000000$'
}
if ! waitUntil 60 fadeSeen; then
    [ "$colour" = "$top" ] || fail "the picture never showed: $(cat "$work/err")"
    fail "no colour between black and the picture's in a fade: '$seen'"
fi
echo "fade seen as:$seen $top"
pid=$(showPid)
kill -0 "$pid" || fail "no show"
waitCells || fail "the picture's cells do not carry its colours"
[ "$(cat "$work/err")" = "no display: showing in the terminal; no DISPLAY or WAYLAND_DISPLAY is set" ] ||
    fail "the line on standard error: '$(cat "$work/err")'"
capture -a | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen"
# The pause: a cell of the top row flickers.
tmux -S "$sock" send-keys Space
flicker=""
for _ in $(seq 100); do
    flicker=$(capture | "$panecells" cell 0 10 0 20 0 30 0 40 0 50 0 60 0 70 0 80 | grep -v -x "$top $top" | head -1)
    [ -n "$flicker" ] && break
    sleep 0.05
done
[ -n "$flicker" ] || fail "the pause does not show on the top row"
tmux -S "$sock" send-keys Space
tmux -S "$sock" send-keys Escape
expectRestored Escape 0

begin four.iff "Ctrl-C in file mode"
tmux -S "$sock" send-keys C-c
expectRestored "Ctrl-C in file mode" 130

begin "" "Ctrl-C in a self-contained show"
tmux -S "$sock" send-keys C-c
expectRestored "Ctrl-C in a self-contained show" 0

begin four.iff SIGTERM
kill -TERM "$pid"
expectRestored SIGTERM 143

begin four.iff SIGHUP
kill -HUP "$pid"
expectRestored SIGHUP 129

begin four.iff "a crash"
kill -SEGV "$pid"
expectRestored "a crash" 139

# Ctrl-Z gives the terminal back; fg takes it again and redraws.
begin "" "Ctrl-Z"
tmux -S "$sock" send-keys C-z
for _ in $(seq 50); do capture | grep -q 'Stopped' && break; sleep 0.1; done
[ "$(pane '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "Ctrl-Z: the terminal's screen or cursor is not back"
capture | head -n "$(wc -l <"$work/screen")" >"$work/screen-after"
cmp -s "$work/screen" "$work/screen-after" || fail "Ctrl-Z: the screen is not as it was"
typeLine fg
waitCells || fail "fg: the picture did not come back"
[ "$(pane '#{alternate_on} #{cursor_flag}')" = "1 0" ] || fail "fg: not on the alternate screen, cursor hidden"
tmux -S "$sock" send-keys Escape
expectRestored "Escape after fg" 0

# A Wayland desktop that does not answer: the terminal, saying why.
typeLine "clear; WAYLAND_DISPLAY=wayland-none ./show four.iff 2>err"
pid=$(showPid)
waitCells || fail "Wayland not answering: the picture is not in the terminal: $(cat "$work/err")"
grep -q '^no display: showing in the terminal; .* (WAYLAND_DISPLAY is "wayland-none")$' "$work/err" ||
    fail "Wayland not answering: the line on standard error: $(cat "$work/err")"
tmux -S "$sock" send-keys Escape
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done

# Without COLORTERM: the 256 colours (the top band's is 172).
cells="3 50 i:172"
typeLine "clear; env -u COLORTERM ./show four.iff 2>err"
pid=$(showPid)
waitCells || fail "256 colours: the top band is not colour 172"

# A smaller terminal: the picture redrawn in its largest 4:3 rectangle,
# 53 x 40 half cells from column 3.
tmux -S "$sock" resize-window -x 60 -y 20
for _ in $(seq 150); do
    extent=$(capture | "$panecells" extent)
    [ "$extent" = "3 0 55 19" ] && break
    sleep 0.1
done
[ "$extent" = "3 0 55 19" ] || fail "after SIGWINCH the picture covers $extent, not 3 0 55 19"
tmux -S "$sock" send-keys Escape
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape after SIGWINCH did not end the show"

# A dumb terminal (TERM=dumb) gets plain lines: no picture, no alternate
# screen, one line saying so.
typeLine "clear; TERM=dumb ./show blocks.iff 2>err"
pid=$(showPid)
[ -n "$pid" ] || fail "TERM=dumb: the show did not start"
waitFile "$work/err" || fail "TERM=dumb: nothing said"
[ "$(cat "$work/err")" = "no display, and a dumb terminal (TERM=dumb) shows no picture; no DISPLAY or WAYLAND_DISPLAY is set" ] ||
    fail "TERM=dumb: the line on standard error: '$(cat "$work/err")'"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "TERM=dumb: on the alternate screen"
capture | grep -q "$(printf '\342\226\200')" && fail "TERM=dumb: the picture's half blocks are on the screen"
tmux -S "$sock" send-keys Escape
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "TERM=dumb: Escape did not end the show"

# Started in the background from the interactive shell (>/dev/null &): it
# ends as a show in the foreground does, never stopped for the terminal
# ("Stopped (tty output)"), and so does one that SIGTERM ends; the
# terminal's settings are as they were.
stopped() { [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = T ]; }
endsUnstopped() {
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || return 0
        stopped "$1" && return 1
        sleep 0.1
    done
    return 1
}
typeLine "clear; stty -a >before"
waitFile "$work/before" || fail "the shell did not answer"
rm -f "$work/after"
typeLine "./show blocks.iff >/dev/null 2>err &"
pid=$(showPid)
[ -n "$pid" ] || fail "the show in the background did not start"
endsUnstopped "$pid" || fail "the show in the background did not end (stopped: $(stopped "$pid" && echo yes))"
rm -f "$work/err"
typeLine "./show four.iff >/dev/null 2>err &"
pid=$(showPid)
waitFile "$work/err" || fail "the show in the background said nothing"
kill -TERM "$pid"
endsUnstopped "$pid" || fail "the show in the background did not end at SIGTERM"
typeLine "stty -a >after"
waitFile "$work/after" || fail "the shell did not come back"
cmp -s "$work/before" "$work/after" || fail "background: terminal settings changed: $(diff "$work/before" "$work/after")"
echo "terminal tests passed"
