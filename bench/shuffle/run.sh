#!/bin/sh
# SPDX-License-Identifier: MIT
# The shuffle's rounds on the fake PC. Usage: run.sh build-dir
"${1:-build}/bench/shuffle/shuffle_bench"
