// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include <zlib.h>

namespace {

// Byte by byte: GCC 12 takes vector::insert of a list for an overflow.
void add(HostileBytes& b, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b.push_back(v);
}

// Keeps the low 16 bits and drops the rest: a frame 65537 wide would be written as 1.
void le16(HostileBytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void le32(HostileBytes& b, uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
void be16(HostileBytes& b, unsigned v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// Bits first bit highest, with a JPEG's 0xFF 0x00 after each 0xFF.
struct JpegBits {
    HostileBytes& out;
    uint32_t acc = 0;
    int n = 0;
    // Zero bits write nothing, which the shortest end-of-block run relies on: its code has no
    // extra bits.
    void put(uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = acc << 1 | ((v >> i) & 1);
            if (++n == 8) byte();
        }
    }
    void byte() {
        out.push_back(uint8_t(acc));
        if (uint8_t(acc) == 0xFF) out.push_back(0);
        acc = 0, n = 0;
    }
    // Fills the last byte with ones, and adds nothing on a byte boundary. A scan must end with
    // this, since bits still in `acc` are never written and the next marker has to start on a
    // whole byte.
    void pad() {
        while (n) put(1, 1);
    }
};

// Bits first bit lowest, in a GIF's sub-blocks of up to 255 bytes.
struct GifBits {
    HostileBytes data;
    uint64_t acc = 0;
    int n = 0;
    // Fewer than 8 bits stay behind between calls. At 3 bits each, codes 4, 0, 6 give acc = 0x184:
    // byte 0x84 goes out, and a 1 waits as the lowest bit of the next.
    void put(uint32_t code, int bits) {
        acc |= uint64_t(code) << n;
        n += bits;
        while (n >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8, n -= 8;
        }
    }
    void flush() {
        if (n) data.push_back(uint8_t(acc));
        acc = 0, n = 0;
    }
};

}  // namespace

// Headers, masks, palette and pixels, just as handed over: rows are not padded here, nor is the
// pixels' length checked against w and h, so a caller can make the two disagree.
HostileBytes bmpFile(int w, int h, int bits, int compression, const HostileBytes& palette, const HostileBytes& pixels,
                     const std::vector<uint32_t>& masks) {
    // Where the pixels start: 14 + 40 + 1024 = 1078 with a full palette, 14 + 40 + 12 = 66 with
    // three masks.
    uint32_t at = uint32_t(14 + 40 + masks.size() * 4 + palette.size());
    HostileBytes b{'B', 'M'};
    le32(b, uint32_t(at + pixels.size()));
    le32(b, 0);
    le32(b, at);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) le32(b, v);
    le16(b, 1);
    le16(b, unsigned(bits));
    for (uint32_t v : {uint32_t(compression), uint32_t(pixels.size()), 0u, 0u, 0u, 0u}) le32(b, v);
    for (uint32_t m : masks) le32(b, m);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

HostileBytes bmpLongLiteral(int width, int height) {
    // Absolute mode: 0, then the count; 255 pixels, padded to 256 bytes.
    HostileBytes palette(1024, 0), runs{0, 255};
    for (int i = 0; i < 256; ++i) runs.push_back(uint8_t(i % 7));
    // Entries are four bytes, blue first, so entry n starts at 4n. The literal uses 0 to 6; those
    // not set here stay black.
    palette[4] = 200, palette[5] = 100, palette[6] = 50;   // entry 1
    palette[24] = 30, palette[25] = 220, palette[26] = 90;  // entry 6
    // End of bitmap: the one literal is all the data there is, whatever size the header gives.
    add(runs, {0, 1});
    return bmpFile(width, height, 8, 1, palette, runs);
}

HostileBytes bmpMasked(int w, int h, uint32_t red, uint32_t green, uint32_t blue, uint32_t pixel) {
    HostileBytes pixels;
    for (int i = 0; i < w * h; ++i) le32(pixels, pixel);
    return bmpFile(w, h, 32, 3, {}, pixels, {red, green, blue});
}

// Always 126 bytes long. The 64 bytes of pixels are enough for 32 x 16 at one bit each; anything
// larger claims more than the file holds.
HostileBytes bmpClaiming(int w, int h) { return bmpFile(w, h, 1, 0, HostileBytes(8, 0), HostileBytes(64, 0)); }

HostileBytes bmpRuns(int w, int h, int runs) {
    HostileBytes palette(1024, 0), data;
    palette[4] = 255;
    for (int y = 0; y < h; ++y) {
        // Each pair is 255 pixels of entry 1, with no regard to the width: 3 runs put 765 pixels
        // on a row, even one of 100.
        for (int r = 0; r < runs; ++r) add(data, {255, 1});
        add(data, {0, 0});
    }
    add(data, {0, 1});
    return bmpFile(w, h, 8, 1, palette, data);
}

HostileBytes progressiveJpeg(int w, int h, int acScans) {
    // All quantisation steps 1.
    HostileBytes b;
    b.reserve(4096);
    add(b, {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0});
    b.resize(b.size() + 64, 1);
    // Progressive, 8 bits, one component.
    add(b, {0xFF, 0xC2, 0, 11, 8});
    be16(b, unsigned(h));
    be16(b, unsigned(w));
    add(b, {1, 1, 0x11, 0});
    // DC: one code, "0", for a difference of 0. AC: the 15 end-of-block runs
    // EOB0 .. EOB14, four bits each, code r for EOBr.
    add(b, {0xFF, 0xC4, 0, 20, 0x00, 1});
    // Fifteen more counts of zero, then the one symbol, 0.
    b.resize(b.size() + 16, 0);
    // Length 34 = 2 + 1 + 16 counts + 15 symbols. Fifteen is all that four bits allow, as JPEG
    // keeps the code of all ones out of use.
    add(b, {0xFF, 0xC4, 0, 34, 0x10, 0, 0, 0, 15});
    b.resize(b.size() + 12, 0);
    for (int r = 0; r < 15; ++r) b.push_back(uint8_t(r << 4));
    size_t blocks = size_t((w + 7) / 8) * size_t((h + 7) / 8);
    add(b, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x00});
    {
        JpegBits bits{b};
        for (size_t i = 0; i < blocks; ++i) bits.put(0, 1);
        bits.pad();
    }
    for (int s = 0; s < acScans; ++s) {
        // Coefficients 1 to 63, their 13 lowest bits left for later scans.
        add(b, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0x0D});
        JpegBits bits{b};
        // EOBr with its r extra bits covers 2^r to 2^(r+1) - 1 blocks, so the largest r that fits
        // is taken. For 100 blocks r is 6 and the extra bits hold 100 - 64 = 36: ten bits for the
        // whole scan. Above 32767 blocks it takes several runs.
        for (size_t left = blocks; left > 0;) {
            int r = 0;
            while (r < 14 && (size_t(2) << r) <= left) ++r;
            size_t run = std::min(left, (size_t(2) << r) - 1);
            bits.put(uint32_t(r), 4);
            bits.put(uint32_t(run - (size_t(1) << r)), r);
            left -= run;
        }
        bits.pad();
    }
    add(b, {0xFF, 0xD9});
    return b;
}

HostileBytes gifFrame(int screenW, int screenH, int frameW, int frameH, bool interlaced) {
    HostileBytes b{'G', 'I', 'F', '8', '9', 'a'};
    le16(b, unsigned(screenW));
    le16(b, unsigned(screenH));
    // A table of four colours: black, white, red, blue.
    add(b, {0x81, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0x2C, 0, 0, 0, 0});
    le16(b, unsigned(frameW));
    le16(b, unsigned(frameH));
    b.push_back(interlaced ? 0x40 : 0);
    // The smallest code size, 2 bits for four colours; the clear, end and first free codes below
    // follow from it, as does the starting width of 3.
    b.push_back(2);
    // LZW as giflib writes it, on pixels all 0: after a clear, each code
    // stands for one 0 more than the one before, so n codes cover about n²/2
    // pixels. Codes grow a bit when the next free one reaches the width.
    const uint32_t clear = 4, end = 5, first = 6, largest = 4095;
    uint32_t next = first, width = 3;
    GifBits bits;
    auto output = [&](uint32_t code) {
        bits.put(code, int(width));
        // Tested before the caller raises `next`, because a decoder adds its entries one code
        // behind: code 7 still goes out in 3 bits, and the one after it in 4.
        if (next >= (1u << width) && width < 12) ++width;
    };
    output(clear);
    // The frame needs at least one pixel, as the first is taken off before the loop.
    uint64_t left = uint64_t(frameW) * uint64_t(frameH);
    uint64_t longest = 1;  // the longest run of 0 with a code since the clear
    --left;
    // `left` leaves out the pixel that starts the current code. Ten pixels become codes 0, 6, 7,
    // 8, for runs of 1 + 2 + 3 + 4.
    for (;;) {
        uint64_t take = std::min(longest - 1, left);
        left -= take;
        uint64_t length = 1 + take;
        output(length == 1 ? 0 : uint32_t(first + length - 2));
        if (left == 0) break;
        if (next >= largest) {
            // The clear itself goes out at the old width, so the reset must come after it.
            output(clear);
            next = first, width = 3, longest = 1;
        } else {
            ++next;
            longest = length + 1;
        }
        --left;
    }
    output(end);
    bits.flush();
    for (size_t at = 0; at < bits.data.size(); at += 255) {
        size_t n = std::min<size_t>(255, bits.data.size() - at);
        b.push_back(uint8_t(n));
        b.insert(b.end(), bits.data.begin() + long(at), bits.data.begin() + long(at + n));
    }
    add(b, {0, 0x3B});
    return b;
}

HostileBytes tiffStrips(int w, int h, int rowsPerStrip) {
    // The strips first, each black rows through Deflate.
    std::vector<HostileBytes> strips;
    std::vector<uint8_t> zeros(size_t(1) << 20, 0);
    for (int top = 0; top < h; top += rowsPerStrip) {
        size_t raw = size_t(w) * 3 * size_t(std::min(rowsPerStrip, h - top));
        z_stream z{};
        // Z_RLE looks for matches only one byte back, which is all that rows of zeros need.
        deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE);
        HostileBytes out;
        uint8_t buffer[1 << 16];
        // One buffer of zeros is fed again and again, so a strip may be far larger than it. The
        // last piece goes in with Z_FINISH.
        while (raw > 0 || z.avail_in > 0) {
            if (z.avail_in == 0) {
                size_t n = std::min(raw, zeros.size());
                z.next_in = zeros.data();
                z.avail_in = uInt(n);
                raw -= n;
            }
            int flush = raw == 0 ? Z_FINISH : Z_NO_FLUSH;
            // Runs until the output buffer is not filled; with Z_FINISH that also brings out the
            // stream's end, as the outer loop does not come round again.
            do {
                z.next_out = buffer;
                z.avail_out = sizeof buffer;
                deflate(&z, flush);
                out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        strips.push_back(std::move(out));
    }
    HostileBytes b{'I', 'I', 42, 0};
    size_t data = 8, arrays = data;
    for (const auto& s : strips) arrays += s.size();
    // Keeps what follows on an even offset; the padding byte added after the strips must match
    // this.
    arrays += arrays & 1;
    // After the strips: the three bits-per-sample, the offsets, the counts, the directory.
    size_t bitsAt = arrays, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips.size(),
           ifdAt = countsAt + 4 * strips.size();
    // The directory's place is written before anything it depends on, so the appends below must
    // keep to the layout worked out above. One strip of 101 bytes gives 110, 116, 120 and 124.
    le32(b, uint32_t(ifdAt));
    for (const auto& s : strips) b.insert(b.end(), s.begin(), s.end());
    if (b.size() & 1) b.push_back(0);
    for (int i = 0; i < 3; ++i) le16(b, 8);
    size_t at = data;
    for (const auto& s : strips) le32(b, uint32_t(at)), at += s.size();
    for (const auto& s : strips) le32(b, uint32_t(s.size()));
    auto entry = [&](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
        le16(b, tag);
        le16(b, type);
        le32(b, count);
        if (type == 3 && count == 1) {
            le16(b, value);
            le16(b, 0);
        } else {
            le32(b, value);
        }
    };
    // A single offset or count fits in the entry's own four bytes and must stand there; more are
    // reached through the arrays' offsets.
    bool one = strips.size() == 1;
    // The number of entries below, which TIFF wants in rising order of tag; change both together.
    le16(b, 10);
    entry(256, 4, 1, uint32_t(w));
    entry(257, 4, 1, uint32_t(h));
    entry(258, 3, 3, uint32_t(bitsAt));
    entry(259, 3, 1, 8);  // Deflate
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, uint32_t(strips.size()), one ? uint32_t(data) : uint32_t(offsetsAt));
    entry(277, 3, 1, 3);
    entry(278, 4, 1, uint32_t(rowsPerStrip));
    entry(279, 4, uint32_t(strips.size()), one ? uint32_t(strips[0].size()) : uint32_t(countsAt));
    entry(284, 3, 1, 1);
    le32(b, 0);
    return b;
}
