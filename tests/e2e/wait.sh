# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests: waits for a condition by the clock, with
# deadlines far beyond what an idle machine needs, so that a busy one (each
# try slower) still passes and nothing waits a fixed time.

# Runs a command until it succeeds, for up to $1 seconds; false after.
waitUntil() {
    waitEnd=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$waitEnd" ] || return 1
        sleep 0.1
    done
}

# Waits (up to 60 s) for a line in a file.
hasLine() { grep -qx "$2" "$1" 2>/dev/null; }
waitLine() { waitUntil 60 hasLine "$1" "$2"; }

# Waits (up to 60 s) for a file to have content.
waitFile() { waitUntil 60 test -s "$1"; }
