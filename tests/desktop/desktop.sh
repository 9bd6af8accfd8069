#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop's files as make install puts them: the menu entry and the
# AppStream data clean under their validators, the entry opening IFF
# pictures and animations with vgashow, the thumbnailer's command writing the
# thumbnail of a picture (the screen in 4:3, as pamscale mixes it to a
# rounding), and the icons, the window's 32 x 32 one and its enlargements.
#   desktop.sh BUILD-DIR
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/log" 2>&1 || fail "cmake --install: $(cat "$work/log")"
share=$work/root/usr/share
entry=$share/applications/vgashow.desktop
desktop-file-validate "$entry" >"$work/log" 2>&1 || fail "desktop-file-validate: $(cat "$work/log")"
grep -qx 'MimeType=image/x-ilbm;video/x-anim;' "$entry" || fail "the menu entry opens no IFF pictures: $(grep MimeType "$entry")"
grep -qx 'Exec=vgashow %F' "$entry" || fail "the menu entry does not pass vgashow the files: $(grep Exec "$entry")"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml >"$work/log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/log")"

# The thumbnailer's command, as a file manager fills it in, with a scratch
# name for the PNG that ends in no .png.
thumbnailer=$share/thumbnailers/vgashow.thumbnailer
grep -qx 'MimeType=image/x-ilbm;' "$thumbnailer" || fail "the thumbnailer is not for image/x-ilbm"
command=$(sed -n 's/^Exec=//p' "$thumbnailer")
ppmmake rgb:10/20/30 320 200 | ppmdraw -script='setcolor rgb:ff/c0/00; filledrectangle 20 20 100 60; setcolor rgb:00/80/ff; filledcircle 220 120 50' |
    pnmquant 16 2>/dev/null | ppmtoilbm -maxplanes 8 >"$work/picture.lbm" 2>/dev/null || fail "netpbm could not make a picture"
"$work/root/usr/bin/iffshot" "$work/picture.lbm" "$work/screen.ppm" || fail "iffshot could not render the picture"
for size in 128 256 512; do
    set -- $(echo "$command" | sed "s|%s|$size|; s|%i|$work/picture.lbm|; s|%o|$work/thumbnail|")
    PATH=$work/root/usr/bin:$PATH "$@" >"$work/log" 2>&1 || fail "the thumbnailer's $*: $(cat "$work/log")"
    pngtopam "$work/thumbnail" >"$work/thumbnail.ppm" 2>"$work/log" || fail "the thumbnail of $size is no PNG: $(cat "$work/log")"
    width=$((size < 320 ? size : 320))
    height=$((width * 3 / 4))
    pamscale -linear -width $width -height $height "$work/screen.ppm" >"$work/expected.ppm"
    [ "$(pamfile "$work/thumbnail.ppm" | sed 's/.*, //')" = "$width by $height  maxval 255" ] ||
        fail "the thumbnail for $size is $(pamfile "$work/thumbnail.ppm"), not $width by $height"
    # Off by at most a rounding: every sample within 1 of pamscale's.
    pamarith -difference "$work/thumbnail.ppm" "$work/expected.ppm" | pamsumm -max -brief >"$work/max" 2>&1
    [ "$(cat "$work/max")" -le 1 ] || fail "the thumbnail for $size is $(cat "$work/max") off pamscale's mix of the screen"
done

# The icons: the window's own picture, 32 x 32, and each larger one made of
# its pixels enlarged.
icons=$share/icons/hicolor
pngtopam -alphapam "$icons/32x32/apps/vgashow.png" >"$work/icon32.pam" || fail "no 32 x 32 icon"
for size in 64 128 256; do
    pngtopam -alphapam "$icons/${size}x$size/apps/vgashow.png" >"$work/icon.pam" || fail "no $size x $size icon"
    pamscale -nomix -width $size -height $size "$work/icon32.pam" >"$work/expected.pam"
    cmp -s "$work/icon.pam" "$work/expected.pam" || fail "the $size x $size icon is not the 32 x 32 one enlarged"
done
echo "the menu entry and AppStream data validate, the thumbnailer writes the thumbnail, the icons are the window's"
