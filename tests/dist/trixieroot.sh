# SPDX-License-Identifier: MIT
# Sourced: a minimal Debian 13 (trixie) root in $root, made once with
# debootstrap and kept in /var/cache/vgashow/trixie ($VGASHOW_ROOTS instead
# of /var/cache/vgashow); where it cannot be made (not root, no debootstrap,
# no network), the test skips and says why.
roots=${VGASHOW_ROOTS:-/var/cache/vgashow}
root=$roots/trixie
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "making and entering a Debian root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
unshare --mount true 2>/dev/null || skip "this machine does not allow a mount namespace (unshare --mount)"

mkdir -p "$roots" || skip "cannot make $roots"
if [ ! -e "$root/etc/debian_version" ]; then
    (
        flock 9
        [ -e "$root/etc/debian_version" ] && exit 0
        rm -rf "$root.new"
        debootstrap --variant=minbase trixie "$root.new" http://deb.debian.org/debian >"$roots/trixie.log" 2>&1 &&
            mv "$root.new" "$root"
    ) 9>"$roots/trixie.lock"
    [ -e "$root/etc/debian_version" ] ||
        skip "debootstrap could not make a trixie root (see $roots/trixie.log): $(tail -n 1 "$roots/trixie.log")"
fi
case $(cat "$root/etc/debian_version") in
13.* | trixie*) ;;
*) echo "FAIL: $root holds Debian $(cat "$root/etc/debian_version"), not 13" && exit 1 ;;
esac
