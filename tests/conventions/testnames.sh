#!/bin/sh
# SPDX-License-Identifier: MIT
# Test names stay short enough to read in ctest's list (a parameterised test
# without a name generator gets its parameter's bytes appended).
#   testnames.sh BUILD-DIR
cd "$1" || exit 1
long=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | awk 'length($0) > 100')
[ -z "$long" ] || {
    echo "FAIL: test names over 100 characters (give INSTANTIATE_TEST_SUITE_P a name generator):"
    echo "$long"
    exit 1
}
echo "every test name is at most 100 characters"
