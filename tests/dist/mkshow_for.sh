#!/bin/sh
# SPDX-License-Identifier: MIT
# mkshow --for: a show for each machine, made with that machine's viewer,
# is byte for byte what the viewer's own "-a" makes of the same pictures
# (the arm64 viewer's run under qemu-user, where mkshow appends them itself),
# and "-c" gives the viewer back. The viewer is found beside mkshow and in
# dist/ beside mkshow's folder; a viewer for another machine is refused.
# Usage: mkshow_for.sh MKSHOW X86_64-VIEWER ARM64-VIEWER
mkshow=$1
x86=$2
arm64=$3
qemu="qemu-aarch64-static -L /usr/aarch64-linux-gnu"
if [ ! -f "$arm64" ] || ! command -v qemu-aarch64-static >/dev/null; then
    echo "SKIPPED: no arm64 viewer ($arm64) or no qemu-aarch64-static; make test builds and installs them"
    exit 77
fi
work=$(mktemp -d /tmp/vgashow-mkshow-for-XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
cd "$work" || exit 1
ppmpat -quiet -randomseed=3 -camo 400 300 | pnmtopng >a.png 2>/dev/null &&
    ppmrainbow -width=300 -height=400 red yellow blue | pnmtojpeg -quiet >b.jpg || fail "netpbm failed"
"$mkshow" a.png b.jpg >/dev/null || fail "mkshow could not make the pictures"

# machine, viewer, what runs it
for target in "linux-x86_64|$x86|" "linux-arm64|$arm64|$qemu"; do
    machine=${target%%|*}
    rest=${target#*|}
    viewer=${rest%%|*}
    runner=${rest#*|}
    "$mkshow" --for "$machine" --viewer "$viewer" -o show a.png b.jpg >out 2>&1 || fail "$machine: $(cat out)"
    cp "$viewer" reference
    $runner ./reference -a a.lbm b.lbm >/dev/null 2>&1 || fail "$machine: the viewer's -a failed"
    cmp -s reference show || fail "$machine: the show is not what the viewer's -a makes"
    [ -x show ] || fail "$machine: the show cannot be run"
    $runner ./show -c >/dev/null 2>&1 && cmp -s "$viewer" show || fail "$machine: -c did not give back the viewer"
done

# Found without --viewer: beside mkshow, then in dist/ beside its folder.
mkdir bin dist
cp "$mkshow" bin/mkshow
cp "$arm64" bin/vgashow-linux-arm64
bin/mkshow --for linux-arm64 -o beside a.png b.jpg >out 2>&1 || fail "beside mkshow: $(cat out)"
cmp -s reference beside || fail "the viewer beside mkshow was not the one used"
mv bin/vgashow-linux-arm64 dist/
bin/mkshow --for linux-arm64 -o fromdist a.png b.jpg >out 2>&1 || fail "in dist/: $(cat out)"
cmp -s reference fromdist || fail "the viewer in dist/ was not the one used"

rm dist/vgashow-linux-arm64
bin/mkshow --for linux-arm64 -o none a.png >out 2>&1
[ $? = 2 ] && grep -q "^Cannot find the viewer for linux-arm64" out || fail "no viewer: $(cat out)"
"$mkshow" --for linux-arm64 --viewer "$x86" -o wrong a.png >out 2>&1
[ $? = 2 ] && grep -qx "Cannot make wrong: $x86 is the viewer for linux-x86_64, not for linux-arm64" out ||
    fail "a viewer for the wrong machine: $(cat out)"
[ -e none ] || [ -e wrong ] && fail "a refused show was written"
echo "mkshow --for passed"
