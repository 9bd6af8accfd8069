// SPDX-License-Identifier: MIT
#include "animwrite.h"

#include <cstring>

// Turns one byte a pixel into bit planes: bit k of a pixel goes to plane k, leftmost pixel in the
// top bit. A pixel of value 5 at x = 10 sets 0x20 in byte 1 of planes 0 and 2 of its row. The
// bitmap starts zeroed, so only set bits are written, and planes past the eighth stay zero.
Bytes planarBitmap(const uint8_t* pixels, uint16_t w, uint16_t h, uint8_t nPlanes) {
    uint32_t planeRowBytes = ilbmPlaneRowBytes(w), rowBytes = planeRowBytes * nPlanes;
    Bytes bitmap(size_t(rowBytes) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t v = pixels[size_t(y) * w + x];
            for (uint32_t k = 0; k < nPlanes && k < 8; ++k)
                if ((v >> k) & 1) bitmap[size_t(y) * rowBytes + k * planeRowBytes + x / 8] |= uint8_t(0x80 >> (x & 7));
        }
    return bitmap;
}

// Finds the rows that differ, skips the stretches between them and sets the rest from `to`. The
// values are pointers into `to`, which must outlive the ops. With single changes in rows 5 and 8
// and differing values, the result is skip 5, unique 4; rows after the last change get no op.
std::vector<ColumnOp> columnOps(const uint8_t* from, const uint8_t* to, uint32_t rowBytes, uint32_t h, uint32_t unit,
                                uint32_t width, uint32_t maxRows, uint32_t maxOps) {
    auto at = [&](const uint8_t* b, uint32_t row) { return b + size_t(row) * rowBytes; };
    auto changed = [&](uint32_t row) { return memcmp(at(from, row), at(to, row), width) != 0; };
    auto equalUnits = [&](uint32_t a, uint32_t b) { return memcmp(at(to, a), at(to, b), width) == 0; };
    (void)unit;
    std::vector<ColumnOp> ops;
    // A long skip is split: 300 rows with maxRows 127 become 127, 127 and 46.
    auto skipRows = [&](uint32_t n) {
        for (; n; n -= std::min(n, maxRows)) ops.push_back({ColumnOp::skip, std::min(n, maxRows), {}});
    };
    // Rows set as they stand from first to end: runs of a value, the rest
    // unique.
    auto setRows = [&](uint32_t first, uint32_t end) {
        for (uint32_t r = first; r < end;) {
            uint32_t run = 1;
            while (r + run < end && run < maxRows && equalUnits(r, r + run)) ++run;
            if (run >= 3) {
                ops.push_back({ColumnOp::same, run, {at(to, r)}});
                r += run;
                continue;
            }
            ColumnOp u{ColumnOp::unique, 0, {}};
            while (r < end && u.rows < maxRows) {
                // Stops before three equal rows so that the next turn makes them a run; a mere
                // pair stays in the unique op. This relies on maxRows being at least 3, so that a
                // run found here is also taken above and each turn moves r on.
                if (r + 2 < end && equalUnits(r, r + 1) && equalUnits(r, r + 2)) break;
                u.values.push_back(at(to, r++));
                ++u.rows;
            }
            ops.push_back(std::move(u));
        }
    };
    uint32_t firstChanged = h, lastChanged = 0;
    for (uint32_t r = 0; r < h; ++r)
        if (changed(r)) {
            firstChanged = std::min(firstChanged, r);
            // One past the last changed row, so the loops below end on a change.
            lastChanged = r + 1;
        }
    if (firstChanged == h) return ops;
    uint32_t row = 0;
    while (row < lastChanged) {
        uint32_t gap = row;
        while (gap < lastChanged && !changed(gap)) ++gap;
        skipRows(gap - row);
        // A region of changes, taking in gaps of up to two rows, which cost
        // less set again than passed over.
        uint32_t end = gap;
        while (end < lastChanged) {
            if (changed(end)) {
                ++end;
                continue;
            }
            uint32_t next = end;
            while (next < lastChanged && !changed(next)) ++next;
            // Changes in rows 5 and 8 share a region, since two rows lie between; changes in rows
            // 5 and 9 do not.
            if (next - end > 2) break;
            end = next;
        }
        setRows(gap, end);
        row = end;
    }
    // Too many ops: the list is rebuilt as one region from the first change to the last, setting
    // unchanged rows too instead of skipping them.
    if (ops.size() > maxOps) {
        ops.clear();
        skipRows(firstChanged);
        setRows(firstChanged, lastChanged);
    }
    return ops;
}

// The data opens with 64 bytes of big-endian pointers, four for each plane, counted from the start
// of the data; the first plane stored begins at 64. Each plane then holds its columns from left to
// right.
Bytes byteVerticalDelta(const uint8_t* from, const uint8_t* to, uint16_t w, uint16_t h, uint8_t nPlanes) {
    uint32_t planeRowBytes = ilbmPlaneRowBytes(w), rowBytes = planeRowBytes * nPlanes;
    Bytes out(64, 0);
    for (uint32_t k = 0; k < nPlanes && k < 8; ++k) {
        Bytes plane;
        bool any = false;
        for (uint32_t j = 0; j < planeRowBytes; ++j) {
            size_t column = k * planeRowBytes + j;
            // The limits follow from the encoding: a column's op count is one byte, and a row
            // count has seven bits beside the 0x80 flag.
            std::vector<ColumnOp> ops = columnOps(from + column, to + column, rowBytes, h, 1, 1, 127, 255);
            // Written even when 0, as the columns are told apart only by their order.
            plane.push_back(uint8_t(ops.size()));
            for (const ColumnOp& op : ops) {
                if (op.kind == ColumnOp::skip) {
                    plane.push_back(uint8_t(op.rows));
                } else if (op.kind == ColumnOp::same) {
                    // A zero byte marks a run, which works because a skip is never of zero rows.
                    plane.push_back(0);
                    plane.push_back(uint8_t(op.rows));
                    plane.push_back(*op.values[0]);
                } else {
                    // Three rows give 0x83, then their three bytes.
                    plane.push_back(uint8_t(0x80 | op.rows));
                    for (const uint8_t* v : op.values) plane.push_back(*v);
                }
            }
            any = any || !ops.empty();
        }
        // A plane without changes keeps pointer 0 and its column counts are dropped.
        if (!any) continue;
        uint32_t pointer = uint32_t(out.size());
        for (int i = 0; i < 4; ++i) out[4 * k + i] = uint8_t(pointer >> (24 - 8 * i));
        out.insert(out.end(), plane.begin(), plane.end());
    }
    return out;
}

Bytes animHeader(uint8_t operation, uint16_t w, uint16_t h, uint32_t relTime, uint8_t interleave, uint32_t bits) {
    Bytes b;
    b.push_back(operation);
    b.push_back(0);
    putBE16(b, w);
    putBE16(b, h);
    putBE16(b, 0);
    putBE16(b, 0);
    putBE32(b, 0);
    putBE32(b, relTime);
    b.push_back(interleave);
    b.push_back(0);
    putBE32(b, bits);
    // The fields take 24 bytes; the rest is zero padding.
    b.resize(40, 0);
    return b;
}

Bytes makeAnimForm(const AnimPlan& plan) {
    size_t n = plan.frames.size();
    std::vector<Bytes> bitmaps;
    for (const uint8_t* f : plan.frames) bitmaps.push_back(planarBitmap(f, plan.w, plan.h, plan.nPlanes));
    auto delayOf = [&](size_t frame) -> uint16_t {
        if (plan.delays.empty()) return 6;
        // With delays 6 and 12, frame 4 gets 12.
        return plan.delays[std::min(frame, plan.delays.size() - 1)];
    };
    Bytes form = beginForm(fourCC("ANIM"));
    IffPicture first;
    first.w = plan.w;
    first.h = plan.h;
    first.nPlanes = plan.nPlanes;
    first.pixels = n ? plan.frames[0] : nullptr;
    first.palette = plan.palette;
    first.paletteBytes = plan.paletteBytes;
    if (n) {
        Bytes ilbm = formWith(first, fourCC("ILBM"), plan.extra);
        form.insert(form.end(), ilbm.begin(), ilbm.end());
    }
    // Frames 1 to n - 1, then 0 and 1 again; each changes the frame two
    // before it (at the start, both bitmaps hold the first frame). A frame's
    // ANHD gives the time since the one before.
    std::vector<size_t> sequence;
    for (size_t t = 0; t < n; ++t) sequence.push_back(t);
    // Three frames give 0, 1, 2, 0, 1. The two bitmaps then hold frames 0 and 1 again, just what
    // the changes for frame 2 expect.
    if (n >= 2) sequence.insert(sequence.end(), {0, 1});
    for (size_t t = 1; t < sequence.size(); ++t) {
        size_t base = t >= 2 ? sequence[t - 2] : 0;
        Bytes frame = beginForm(fourCC("ILBM"));
        // Interleave 0 stands for the usual two frames back, matching base.
        appendChunk(frame, fourCC("ANHD"), animHeader(5, plan.w, plan.h, delayOf(sequence[t - 1]), 0, 0));
        appendChunk(frame, fourCC("DLTA"),
                    byteVerticalDelta(bitmaps[base].data(), bitmaps[sequence[t]].data(), plan.w, plan.h, plan.nPlanes));
        finishForm(frame);
        form.insert(form.end(), frame.begin(), frame.end());
    }
    finishForm(form);
    return form;
}
