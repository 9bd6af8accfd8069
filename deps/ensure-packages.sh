#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages named that are missing: by apt-get when run as
# root, otherwise prints the one command to run and fails.
missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends $missing >/dev/null || exit 1
else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y --no-install-recommends$missing"
    exit 1
fi
