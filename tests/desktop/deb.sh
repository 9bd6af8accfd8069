#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian packages make deb builds: lintian finds no error nor warning in
# either, each holds its machine's programs, and the amd64 one, installed
# with apt in the Debian 13 root (through an overlay, so that the root stays
# as it was), gives a thumbnailer whose command writes the thumbnail of a
# picture, a menu entry that xdg-mime names for image/x-ilbm, and a mkshow
# that makes a show with the viewer installed beside it. The
# packages apt brings along are kept between runs in
# /var/cache/vgashow/trixie-apt.
#   deb.sh DEB-DIR VERSION IFFSHOT
debs=$1 version=$2 iffshot=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
for arch in amd64 arm64; do
    deb=$debs/vgashow_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb (make deb builds it)"
    lintian --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian on $deb: $(cat "$work/lintian")"
    grep -v 'root privileges' "$work/lintian"
    dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
    programs="vgashow iffshot"
    [ $arch = amd64 ] && programs="$programs mkshow"
    for program in $programs; do
        grep -qx "./usr/bin/$program" "$work/files" || fail "$deb holds no $program"
        grep -qx "./usr/share/man/man1/$program.1.gz" "$work/files" || fail "$deb holds no compressed manual page of $program"
    done
    for f in applications/vgashow.desktop thumbnailers/vgashow.thumbnailer icons/hicolor/32x32/apps/vgashow.png \
        doc/vgashow/copyright doc/vgashow/changelog.gz vgashow/vgashow.html; do
        grep -qx "./usr/share/$f" "$work/files" || fail "$deb holds no /usr/share/$f"
    done
    # ELF's machine: 62 for x86-64, 183 for arm64.
    machine=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/vgashow | od -An -tu2 -j18 -N2 | tr -d ' ')
    [ "$machine" = "$([ $arch = amd64 ] && echo 62 || echo 183)" ] || fail "the vgashow of $deb is for ELF machine $machine"
done

. "$here/../dist/trixieroot.sh"
cache=$roots/trixie-apt
mkdir -p "$cache/lists/partial" "$cache/archives/partial" "$work/upper/tmp" "$work/work" "$work/merged"
cp "$debs/vgashow_${version}_amd64.deb" "$work/upper/tmp/vgashow.deb"
ppmmake rgb:10/20/30 320 200 | ppmdraw -script='setcolor rgb:ff/c0/00; filledrectangle 20 20 100 60' |
    pnmquant 16 2>/dev/null | ppmtoilbm -maxplanes 8 >"$work/upper/tmp/picture.lbm" 2>/dev/null || fail "netpbm could not make a picture"
ppmmake rgb:ff/80/00 40 30 | pnmtopng >"$work/upper/tmp/photo.png" 2>/dev/null || fail "netpbm could not make a photo"
cat >"$work/upper/tmp/inside.sh" <<'INSIDE'
export DEBIAN_FRONTEND=noninteractive
get() { apt-get install -y -q --no-install-recommends -o APT::Sandbox::User=root ./vgashow.deb xdg-utils desktop-file-utils; }
cd /tmp && { get || { apt-get update -q -o APT::Sandbox::User=root && get; }; } >apt.log 2>&1 || exit 1
command=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/vgashow.thumbnailer | sed 's|%s|128|; s|%i|/tmp/picture.lbm|; s|%o|/tmp/thumbnail|')
$command 2>thumbnailer.log
xdg-mime query default image/x-ilbm >default 2>&1
vgashow --version | head -n 1 >version
mkshow -o /tmp/show /tmp/photo.png >mkshow.log 2>&1 && /tmp/show --version | head -n 1 >show.version
INSIDE
unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/upper,workdir=$2/work" "$2/merged" &&
    mount --bind "$3/lists" "$2/merged/var/lib/apt/lists" && mount --bind "$3/archives" "$2/merged/var/cache/apt/archives" &&
    mount -t proc proc "$2/merged/proc" && exec chroot "$2/merged" sh /tmp/inside.sh' sh "$root" "$work" "$cache" ||
    fail "apt install ./vgashow_${version}_amd64.deb in Debian $(cat "$root/etc/debian_version"): $(tail -n 5 "$work/upper/tmp/apt.log")"
out=$work/upper/tmp
[ "$(cat "$out/version")" = "vgashow $version" ] || fail "the installed vgashow says $(cat "$out/version")"
[ "$(cat "$out/show.version" 2>/dev/null)" = "vgashow $version" ] || fail "the installed mkshow made no show: $(cat "$out/mkshow.log")"
[ "$(cat "$out/default")" = vgashow.desktop ] || fail "xdg-mime names $(cat "$out/default") for image/x-ilbm, not vgashow.desktop"
pngtopam "$out/thumbnail" >"$work/thumbnail.ppm" 2>/dev/null || fail "the thumbnailer wrote no PNG: $(cat "$out/thumbnailer.log")"
"$iffshot" "$out/picture.lbm" "$work/screen.ppm" && pamscale -linear -width 128 -height 96 "$work/screen.ppm" >"$work/expected.ppm" ||
    fail "iffshot or pamscale here failed"
max=$(pamarith -difference "$work/thumbnail.ppm" "$work/expected.ppm" 2>&1 | pamsumm -max -brief 2>&1)
[ "$max" -le 1 ] 2>/dev/null || fail "the thumbnail written in Debian 13 is not the picture in 128 x 96 ($max)"
echo "lintian finds no error or warning; in Debian $(cat "$root/etc/debian_version") the package installs, and there" \
    "its mkshow makes a show, its thumbnailer writes the thumbnail and xdg-mime opens image/x-ilbm with vgashow.desktop"
