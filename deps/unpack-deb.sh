#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks Debian packages into DEST without installing them: nothing of them
# runs and nothing else comes with them. The arm64 viewer takes SDL2's
# headers this way from libsdl2-dev:arm64, whose installation would bring
# some 200 arm64 packages along for headers the viewer reads only for types
# and constants; the arm64 package's iffshot takes libpng and zlib. What the
# packages say of their libraries (their shlibs and symbols) goes to
# DEST/DEBIAN, where dpkg-shlibdeps -S finds it. apt-get checks the
# downloads against the signed archive index.
# Usage: unpack-deb.sh PACKAGE[:ARCH]... DEST
set -e
eval "dest=\${$#}"
packages=$(for p in "$@"; do [ "$p" = "$dest" ] || echo "$p"; done)
[ "$(cat "$dest/.unpacked" 2>/dev/null)" = "$packages" ] && exit 0
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
# shellcheck disable=SC2086
if ! (cd "$download" && apt-get download -q -o APT::Sandbox::User=root $packages >/dev/null 2>&1); then
    echo "Cannot download $(echo $packages) (the package lists may need an update: apt-get update, as root)"
    exit 1
fi
rm -rf "$dest"
mkdir -p "$dest/DEBIAN"
for deb in "$download"/*.deb; do
    dpkg-deb -x "$deb" "$dest"
    rm -rf "$download/control"
    dpkg-deb -e "$deb" "$download/control"
    for f in shlibs symbols; do
        [ -f "$download/control/$f" ] && cat "$download/control/$f" >>"$dest/DEBIAN/$f"
    done
done
echo "$packages" >"$dest/.unpacked"
