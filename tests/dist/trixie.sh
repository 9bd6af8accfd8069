#!/bin/sh
# SPDX-License-Identifier: MIT
# The x86-64 viewer on Debian 13 (trixie), a newer system than the one it
# was built on: the round trip run in a minimal trixie root with trixie's own
# C library (trixieroot.sh makes it once).
# Usage: trixie.sh VIEWER
viewer=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/trixieroot.sh"
echo "Debian $(cat "$root/etc/debian_version"), $(cd "$root/tmp" && sh "$here/inroot.sh" "$root" ldd --version | head -n 1)"
VGASHOW_WORKDIR=$root/tmp exec sh "$here/roundtrip.sh" "$viewer" sh "$here/inroot.sh" "$root"
