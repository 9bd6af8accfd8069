#!/bin/sh
# SPDX-License-Identifier: MIT
# The install into a scratch DESTDIR: exactly the three programs, their
# manual pages, mkshow's completion, the licences, the desktop's files (menu
# entry, thumbnailer, AppStream data, icons) and (where the build has it) the
# web viewer page, and the installed mkshow makes a show with the installed
# viewer beside it, and a web show with the installed page.
#   install.sh BUILD-DIR SOURCE-DIR
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >"$work/log" 2>&1 || fail "cmake --install: $(cat "$work/log")"
(cd "$work/root" && find . -type f | sort) >"$work/installed"
cat >"$work/expected" <<'LIST'
./usr/local/bin/iffshot
./usr/local/bin/mkshow
./usr/local/bin/vgashow
./usr/local/share/applications/vgashow.desktop
./usr/local/share/bash-completion/completions/mkshow
./usr/local/share/doc/vgashow/GPL-3.0-or-later.txt
./usr/local/share/doc/vgashow/LICENSE
./usr/local/share/icons/hicolor/128x128/apps/vgashow.png
./usr/local/share/icons/hicolor/256x256/apps/vgashow.png
./usr/local/share/icons/hicolor/32x32/apps/vgashow.png
./usr/local/share/icons/hicolor/64x64/apps/vgashow.png
./usr/local/share/man/man1/iffshot.1
./usr/local/share/man/man1/mkshow.1
./usr/local/share/man/man1/vgashow.1
./usr/local/share/metainfo/org.example.vgashow.metainfo.xml
./usr/local/share/thumbnailers/vgashow.thumbnailer
LIST
[ -f "$build/vgashow.html" ] && echo ./usr/local/share/vgashow/vgashow.html >>"$work/expected"
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/installed" >"$work/diff" || fail "installed files (>) differ from the expected (<):
$(cat "$work/diff")"
bin=$work/root/usr/local/bin
for p in vgashow mkshow iffshot; do
    [ -x "$bin/$p" ] || fail "$p is not executable"
    cmp -s "$src/man/$p.1" "$work/root/usr/local/share/man/man1/$p.1" || fail "$p.1 is not the page in man/"
done
ppmmake rgb:ff/80/00 40 30 2>/dev/null | pnmtopng >"$work/orange.png" 2>/dev/null || fail "netpbm could not make a picture"
"$bin/mkshow" -o "$work/show" "$work/orange.png" >"$work/log" 2>&1 </dev/null || fail "the installed mkshow: $(cat "$work/log")"
"$work/show" --version | head -n 1 | grep -q '^vgashow ' || fail "the show made with the installed viewer does not answer --version"
if [ -f "$build/vgashow.html" ]; then
    "$bin/mkshow" -o "$work/show.html" "$work/orange.png" >"$work/log" 2>&1 </dev/null ||
        fail "the installed mkshow, for a web show: $(cat "$work/log")"
    grep -q 'id="pictures">[A-Za-z0-9+/]' "$work/show.html" || fail "the web show holds no pictures"
fi
echo "the install holds what it should, and the installed mkshow finds its viewer"
