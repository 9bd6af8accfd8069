#!/bin/sh
# SPDX-License-Identifier: MIT
# Every manual page renders without a warning, as man would show it.
#   manpages.sh MAN-DIR
command -v groff >/dev/null || {
    echo "SKIP: no groff (Debian's groff-base)"
    exit 77
}
failures=0
for page in "$1"/*.1; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    if [ -z "$warnings" ] && command -v man >/dev/null; then
        warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    fi
    if [ -n "$warnings" ]; then
        echo "FAIL: $page:"
        echo "$warnings"
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "every manual page renders without a warning"
