#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package of one architecture with dpkg-deb from what the
# build tree's install rules put under /usr: the programs stripped, the
# manual pages and the changelog compressed, the licences in the machine-
# readable copyright, the dependencies computed by dpkg-shlibdeps. The arm64
# build is the viewer and iffshot (its thumbnailer); the files that are the
# same on every machine come from the amd64 tree's install, less mkshow's.
# Usage: make-deb.sh amd64 BUILD-TREE OUT-DIR
#        make-deb.sh arm64 BUILD-TREE OUT-DIR AMD64-BUILD-TREE ARM64-LIBS
# (ARM64-LIBS: the arm64 libraries unpacked, with their shlibs in DEBIAN/.)
set -e
arch=$1 build=$2 out=$3 common=$4 libs=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Where dpkg-shlibdeps looks for the package's files: debian/PACKAGE.
root=$work/src/debian/vgashow
version=$(sed -n '1s/^vgashow (\([^)]*\)).*/\1/p' "$here/changelog")

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
strip=strip
if [ "$arch" = arm64 ]; then
    strip=aarch64-linux-gnu-strip
    DESTDIR=$work/common cmake --install "$common" --prefix /usr >/dev/null
    for f in applications icons metainfo thumbnailers vgashow man/man1/vgashow.1 man/man1/iffshot.1; do
        mkdir -p "$(dirname "$root/usr/share/$f")"
        cp -R "$work/common/usr/share/$f" "$root/usr/share/$f"
    done
    # What this package does not carry, its AppStream data does not offer.
    sed -i '/<binary>mkshow<\/binary>/d' "$root"/usr/share/metainfo/*.metainfo.xml
fi

# The licences are in the copyright file; the changelog and the manual pages
# compressed, reproducibly.
doc=$root/usr/share/doc/vgashow
rm -f "$doc/LICENSE" "$doc/GPL-3.0-or-later.txt"
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
gzip -9n <"$here/changelog" >"$doc/changelog.gz"
gzip -9n "$root"/usr/share/man/man1/*.1
for program in "$root"/usr/bin/*; do
    "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
done
# The web viewer page is a program for the browser (mkshow puts pictures
# into copies of it), not a document.
mkdir -p "$root/usr/share/lintian/overrides"
cat >"$root/usr/share/lintian/overrides/vgashow" <<'OVERRIDES'
# The web viewer, which mkshow copies for each web show: a program, not documentation.
vgashow: package-contains-documentation-outside-usr-share-doc [usr/share/vgashow/vgashow.html]
OVERRIDES
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root"/usr/bin/*

# dpkg-shlibdeps reads the source's control file for the package's name, and
# knows the package's files by the DEBIAN folder beside them.
mkdir -p "$root/DEBIAN"
printf 'Source: vgashow\n\nPackage: vgashow\nArchitecture: any\n' >"$work/src/debian/control"
if [ "$arch" = arm64 ]; then
    libs=$(cd "$libs" && pwd)
    depends=$(cd "$work/src" && DEB_HOST_ARCH=arm64 dpkg-shlibdeps -O "-S$libs" "-l$libs/usr/lib/aarch64-linux-gnu" \
        "-l$libs/lib/aarch64-linux-gnu" debian/vgashow/usr/bin/* 2>"$work/shlibdeps.log")
else
    depends=$(cd "$work/src" && dpkg-shlibdeps -O debian/vgashow/usr/bin/* 2>"$work/shlibdeps.log")
fi
[ -s "$work/shlibdeps.log" ] && sed 's/^/dpkg-shlibdeps: /' "$work/shlibdeps.log" >&2
depends=$(echo "$depends" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$root" && find usr -type f | sort | xargs md5sum) >"$work/md5sums"
mv "$work/md5sums" "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
if [ "$arch" = arm64 ]; then
    carries="the viewer and iffshot; mkshow, which
 needs many more libraries, is in the amd64 package only"
else
    carries="the viewer, iffshot
 and mkshow"
fi
cat >"$root/DEBIAN/control" <<CONTROL
Package: vgashow
Version: $version
Architecture: $arch
Maintainer: The vgashow authors <vgashow@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: libsdl2-2.0-0
Section: graphics
Priority: optional
Description: slideshow viewer for 320 x 200 IFF pictures in 256 colours
 vgashow shows the pictures DOS and Amiga paint programs wrote as .LBM, .BBM
 and .IFF files (IFF FORMs of type PBM or ILBM) as a PC with a VGA card showed
 them: each fades in from black, is held about five seconds and fades out,
 in the 4:3 shape of the monitor, with its colour cycling. A show can be one
 self-contained file, for Linux or as a web page that plays in any browser.
 .
 File managers open IFF pictures and folders of them with vgashow and show
 thumbnails of IFF pictures. Without a desktop, the show is drawn in the
 terminal. This package holds $carries.
CONTROL
mkdir -p "$out"
dpkg-deb --build --root-owner-group -Zxz "$root" "$out/vgashow_${version}_$arch.deb" >/dev/null
echo "$out/vgashow_${version}_$arch.deb"
