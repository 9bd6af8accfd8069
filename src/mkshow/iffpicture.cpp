// SPDX-License-Identifier: GPL-3.0-or-later
// IFF pictures as mkshow reads them, apart from the viewer's reader: a FORM
// "PBM " or "ILBM" that the viewer shows as it is comes back byte for byte
// (its colour cycling and all); any other is decoded whole, in its true
// colours (HAM6 and HAM8, extra half-brite, 24- and 32-bit deep, the
// vertical run-length BODY of Atari ST paint programs, SHAM, CTBL and PCHG
// line palettes, any size) and converted like a photo.
//
// The decision comes from this file's own walk of the FORM rather than the
// viewer's reader: it needs what that reader does not tell (whether every
// chunk lies inside the FORM, whether the BODY holds every row, whether each
// pixel's colour is in the CMAP), and the same walk serves the decoding.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "animation.h"
#include "iff.h"
#include "iffline.h"
#include "readers.h"

namespace {

// Line palettes and the like are small; a chunk claiming more is damaged.
constexpr uint32_t smallChunkLimit = 16u << 20;

struct Walk {
    bool bmhdFound = false, bodyFound = false, tidy = true;
    uint16_t w = 0, h = 0;
    uint8_t planes = 0, masking = 0, compression = 0, xAspect = 0, yAspect = 0;
    std::vector<uint8_t> cmap, sham, ctbl, pchg;
    uint32_t camg = 0;
    long long bodyAt = 0, bodySize = 0;
    long long formStart = 0, formEnd = 0;
    bool pbm = false;
};

bool readAt(FILE* f, long long at, uint8_t* into, size_t n) {
    return fseeko(f, off_t(at), SEEK_SET) == 0 && std::fread(into, 1, n, f) == n;
}

bool readChunk(FILE* f, long long at, uint32_t size, std::vector<uint8_t>& into) {
    if (size > smallChunkLimit) return false;
    into.resize(size);
    return size == 0 || readAt(f, at, into.data(), size);
}

// Walks the chunks, keeping the small ones and where the BODY is. `tidy`
// stays true only when the viewer's own walk meets the same: one BMHD of 20
// bytes before the one BODY, every chunk inside the FORM and the file.
bool walkForm(FILE* f, long long offset, long long fileSize, Walk& walk, std::string& why) {
    uint8_t head[12];
    if (!readAt(f, offset, head, 12) || be32(head) != fourCC("FORM")) {
        why = "damaged IFF file (it ends in its first FORM's header)";
        return false;
    }
    uint32_t type = be32(head + 8);
    if (type != fourCC("PBM ") && type != fourCC("ILBM")) {
        char name[5] = {char(head[8]), char(head[9]), char(head[10]), char(head[11]), 0};
        why = std::string("an IFF file of type \"") + name + "\", not a picture (mkshow reads FORM PBM and ILBM)";
        return false;
    }
    walk.pbm = type == fourCC("PBM ");
    walk.formStart = offset;
    walk.formEnd = offset + 8 + ((long long)be32(head + 4) + 1) / 2 * 2;
    long long end = std::min(walk.formEnd, fileSize);
    if (walk.formEnd > fileSize + (be32(head + 4) & 1)) walk.tidy = false;
    int bmhds = 0, bodies = 0;
    for (long long at = offset + 12; at + 8 <= end;) {
        uint8_t chunk[8];
        if (!readAt(f, at, chunk, 8)) break;
        uint32_t ck = be32(chunk), size = be32(chunk + 4);
        long long data = at + 8, next = data + ((long long)size + 1) / 2 * 2;
        if (data + size > end) walk.tidy = false;
        bool ok = true;
        switch (ck) {
        case fourCC("BMHD"): {
            uint8_t b[20];
            ++bmhds;
            if (size != 20 || bodies) walk.tidy = false;
            if (walk.bmhdFound || size < 20) break;
            if (!readAt(f, data, b, 20)) {
                ok = false;
                break;
            }
            walk.bmhdFound = true;
            walk.w = be16(b), walk.h = be16(b + 2), walk.planes = b[8], walk.masking = b[9], walk.compression = b[10];
            walk.xAspect = b[14], walk.yAspect = b[15];
            break;
        }
        case fourCC("CMAP"): ok = readChunk(f, data, std::min<uint32_t>(size, 768), walk.cmap); break;
        case fourCC("CAMG"):
            if (size >= 4) {
                uint8_t b[4];
                ok = readAt(f, data, b, 4);
                walk.camg = be32(b);
            }
            break;
        case fourCC("SHAM"): ok = readChunk(f, data, size, walk.sham); break;
        case fourCC("CTBL"): ok = readChunk(f, data, size, walk.ctbl); break;
        case fourCC("PCHG"): ok = readChunk(f, data, size, walk.pchg); break;
        case fourCC("BODY"):
            if (++bodies == 1) walk.bodyAt = data, walk.bodySize = std::min<long long>(size, fileSize - data);
            walk.bodyFound = true;
            break;
        default: break;
        }
        if (!ok) {
            why = "damaged IFF picture (a chunk ends past the end of the file)";
            return false;
        }
        at = next;
    }
    if (bmhds != 1 || bodies != 1) walk.tidy = false;
    if (!walk.bmhdFound || !walk.bodyFound) {
        why = std::string("damaged IFF picture (it has no ") + (walk.bmhdFound ? "BODY" : "BMHD") + ")";
        return false;
    }
    return true;
}

// The BODY's bytes in order, through the viewer's byte source; past its end
// (or the file's) it gives 0 and notes the shortfall.
struct Body {
    ByteSource& source;
    long long left;
    bool shortfall = false;
    void read(uint8_t* into, size_t n) {
        size_t want = left > 0 ? size_t(std::min<long long>(left, (long long)n)) : 0;
        size_t got = readBlock(source, into, want);
        left = got < want ? 0 : left - (long long)got;
        if (got < n) {
            shortfall = true;
            std::fill(into + got, into + n, 0);
        }
    }
    int get() {
        uint8_t b;
        read(&b, 1);
        return b;
    }
    // One ByteRun1 row of n bytes, cut at the row's end. A row that takes
    // bytes past the BODY's end falls short, whatever it found there.
    void unpack(uint8_t* into, size_t n) {
        if (shortfall) {
            std::fill(into, into + n, 0);
            return;
        }
        int64_t from = sourceTell(source);
        unpackByteRun1(source, int32_t(n), into, uint32_t(n), exactRowEdge);
        left -= sourceTell(source) - from;
        if (source.eof || left < 0) {
            shortfall = true;
            left = 0;
        }
    }
};

// The vertical run-length BODY (compression 2): for each plane a "VDAT"
// chunk of commands and words that fill the plane column by column, each
// column one word (16 pixels) wide and the picture's height tall.
bool unpackVertical(Body& body, const Walk& walk, std::vector<uint8_t>& planes, std::string& why) {
    size_t rowBytes = (walk.w + 15) / 16 * 2, columns = rowBytes / 2;
    size_t planeSize = rowBytes * walk.h;
    planes.assign(planeSize * walk.planes, 0);
    for (int p = 0; p < walk.planes; ++p) {
        uint8_t head[8];
        body.read(head, 8);
        if (body.shortfall || be32(head) != fourCC("VDAT")) {
            why = "damaged IFF picture (its BODY lacks a VDAT chunk for plane " + std::to_string(p) + ")";
            return false;
        }
        long long size = be32(head + 4);
        std::vector<uint8_t> vdat(size_t(std::min<long long>(size, body.left)));
        body.read(vdat.data(), vdat.size());
        if (size & 1) body.get();
        if (vdat.size() < 2) continue;
        size_t commands = std::min<size_t>(be16(vdat.data()), vdat.size());
        size_t cmd = 2, data = commands, word = 0, total = columns * walk.h;
        uint8_t* plane = &planes[planeSize * p];
        auto put = [&](const uint8_t* w2) {
            if (word >= total) return;
            size_t x = word / walk.h, y = word % walk.h;
            std::memcpy(plane + y * rowBytes + x * 2, w2, 2);
            ++word;
        };
        auto next = [&](uint8_t* w2) {
            if (data + 2 > vdat.size()) return false;
            std::memcpy(w2, &vdat[data], 2);
            data += 2;
            return true;
        };
        uint8_t w2[2];
        while (cmd < commands && word < total) {
            int8_t c = int8_t(vdat[cmd++]);
            size_t count;
            if (c == 0 || c == 1) {
                if (!next(w2)) break;
                count = be16(w2);
            } else {
                count = size_t(c < 0 ? -c : c);
            }
            if (c <= 0) {
                for (size_t i = 0; i < count && next(w2); ++i) put(w2);
            } else if (next(w2)) {
                for (size_t i = 0; i < count; ++i) put(w2);
            }
        }
        if (word < total) body.shortfall = true;
    }
    return true;
}

void planarRow(const uint8_t* row, size_t rowBytes, int planes, int w, uint32_t* values) {
    for (int x = 0; x < w; ++x) {
        uint32_t v = 0;
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        for (int p = 0; p < planes; ++p)
            if (row[size_t(p) * rowBytes + size_t(x >> 3)] & bit) v |= 1u << p;
        values[x] = v;
    }
}

struct Decoded {
    bool shortfall = false;
    uint32_t largestIndex = 0;
};

// Decodes every row: indices (PBM, and ILBM of up to 8 planes) or deep
// values, then colours through the line palette of the row. With `c`
// null, only looks: the shortfall and the largest index used.
bool decodeRows(FILE* f, const Walk& walk, Conversion* c, Decoded& result, std::string& why) {
    if (fseeko(f, off_t(walk.bodyAt), SEEK_SET) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // The source reads on from the BODY, in blocks; the file is the caller's.
    auto source = std::make_unique<ByteSource>();
    sourceOfFile(*source, f, "");
    Body body{*source, walk.bodySize};
    int w = walk.w, h = walk.h;
    int planes = walk.pbm ? 8 : walk.planes;
    bool deep = !walk.pbm && planes > 8;
    bool ham =
        !walk.pbm && !deep && (walk.camg & camgHam) && (planes == 6 || planes == 8 || planes == 5 || planes == 7);
    size_t rowBytes = walk.pbm ? size_t(w + (w & 1)) : size_t((w + 15) / 16 * 2);
    int storedPlanes = walk.pbm ? 1 : planes + (walk.masking == 1 ? 1 : 0);
    std::vector<uint8_t> row(rowBytes * storedPlanes), vertical;
    if (walk.compression == 2) {
        if (walk.pbm) {
            why = "an IFF picture with a compression mkshow does not read (2 in a PBM)";
            return false;
        }
        if (!unpackVertical(body, walk, vertical, why)) return false;
    } else if (walk.compression > 2) {
        why = "an IFF picture with a compression mkshow does not read (" + std::to_string(walk.compression) + ")";
        return false;
    }
    LinePalette palette;
    if (c && !startLinePalette(palette, walk.cmap, walk.camg, planes, walk.sham, walk.ctbl, walk.pchg, h, why))
        return false;
    std::vector<uint32_t> values(static_cast<size_t>(w));
    std::vector<uint8_t> rgba(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        if (walk.compression == 2) {
            size_t planeSize = rowBytes * h;
            for (int p = 0; p < planes; ++p)
                std::memcpy(&row[rowBytes * p], &vertical[planeSize * p + rowBytes * y], rowBytes);
        } else if (walk.compression == 1) {
            body.unpack(row.data(), row.size());
        } else {
            body.read(row.data(), row.size());
        }
        if (walk.pbm)
            for (int x = 0; x < w; ++x) values[x] = row[x];
        else
            planarRow(row.data(), rowBytes, std::min(planes, 32), w, values.data());
        if (!c) {
            for (int x = 0; x < w; ++x) result.largestIndex = std::max(result.largestIndex, values[x]);
            continue;
        }
        const uint8_t* colours = linePaletteFor(palette, y);
        if (deep) {
            for (int x = 0; x < w; ++x) {
                uint32_t v = values[x];
                uint8_t* p = &rgba[size_t(x) * 4];
                p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
                p[3] = planes >= 32 ? uint8_t(v >> 24) : 255;
            }
        } else if (ham) {
            // Each pixel holds one colour or changes one component of the
            // pixel to its left. A change sets the component's upper 4 (HAM6)
            // or 6 (HAM8) bits and keeps the rest, and a row starts from
            // black: as netpbm decodes it.
            int bits = planes - 2;
            uint8_t keep = uint8_t(0xFF >> bits);
            uint8_t r = 0, g = 0, b = 0;
            for (int x = 0; x < w; ++x) {
                uint32_t v = values[x], control = v >> bits, data = v & ((1u << bits) - 1);
                auto modified = [&](uint8_t old) { return uint8_t(data << (8 - bits) | (old & keep)); };
                switch (control) {
                case 0: r = colours[data * 3], g = colours[data * 3 + 1], b = colours[data * 3 + 2]; break;
                case 1: b = modified(b); break;
                case 2: r = modified(r); break;
                default: g = modified(g); break;
                }
                uint8_t* p = &rgba[size_t(x) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const uint8_t* e = &colours[(values[x] & 255) * 3];
                uint8_t* p = &rgba[size_t(x) * 4];
                p[0] = e[0], p[1] = e[1], p[2] = e[2], p[3] = 255;
            }
        }
        addRow(*c, y, rgba.data(), 4);
    }
    result.shortfall = body.shortfall;
    return true;
}

// The viewer shows it as it is: an indexed picture it decodes exactly as
// stored, fitting its 320 x 200 screen, every pixel's colour in the CMAP.
bool showsAsItIs(FILE* f, const Walk& walk) {
    if (!walk.tidy || walk.w < 1 || walk.h < 1 || walk.w > 320 || walk.h > 200 || walk.compression > 1) return false;
    if (!walk.pbm && (walk.planes < 1 || walk.planes > 8 || (walk.camg & (camgHam | camgHalfBrite)))) return false;
    if (walk.pbm && (walk.w & 1)) return false;  // the viewer takes its rows unpadded
    if (!walk.sham.empty() || !walk.ctbl.empty() || !walk.pchg.empty() || walk.cmap.size() < 3) return false;
    if (!walk.pbm && walk.planes == 6 && walk.cmap.size() <= 32 * 3) return false;  // half-brite without CAMG
    Decoded looked;
    std::string why;
    if (!decodeRows(f, walk, nullptr, looked, why)) return false;
    return !looked.shortfall && looked.largestIndex < walk.cmap.size() / 3;
}

}  // namespace

bool readIff(FILE* file, long long offset, Conversion& c, std::vector<uint8_t>& asItIs, std::string& why) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // An animation, as it is or fitted in its own colours.
    if (readIffAnimation(file, offset, c, asItIs, why)) return true;
    if (!why.empty()) return false;
    Walk walk;
    if (!walkForm(file, offset, st.st_size, walk, why)) return false;
    if (showsAsItIs(file, walk)) {
        asItIs.assign(size_t(walk.formEnd - walk.formStart), 0);  // a missing last pad byte stays 0
        size_t have = size_t(std::min<long long>(walk.formEnd, st.st_size) - walk.formStart);
        if (!readAt(file, walk.formStart, asItIs.data(), have)) {
            why = std::strerror(errno ? errno : EIO);
            return false;
        }
        return true;
    }
    // Colour cycling that moves stays true only in the picture's own colours.
    if (fitStillInOwnPalette(file, offset, c, asItIs, why)) return true;
    if (!why.empty()) return false;
    if (!walk.pbm && (walk.planes < 1 || (walk.planes > 8 && walk.planes != 24 && walk.planes != 32))) {
        why = "an IFF picture of " + std::to_string(walk.planes) + " planes, which mkshow does not read";
        return false;
    }
    // Rows the BODY cannot hold would be decoded as nothing only to be
    // refused at the end: said first (a run of ByteRun1 makes at most 128
    // bytes of 2).
    if (walk.compression <= 1) {
        size_t rowBytes = walk.pbm ? size_t(walk.w + (walk.w & 1)) : size_t((walk.w + 15) / 16 * 2);
        size_t row = rowBytes * (walk.pbm ? 1 : walk.planes + (walk.masking == 1 ? 1 : 0));
        double least = double(walk.compression == 1 ? (row + 127) / 128 * 2 : row) * walk.h;
        if (least > double(walk.bodySize)) {
            why = "damaged IFF picture (its BODY ends before its last row)";
            return false;
        }
    }
    SourceShape shape{walk.w, walk.h, 1, 1};
    if (walk.w == 320 && walk.h == 200)
        shape.pixelShape = 5.0 / 6;  // the screen it was made for, whatever its aspect says
    else if (walk.xAspect && walk.yAspect)
        shape.pixelShape = double(walk.xAspect) / walk.yAspect;
    double scale;
    size_t planeBytes = walk.compression == 2 ? size_t((walk.w + 15) / 16 * 2) * walk.h * walk.planes : 0;
    if (!planPicture(c, shape, scale, why) ||
        !startRows(c, walk.w, walk.h, planeBytes + size_t(walk.w) * 48 + walk.pchg.size() * 4, why))
        return false;
    Decoded decoded;
    if (!decodeRows(file, walk, &c, decoded, why)) return false;
    if (decoded.shortfall) {
        why = "damaged IFF picture (its BODY ends before its last row)";
        return false;
    }
    return true;
}
