#!/bin/sh
# SPDX-License-Identifier: MIT
# Adds a foreign architecture to dpkg (for another architecture's packages
# beside this machine's own), by dpkg and apt-get when run as root, otherwise
# prints the commands to run and fails.
arch=$1
dpkg --print-foreign-architectures | grep -qx "$arch" && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Adding the $arch architecture"
    dpkg --add-architecture "$arch" && apt-get update -q >/dev/null || exit 1
else
    echo "The $arch architecture is missing. Run:"
    echo "  sudo dpkg --add-architecture $arch && sudo apt-get update"
    exit 1
fi
