#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes readPicture, then mkshow's own readers, for SECONDS in all (default
# 600, half each), starting from the seeds made at build time plus what
# earlier runs found (fuzz/corpus-run/ and fuzz/corpus-run-mkshow/, not
# committed).
set -e
build=${1:-build-fuzz}
seconds=${2:-600}
half=$(( (seconds + 1) / 2 ))
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/corpus-run" "$here/corpus-run-mkshow"
"$build/fuzz/fuzz_readpicture" -max_total_time="$half" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$here/iff.dict" -print_final_stats=1 "$here/corpus-run" "$build/fuzz/seeds"
exec "$build/fuzz/fuzz_mkshow" -max_total_time="$half" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$here/mkshow.dict" -print_final_stats=1 "$here/corpus-run-mkshow" \
    "$build/fuzz/seeds-mkshow"
