#!/bin/sh
# The delay against the real clock: prints the real/asked ratios.
"$1/bench/delay/delay_bench"
