// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of mkshow's own readers: BMPs of every depth and
// compression, ILBMs with line palettes (SHAM, CTBL, PCHG plain and
// compressed), HAM and deep ones, an EXIF block, and APNGs of each way of
// laying and undoing a frame.
#include <cstdio>
#include <string>

#include "hostile.h"
#include "testpictures.h"

namespace {

std::string outDir;

void save(const std::string& name, const std::vector<uint8_t>& b) {
    FILE* f = fopen((outDir + "/" + name).c_str(), "wb");
    if (!f) return;
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

std::vector<uint8_t> be(std::initializer_list<uint32_t> words, int bytes) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    outDir = argv[1];
    // BMPs: 1, 4 and 8 bits through a palette, plain and run-length; 16, 24
    // and 32 bits, plain and with masks.
    HostileBytes palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 13);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        size_t stride = (size_t(6) * bits + 31) / 32 * 4;
        HostileBytes pixels(stride * 5);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 29 + 7);
        save("plain" + std::to_string(bits) + ".bmp",
             bmpFile(6, 5, bits, 0, bits <= 8 ? HostileBytes(palette.begin(), palette.begin() + (4 << bits) / 1)
                                              : HostileBytes{},
                     pixels));
    }
    save("rle8.bmp", bmpFile(8, 3, 8, 1, palette, {3, 1, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 0, 0, 1}));
    save("rle4.bmp", bmpFile(8, 3, 4, 2, HostileBytes(palette.begin(), palette.begin() + 64),
                             {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 1, 2, 0x77, 0, 1}));
    save("literal.bmp", bmpLongLiteral(16, 4));
    save("masks.bmp", bmpMasked(3, 2, 0xFFFFFFFF, 0xFF00, 0xFF, 0x12345678));
    save("masks16.bmp", bmpFile(2, 2, 16, 3, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {0xF800, 0x07E0, 0x001F}));
    // ILBMs: a plain one, HAM6, 24-bit deep, and the line palettes.
    auto values = [](int w, int h, uint32_t mask) {
        std::vector<uint32_t> v(size_t(w) * h);
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 2654435761u >> 7) & mask;
        return v;
    };
    std::vector<uint8_t> cmap(96);
    for (size_t i = 0; i < cmap.size(); ++i) cmap[i] = uint8_t(i * 37);
    auto ilbm = [&](int planes, uint32_t camg, std::vector<std::pair<uint32_t, Bytes>> extra) {
        IlbmParts p;
        p.bmhd.w = 16, p.bmhd.h = 4, p.bmhd.nPlanes = uint8_t(planes);
        p.cmap = planes <= 8 ? Bytes(cmap.begin(), cmap.begin() + 3 * std::min(32, 1 << planes)) : Bytes{};
        p.camg = camg;
        p.extra = std::move(extra);
        p.body = planarBody(values(16, 4, planes >= 32 ? 0xFFFFFFFF : (1u << planes) - 1), 16, 4, planes);
        return ilbmFromParts(p);
    };
    save("plain.iff", ilbm(5, 0, {}));
    save("ham6.iff", ilbm(6, 0x800, {}));
    save("deep24.iff", ilbm(24, 0, {}));
    std::vector<uint8_t> sham = be({0}, 2);
    for (int i = 0; i < 16 * 4; ++i) sham.push_back(uint8_t(i)), sham.push_back(uint8_t(i * 3));
    save("sham.iff", ilbm(5, 0x800, {{fourCC("SHAM"), sham}}));
    std::vector<uint8_t> ctbl(sham.begin() + 2, sham.end());
    save("ctbl.iff", ilbm(4, 0, {{fourCC("CTBL"), ctbl}}));
    // PCHG: 12-bit changes on lines 0 and 2, uncompressed.
    std::vector<uint8_t> pchg = be({0, 1, 0, 4}, 2);
    for (uint32_t w : be({0, 0, 0x3F, 0}, 4)) pchg.push_back(uint8_t(w));
    pchg.resize(20, 0);
    for (uint8_t b : be({0xA0000000}, 4)) pchg.push_back(b);
    for (uint8_t b : be({0x0101, 0x1F00, 0x2F0F, 0x0100, 0x3ABC}, 2)) pchg.push_back(b);
    save("pchg.iff", ilbm(5, 0, {{fourCC("PCHG"), pchg}}));
    // An EXIF block as a JPEG's APP1 holds it (after "Exif\0\0"): orientation 6.
    save("exif.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
    // APNGs: a frame in place, over by its alpha; undone by leaving it,
    // clearing it, putting back what was under it.
    TestImage half = filledImage(3, 2, 200, 10, 10);
    for (size_t i = 3; i < half.rgba.size(); i += 4) half.rgba[i] = 128;
    save("moving.png", apngBytes(6, 5, {{filledImage(6, 5, 0, 0, 200)},
                                        {filledImage(2, 2, 0, 200, 0), 1, 1, 1, 10, 2, 0},
                                        {half, 3, 2, 1, 10, 1, 1},
                                        {filledImage(1, 1, 9, 9, 9), 0, 0, 0, 0, 0, 0}}));
    return 0;
}
