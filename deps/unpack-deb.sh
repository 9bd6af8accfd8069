#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks one Debian package into DEST without installing it: nothing of it
# runs and nothing else comes with it. The arm64 viewer takes SDL2's headers
# this way from libsdl2-dev:arm64, whose installation would bring some 200
# arm64 packages along for headers the viewer reads only for types and
# constants. apt-get checks the download against the signed archive index.
# Usage: unpack-deb.sh PACKAGE[:ARCH] DEST
set -e
package=$1
dest=$2
[ -e "$dest/.unpacked" ] && exit 0
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
if ! (cd "$download" && apt-get download -q -o APT::Sandbox::User=root "$package" >/dev/null 2>&1); then
    echo "Cannot download $package (the package lists may need an update: apt-get update, as root)"
    exit 1
fi
rm -rf "$dest"
mkdir -p "$dest"
dpkg-deb -x "$download"/*.deb "$dest"
touch "$dest/.unpacked"
