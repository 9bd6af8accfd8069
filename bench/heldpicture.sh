# SPDX-License-Identifier: MIT
# Sourced by the benchmarks of a held picture (cpu, appear), $here being the
# benchmark's folder: a private Xvfb where there is one (tests/e2e/xserver.sh),
# and in any case the work folder, processes and tmux server of
# tests/e2e/work.sh; the picture to hold in $picture (a real one, or one made
# here), and a picture whose colours cycle in $cycling (empty without the
# real pictures); cpuTicks, the CPU a process has used. VGASHOW_PICTURES
# names the real pictures where they do not lie beside the clone.
e2e=$here/../../tests/e2e
if command -v Xvfb >/dev/null; then
    . "$e2e/xserver.sh"
else
    . "$e2e/work.sh"
fi

pictures=${VGASHOW_PICTURES:-$here/../../../shared/pictures}
real=$pictures/secondreality/LENS__MONSTER.LBM
cycling=$pictures/pydpainter/iff_pics__RaytracedLoRes.iff
[ -f "$cycling" ] || cycling=""
if [ -f "$real" ]; then
    picture=$real
else
    echo "(no $real: a picture made here instead)"
    picture=$work/made.lbm
    ppmpat -g2 -color rgb:20/60/c0,rgb:f0/c0/30 320 200 | pnmquant 256 2>/dev/null | ppmtoilbm -maxplanes 8 \
        >"$picture" 2>/dev/null
fi
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg), picture: $(basename "$picture")"

hz=$(getconf CLK_TCK)
# utime + stime of the whole process, in clock ticks.
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
