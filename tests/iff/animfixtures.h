// SPDX-License-Identifier: MIT
#pragma once
// Small animations of every kind the reader plays, written here: FORM ANIM
// of each delta operation (0, 5, 7, 8), one or two buffers, a CMAP a frame,
// a damaged or an unknown delta; and DOS Large Page files.
#include <cstring>
#include <vector>

#include "animwrite.h"
#include "iff.h"

// Frames of moving shapes in colours 0 to (1 << nPlanes) - 1.
inline std::vector<Bytes> movingFrames(int count, uint16_t w, uint16_t h, int nPlanes, int seed = 0) {
    std::vector<Bytes> frames;
    int colours = 1 << nPlanes;
    for (int f = 0; f < count; ++f) {
        Bytes p(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                int v = int((x / 16 + y / 16 + seed) % 3);  // a still backdrop
                int bx = 10 + f * 23, by = 5 + f * 11;     // a moving box
                if (x >= uint32_t(bx) && x < uint32_t(bx + 60) && y >= uint32_t(by) && y < uint32_t(by + 40))
                    v = 3 + (f + int(x / 7)) % (colours - 3);
                if ((x + 2 * y + f * 5) % 97 == 0) v = (f * 7 + int(x)) % colours;  // specks
                p[size_t(y) * w + x] = uint8_t(v);
            }
        frames.push_back(std::move(p));
    }
    return frames;
}

// 8-bit colours whose low two bits are set, so a 6-bit reading shows.
inline Bytes oddPalette(int entries, int seed = 0) {
    Bytes pal(size_t(entries) * 3);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t((i * 37 + 11 + seed * 53) % 256 | 3);
    return pal;
}

// Operation 7 (bits bit 0: longs) or 8 changes from one bitmap to another.
inline Bytes verticalDelta(int operation, bool longs, const uint8_t* from, const uint8_t* to, uint16_t w, uint16_t h,
                           uint8_t nPlanes) {
    uint32_t planeRowBytes = ilbmPlaneRowBytes(w), rowBytes = planeRowBytes * nPlanes;
    uint32_t unit = longs ? 4 : 2, columns = (planeRowBytes + unit - 1) / unit;
    Bytes out(operation == 7 ? 64 : 32, 0);
    auto putUnit = [&](Bytes& b, uint32_t v) { longs ? putBE32(b, v) : putBE16(b, uint16_t(v)); };
    auto putValue = [&](Bytes& b, const uint8_t* v, uint32_t width) {
        for (uint32_t i = 0; i < unit; ++i) b.push_back(i < width ? v[i] : 0);
    };
    auto setPointer = [&](uint32_t slot, uint32_t value) {
        for (int i = 0; i < 4; ++i) out[4 * slot + i] = uint8_t(value >> (24 - 8 * i));
    };
    for (uint32_t k = 0; k < nPlanes; ++k) {
        Bytes ops, data;
        bool any = false;
        for (uint32_t j = 0; j < columns; ++j) {
            uint32_t width = std::min(unit, planeRowBytes - j * unit);
            size_t column = k * planeRowBytes + j * unit;
            uint32_t maxRows = operation == 7 ? 127 : 0x7FFF;
            std::vector<ColumnOp> col = columnOps(from + column, to + column, rowBytes, h, unit, width, maxRows, 255);
            any = any || !col.empty();
            if (operation == 7) {
                ops.push_back(uint8_t(col.size()));
                for (const ColumnOp& op : col) {
                    if (op.kind == ColumnOp::skip) {
                        ops.push_back(uint8_t(op.rows));
                    } else if (op.kind == ColumnOp::same) {
                        ops.insert(ops.end(), {0, uint8_t(op.rows)});
                        putValue(data, op.values[0], width);
                    } else {
                        ops.push_back(uint8_t(0x80 | op.rows));
                        for (const uint8_t* v : op.values) putValue(data, v, width);
                    }
                }
            } else {
                putUnit(ops, uint32_t(col.size()));
                for (const ColumnOp& op : col) {
                    if (op.kind == ColumnOp::skip) {
                        putUnit(ops, op.rows);
                    } else if (op.kind == ColumnOp::same) {
                        putUnit(ops, 0);
                        putUnit(ops, op.rows);
                        putValue(ops, op.values[0], width);
                    } else {
                        putUnit(ops, (longs ? 0x80000000u : 0x8000u) | op.rows);
                        for (const uint8_t* v : op.values) putValue(ops, v, width);
                    }
                }
            }
        }
        if (!any) continue;
        setPointer(k, uint32_t(out.size()));
        out.insert(out.end(), ops.begin(), ops.end());
        if (operation == 7) {
            setPointer(8 + k, uint32_t(out.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    // FFmpeg takes no operation 8 op from the last four bytes of a DLTA.
    if (operation == 8) out.resize(out.size() + 4, 0);
    return out;
}

struct AnimCase {
    uint16_t w = 320, h = 200;
    uint8_t nPlanes = 5;
    int operation = 5;  // 0: whole BODYs
    bool longs = false;
    uint8_t interleave = 0;
    int frames = 6;
    int cmapAt = -1;          // a frame whose FORM brings new colours
    int damageAt = -1;        // a frame whose delta points past its end
    int unknownAt = -1;       // a frame of operation 4
    bool loopFrames = true;   // the two frames back to the first two
    std::vector<Chunk> firstChunks = {};  // more chunks of the first ILBM (colour cycling), before its BODY
};

// A FORM ANIM of the case. Changes go onto the frame two back (interleave
// 0 or 2) or one back.
inline Bytes makeAnimCase(const AnimCase& c, std::vector<Bytes>* shown = nullptr) {
    std::vector<Bytes> frames = movingFrames(c.frames, c.w, c.h, c.nPlanes);
    Bytes palette = oddPalette(1 << c.nPlanes), later = oddPalette(1 << c.nPlanes, 1);
    std::vector<size_t> sequence;
    for (int t = 0; t < c.frames; ++t) sequence.push_back(size_t(t));
    if (c.loopFrames) sequence.insert(sequence.end(), {0, 1});
    std::vector<Bytes> bitmaps;
    for (const Bytes& f : frames) bitmaps.push_back(planarBitmap(f.data(), c.w, c.h, c.nPlanes));
    Bytes form = beginForm(fourCC("ANIM"));
    IffPicture first;
    first.w = c.w;
    first.h = c.h;
    first.nPlanes = c.nPlanes;
    first.pixels = frames[0].data();
    first.palette = palette.data();
    first.paletteBytes = palette.size();
    Bytes ilbm = formWith(first, fourCC("ILBM"), c.firstChunks);
    form.insert(form.end(), ilbm.begin(), ilbm.end());
    size_t back = c.interleave == 1 ? 1 : 2;
    for (size_t t = 1; t < sequence.size(); ++t) {
        size_t base = t >= back ? sequence[t - back] : 0;
        const uint8_t* from = bitmaps[base].data();
        const uint8_t* to = bitmaps[sequence[t]].data();
        int op = int(t) == c.unknownAt ? 4 : c.operation;
        Bytes frame = beginForm(fourCC("ILBM"));
        appendChunk(frame, fourCC("ANHD"), animHeader(uint8_t(op), c.w, c.h, 2 + uint32_t(t % 3), c.interleave,
                                                      c.longs ? 1 : 0));
        if (int(t) == c.cmapAt) appendChunk(frame, fourCC("CMAP"), later);
        if (op == 0) {
            IffPicture p = first;
            p.pixels = frames[sequence[t]].data();
            appendChunk(frame, fourCC("BODY"), ilbmBody(p));
        } else {
            Bytes delta = op == 5 ? byteVerticalDelta(from, to, c.w, c.h, c.nPlanes)
                                  : verticalDelta(op, c.longs, from, to, c.w, c.h, c.nPlanes);
            if (int(t) == c.damageAt) {
                // Plane 0's list past the end of the chunk.
                uint32_t past = uint32_t(delta.size()) + 100;
                for (int i = 0; i < 4; ++i) delta[i] = uint8_t(past >> (24 - 8 * i));
            }
            appendChunk(frame, fourCC("DLTA"), delta);
        }
        finishForm(frame);
        form.insert(form.end(), frame.begin(), frame.end());
    }
    finishForm(form);
    if (shown)
        for (size_t t : sequence) shown->push_back(frames[t]);
    return form;
}

// A DOS Large Page file of the frames (w * h pixels each): one record a
// frame of the changes from the one before (an empty record for a frame
// that does not change), recordsPerPage records to a 64 KiB page, and with
// lastDelta a record more that leads from the last frame back to the first.
inline Bytes makeLargePage(const std::vector<Bytes>& frames, uint16_t w, uint16_t h, const Bytes& palette,
                           uint16_t fps, bool lastDelta, uint32_t recordsPerPage = 1000) {
    auto le16 = [](Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto record = [&](const Bytes& from, const Bytes& to) {
        if (from == to) return Bytes{};
        Bytes r{0x42, 0, 0, 0};
        size_t n = to.size();
        for (size_t i = 0; i < n;) {
            size_t same = 0;
            while (i + same < n && from[i + same] == to[i + same] && same < 0x7FFF) ++same;
            if (i + same == n) break;
            if (same) {
                if (same < 128) {
                    r.push_back(uint8_t(0x80 | same));
                } else {
                    r.push_back(0x80);
                    le16(r, uint32_t(same));
                }
                i += same;
                continue;
            }
            size_t run = 1;
            while (i + run < n && to[i + run] == to[i] && run < 0x3FFF) ++run;
            if (run >= 3) {
                if (run < 256) {
                    r.insert(r.end(), {0, uint8_t(run), to[i]});
                } else {
                    r.push_back(0x80);
                    le16(r, 0xC000 | uint32_t(run));
                    r.push_back(to[i]);
                }
                i += run;
                continue;
            }
            size_t dump = 0;
            while (i + dump < n && dump < 0x3FFF && from[i + dump] != to[i + dump] &&
                   !(i + dump + 2 < n && to[i + dump] == to[i + dump + 1] && to[i + dump] == to[i + dump + 2]))
                ++dump;
            if (dump == 0) dump = 1;
            if (dump < 128) {
                r.push_back(uint8_t(dump));
            } else {
                r.push_back(0x80);
                le16(r, 0x8000 | uint32_t(dump));
            }
            r.insert(r.end(), to.begin() + long(i), to.begin() + long(i + dump));
            i += dump;
        }
        r.insert(r.end(), {0x80, 0, 0});
        return r;
    };
    std::vector<Bytes> records;
    Bytes blank(size_t(w) * h, 0);
    for (size_t f = 0; f < frames.size(); ++f) records.push_back(record(f ? frames[f - 1] : blank, frames[f]));
    if (lastDelta) records.push_back(record(frames.back(), frames[0]));
    uint32_t pages = uint32_t((records.size() + recordsPerPage - 1) / recordsPerPage);

    Bytes out(2816, 0);
    memcpy(out.data(), "LPF ", 4);
    auto set16 = [&](size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    set16(4, 256);
    set16(6, pages);
    set16(8, uint32_t(records.size()));
    set16(12, recordsPerPage);
    set16(14, 1280);
    memcpy(out.data() + 16, "ANIM", 4);
    set16(20, w);
    set16(22, h);
    out[26] = lastDelta;
    out[27] = lastDelta;
    out[29] = 1;
    out[31] = 1;
    set16(64, uint32_t(frames.size()));
    set16(68, fps);
    for (size_t i = 0; i < 256 && 3 * i + 2 < palette.size(); ++i) {
        out[256 + 4 * i] = palette[3 * i + 2];
        out[256 + 4 * i + 1] = palette[3 * i + 1];
        out[256 + 4 * i + 2] = palette[3 * i];
    }
    for (uint32_t p = 0; p < pages; ++p) {
        uint32_t base = p * recordsPerPage, count = std::min<uint32_t>(recordsPerPage, uint32_t(records.size()) - base);
        Bytes page;
        le16(page, base);
        le16(page, count);
        uint32_t bytes = 0;
        for (uint32_t r = 0; r < count; ++r) bytes += uint32_t(records[base + r].size());
        le16(page, bytes + 2 * count);
        le16(page, 0);
        for (uint32_t r = 0; r < count; ++r) le16(page, uint32_t(records[base + r].size()));
        for (uint32_t r = 0; r < count; ++r) page.insert(page.end(), records[base + r].begin(), records[base + r].end());
        set16(1280 + 6 * p, base);
        set16(1280 + 6 * p + 2, count);
        set16(1280 + 6 * p + 4, bytes + 2 * count);
        // Every page but the last fills its 64 KiB.
        if (p + 1 < pages) page.resize(0x10000, 0);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

// A Large Page file as a show carries it: FORM, its size, its bytes.
inline Bytes wrappedLargePage(const Bytes& lpf) {
    Bytes out;
    putBE32(out, fourCC("FORM"));
    putBE32(out, uint32_t(lpf.size()));
    out.insert(out.end(), lpf.begin(), lpf.end());
    if (lpf.size() & 1) out.push_back(0);
    return out;
}
