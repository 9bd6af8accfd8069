#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source file git tracks names its licence in an SPDX line near its
# top: GPL-3.0-or-later for mkshow (which links libimagequant) and its fuzz
# targets, MIT for the rest, which is what a show carries.
#   spdx.sh SOURCE-DIR
cd "$1" || exit 1
files=$(git ls-files 2>/dev/null) || {
    echo "SKIP: not a git checkout, so no list of tracked files"
    exit 77
}
failures=0
for f in $files; do
    case $f in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.sh | *.bash | *.cmake | CMakeLists.txt | */CMakeLists.txt | Makefile | *.mk | *.1 | \
        *.js | *.mjs | *.html | *.css | *.py) ;;
    *) head -c 2 "$f" | grep -q '^#!' || continue ;;
    esac
    case $f in
    # The VGA fonts' glyphs keep their own (X11, MIT-like) licence.
    src/pc/linux/vgafont.cpp | src/mkshow/vgafont8.cpp) want=X11 ;;
    src/mkshow/* | tests/mkshow/* | bench/mkshow/* | fuzz/*mkshow*) want=GPL-3.0-or-later ;;
    *) want=MIT ;;
    esac
    line=$(head -n 5 "$f" | grep -o 'SPDX-License-Identifier: [A-Za-z0-9.+-]*')
    if [ -z "$line" ]; then
        echo "FAIL: $f has no SPDX-License-Identifier line in its first 5 lines"
        failures=$((failures + 1))
    elif [ "$line" != "SPDX-License-Identifier: $want" ]; then
        echo "FAIL: $f says ${line#*: }, not $want"
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "every tracked source file names its licence"
