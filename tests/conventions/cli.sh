#!/bin/sh
# SPDX-License-Identifier: MIT
# The three programs as a Unix user expects them: --help (80 columns wide at
# most) and --version on standard output with status 0, an unknown option
# named on standard error with status 2; and what each --help says against
# its manual page (and mkshow's bash completion), so that neither drifts
# from the other.
#   cli.sh VERSION path/to/vgashow path/to/mkshow path/to/iffshot SOURCE-DIR
version=$1 src=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Every program runs as a copy in the scratch directory: -a and -c rewrite
# the executable they run from.
cp "$2" "$work/vgashow" && cp "$3" "$work/mkshow" && cp "$4" "$work/iffshot" || exit 1
cd "$work" || exit 1

# run ARGS...: the status in $status, the streams in out and err.
run() {
    "$@" >out 2>err </dev/null
    status=$?
}

# expect STATUS STREAM FIRST-LINE ARGS...: STREAM (out or err) begins with
# FIRST-LINE and the other stream is empty.
expect() {
    want=$1 stream=$2 first=$3
    shift 3
    run "$@"
    other=err
    [ "$stream" = err ] && other=out
    [ "$status" = "$want" ] || fail "$*: status $status, not $want"
    [ "$(head -n 1 "$stream")" = "$first" ] || fail "$*: $stream begins \"$(head -n 1 "$stream")\", not \"$first\""
    [ -s "$other" ] && fail "$*: something on std$other: $(head -n 1 "$other")"
}

for p in vgashow mkshow iffshot; do
    expect 0 out "$(./$p --help | head -n 1)" ./$p --help
    head -n 1 out | grep -q "^Usage: $p " || fail "$p --help does not begin with its usage"
    wide=$(awk 'length > 80' out | head -n 1)
    [ -z "$wide" ] || fail "$p --help is wider than a terminal of 80 columns: $wide"
    ./$p -h >h.txt 2>&1
    cmp -s out h.txt || fail "$p -h is not $p --help"
    expect 0 out "$p $version" ./$p --version
    for option in -x --frobnicate; do
        expect 2 err "$p: unknown option $option ($p --help lists them$([ $p = vgashow ] &&
            echo "; a file named $option is given as ./$option"))" ./$p $option
    done
done

# vgashow: only the whole first argument is a mode; anything else led by a
# hyphen is refused before the program touches itself.
cp vgashow before
for option in -cx -a- -C- --c -ab; do
    expect 2 err "vgashow: unknown option $option (vgashow --help lists them; a file named $option is given as ./$option)" \
        ./vgashow $option
done
cmp -s vgashow before || fail "an unknown option changed the executable"
[ -e view.tmp ] && fail "an unknown option left view.tmp"
# The viewer's options go before the mode or the files, which are read as
# if they came first; a wrong value is named.
expect 2 err "vgashow: unknown option -x (vgashow --help lists them; a file named -x is given as ./-x)" \
    ./vgashow --fullscreen --scale integer -x
expect 2 err 'vgashow: --scale takes sharp, integer or nearest: soft' ./vgashow --scale soft pictures.lbm
run ./vgashow --display 1 --scale nearest ./missing.lbm
[ "$status" = 255 ] || fail "./vgashow --display 1 --scale nearest ./missing.lbm: status $status, not 255 (a missing file)"
# ./-x is a file (missing here), not an option.
run ./vgashow ./-x
[ "$status" = 255 ] || fail "./vgashow ./-x: status $status, not 255 (a missing file)"
grep -q "unknown option" err && fail "./vgashow ./-x was taken for an option"
# The banner names the version that --version names.
head -n 1 out | grep -q "^vgashow $version - " || fail "the banner \"$(head -n 1 out)\" is not of version $version"
# --version shows the licence notice whole, as LICENSE has it.
./vgashow --version | sed -n '/^Copyright (c)/,$p' >notice.txt
sed -n '/^Copyright (c)/,$p' "$src/LICENSE" >licence.txt
[ -s licence.txt ] && cmp -s notice.txt licence.txt || fail "vgashow --version does not print the MIT notice of LICENSE whole"

# Usage errors of mkshow and iffshot: the usage on standard error, status 2.
expect 2 err "$(./mkshow --help | head -n 1)" ./mkshow
expect 2 err "mkshow: -o needs a value (mkshow --help lists the options)" ./mkshow x.png -o
expect 2 err "$(./iffshot --help | head -n 1)" ./iffshot only-one-argument

# The options a text names: -x or --word, standing alone.
options() {
    grep -oE '(^|[] [,(|])--?[A-Za-z][-A-Za-z]*' | sed 's/^[] [,(|]//' | sort -u
}
# section PAGE HEADING: that section of the rendered manual page.
section() {
    groff -man -Tascii -P-cbou -rLL=200n -rHY=0 "$src/man/$1.1" 2>/dev/null | awk -v h="$2" '
        /^[A-Z]/ { inside = ($0 == h); next }
        inside'
}
# tags PAGE HEADING: the tags of the .TP paragraphs of that section, from
# the page's source (rendered, a short tag shares its line with its text).
tags() {
    awk -v h=".SH $2" '
        /^\.SH/ { inside = ($0 == h || $0 == h "\""); next }
        inside && tag { sub(/^\.B[IR]? /, ""); gsub(/\\-/, "-"); gsub(/\\f[BIRP]/, ""); print; tag = 0 }
        inside && /^\.TP/ { tag = 1 }' "$src/man/$1.1"
}
compare() {  # compare WHAT FILE-A FILE-B
    diff "$2" "$3" >diff.txt || fail "$1 differ:
$(cat diff.txt)"
}

for p in vgashow mkshow iffshot; do
    ./$p --help | options >help-options
    section $p OPTIONS | options >man-options
    compare "the options of $p --help (<) and man/$p.1 (>)" help-options man-options
done

# vgashow's keys and exit statuses, both ways.
./vgashow --help | sed -n '/^Keys during the show:/,/^$/p' | sed -n 's/^  \([^ ].*[^ ]\)   .*/\1/p' |
    sed 's/, /\n/g' | sort -u >help-keys
tags vgashow KEYS | sed 's/, /\n/g' | sort -u >man-keys
compare "the keys of vgashow --help (<) and man/vgashow.1 (>)" help-keys man-keys
./vgashow --help | sed -n '/^Exit status:/,/^$/p' | sed -n 's/^  \([0-9][0-9]*\) .*/\1/p' | sort -u >help-statuses
tags vgashow "EXIT STATUS" | sort -u >man-statuses
compare "the exit statuses of vgashow --help (<) and man/vgashow.1 (>)" help-statuses man-statuses
[ -s help-keys ] && [ -s help-statuses ] || fail "no keys or statuses found in vgashow --help"

# mkshow's bash completion offers exactly the options of its --help.
if command -v bash >/dev/null; then
    bash -c '. "$1"; COMP_WORDS=(mkshow -); COMP_CWORD=1; _mkshow; printf "%s\n" "${COMPREPLY[@]}"' \
        - "$src/src/mkshow/completion.bash" | sort -u >completion-options
    ./mkshow --help | options >help-options
    compare "the options of mkshow --help (<) and its completion (>)" help-options completion-options
fi

[ "$failures" = 0 ] || exit 1
echo "the programs keep the conventions, and their manual pages and completion agree"
