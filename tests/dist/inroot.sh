#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command in another system's root, in the directory there that the
# current one is here, with that system's own C library and loader. /proc is
# mounted for it (the viewer finds itself through /proc/self/exe) in a mount
# namespace of its own, so nothing stays mounted afterwards.
# Usage: inroot.sh ROOT COMMAND...
root=$1
shift
exec unshare --mount sh -c 'mount -t proc proc "$1/proc" && root=$1 dir=$2 && shift 2 &&
    exec chroot "$root" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$dir" "$@"' sh "$root" "${PWD#"$root"}" "$@"
