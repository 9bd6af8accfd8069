// SPDX-License-Identifier: MIT
// Writes the seed corpus: small valid FORMs of every kind the reader knows
// and broken ones that lead into its error paths.
#include <cstring>
#include <string>

#include "animfixtures.h"
#include "iffwrite.h"

namespace {

// Set by main before the first save, which puts the slash in itself.
std::string outDir;

// A file that cannot be opened is passed over and the other seeds are still written, so one
// missing name does not stop the run.
void save(const std::string& name, const Bytes& b) {
    FILE* f = fopen((outDir + "/" + name).c_str(), "wb");
    if (!f) return;
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

Bytes pixels(int w, int h, int bits) {
    Bytes p(size_t(w) * h);
    // The pattern adds 7 from pixel to pixel and 3 more for each row, and the mask keeps values
    // within the given bits: with w 24 and 5 bits, pixel 25 is (175 + 3) & 31 = 18.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 7 + i / size_t(w) * 3) & ((1 << bits) - 1));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    outDir = argv[1];
    Bytes pal(48);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i * 5);
    Bytes pix = pixels(24, 6, 8);
    IffPicture p;
    p.w = 24;
    p.h = 6;
    p.pixels = pix.data();
    p.palette = pal.data();
    p.paletteBytes = pal.size();
    for (uint8_t c : {0, 1}) {
        p.compression = c;
        std::string z = std::to_string(c);
        save("pbm-" + z, makePbmForm(p));
        for (uint8_t planes : {1, 5, 8, 9, 24}) {
            // Pixels are single bytes, so pictures of 9 and 24 planes get 8-bit values too.
            Bytes few = pixels(24, 6, std::min<int>(planes, 8));
            IffPicture q = p;
            q.pixels = few.data();
            q.nPlanes = planes;
            save("ilbm-" + std::to_string(planes) + "-" + z, makeIlbmForm(q));
        }
        IffPicture m = p;
        Bytes mask(pix.size(), 1);
        m.mask = mask.data();
        save("ilbm-mask-" + z, makeIlbmForm(m));
        IffPicture odd = p;
        // 13 is neither even nor a multiple of 16, so rows of both kinds need padding.
        Bytes oddPix = pixels(13, 3, 8);
        odd.w = 13;
        odd.h = 3;
        odd.pixels = oddPix.data();
        save("pbm-odd-" + z, makePbmForm(odd));
        save("ilbm-odd-" + z, makeIlbmForm(odd));
    }
    p.compression = 1;
    Bytes two = makePbmForm(p);
    Bytes ilbm = makeIlbmForm(p);
    two.insert(two.end(), ilbm.begin(), ilbm.end());
    save("two-forms", two);
    Bytes cut = makeIlbmForm(p);
    // Cut after the FORM is finished, so its lengths still promise the 20 bytes that are gone.
    cut.resize(cut.size() - 20);
    save("truncated-body", cut);

    Bytes bmhd = bitMapHeaderBytes(bitMapHeaderFor(p, fourCC("PBM ")));
    Bytes f = beginForm(fourCC("PBM "));
    // The pixels come before the header that gives their size and compression.
    appendChunk(f, fourCC("BODY"), Bytes(16, 0x81));
    appendChunk(f, fourCC("BMHD"), bmhd);
    finishForm(f);
    save("body-first", f);

    f = beginForm(fourCC("ILBM"));
    Bytes long22 = bmhd;
    // Two bytes more than the usual 20, spelled like the start of a BODY: a reader has to go by
    // the chunk's length.
    long22.insert(long22.end(), {'B', 'O'});
    appendChunk(f, fourCC("BMHD"), long22);
    // 771 bytes are 257 colours, one more than 8 bits can name, and an odd length that calls for a
    // pad byte.
    appendChunk(f, fourCC("CMAP"), Bytes(771, 0x33));
    appendChunk(f, fourCC("BODY"), Bytes(40, 0x7F));
    finishForm(f);
    save("odd-chunks", f);

    f = beginForm(fourCC("PBM "));
    appendChunk(f, fourCC("BMHD"), bmhd);
    putBE32(f, fourCC("ANNO"));
    // Written by hand, since appendChunk takes its length from real data. Read as signed 32 bits,
    // this length is -15.
    putBE32(f, 0xFFFFFFF1u);
    appendChunk(f, fourCC("BODY"), Bytes(8, 0));
    finishForm(f);
    // The top byte of the FORM's big-endian length, changed last so that finishForm does not write
    // over it.
    f[4] = 0x80;
    save("huge-sizes", f);

    BitMapHeader wide = bitMapHeaderFor(p, fourCC("ILBM"));
    // A plane's row takes 5000 bytes, so 12 planes and the mask make 65000 bytes for one row, and
    // the width does not fit a signed 16-bit number.
    wide.w = 40000;
    wide.h = 3;
    wide.nPlanes = 12;
    wide.masking = 1;
    wide.compression = 1;
    f = beginForm(fourCC("ILBM"));
    appendChunk(f, fourCC("BMHD"), bitMapHeaderBytes(wide));
    // In ByteRun1, 0x81 repeats 0x55 128 times, then 0x7F announces 128 literal bytes where six
    // are left.
    appendChunk(f, fourCC("BODY"), Bytes{0x81, 0x55, 0x7F, 1, 2, 3, 0x80, 0xFE, 9});
    finishForm(f);
    save("wide-rows", f);

    // Small animations of each operation, and Large Page files.
    const AnimCase anims[] = {
        {.w = 32, .h = 8, .nPlanes = 3, .frames = 3},
        {.w = 32, .h = 8, .nPlanes = 2, .interleave = 1, .frames = 3, .cmapAt = 2},
        {.w = 48, .h = 6, .nPlanes = 2, .operation = 7, .frames = 3},
        {.w = 48, .h = 6, .nPlanes = 2, .operation = 7, .longs = true, .frames = 3},
        {.w = 32, .h = 6, .nPlanes = 2, .operation = 8, .frames = 3},
        {.w = 48, .h = 6, .nPlanes = 2, .operation = 8, .longs = true, .frames = 3},
        {.w = 16, .h = 4, .nPlanes = 2, .operation = 0, .frames = 2},
    };
    int n = 0;
    // Names go by position in the table: a case put in the middle renames the seeds after it.
    for (const AnimCase& c : anims) save("anim-" + std::to_string(n++), makeAnimCase(c));
    std::vector<Bytes> lpFrames = movingFrames(3, 16, 8, 8);
    save("lpf-bare", makeLargePage(lpFrames, 16, 8, oddPalette(256), 10, true));
    Bytes wrapped = wrappedLargePage(makeLargePage(lpFrames, 16, 8, oddPalette(256), 10, false));
    save("lpf-form", wrapped);
    return 0;
}
