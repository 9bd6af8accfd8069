# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests: polling waits (up to 15 s each), so a slow
# machine gets time without fixed sleeps.

# Waits for a line in a file.
waitLine() {
    for _ in $(seq 150); do
        grep -qx "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Waits for a file to have content.
waitFile() {
    for _ in $(seq 150); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
