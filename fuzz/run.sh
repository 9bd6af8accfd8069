#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes readPicture for SECONDS (default 600), starting from the seeds made
# at build time plus what earlier runs found (fuzz/corpus-run/, not committed).
set -e
build=${1:-build-fuzz}
seconds=${2:-600}
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/corpus-run"
mkdir -p "$corpus"
exec "$build/fuzz/fuzz_readpicture" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$here/iff.dict" -print_final_stats=1 "$corpus" "$build/fuzz/seeds"
