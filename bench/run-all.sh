#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every benchmark: each bench/*/run.sh gets the build directory.
build=${1:-build}
status=0
for script in "$(dirname "$0")"/*/run.sh; do
    [ -f "$script" ] || continue
    echo "== $(basename "$(dirname "$script")")"
    sh "$script" "$build" || status=1
done
exit $status
