// SPDX-License-Identifier: MIT
#include "iffwrite.h"

#include <algorithm>
#include <cstring>

#include "settings.h"

// Fills choice from the row's end, then walks forward emitting the packets it names. For A A A B,
// cost[3] is 2, so a run of three costs 4 against 5 for one literal, and the output is 254, A, 0,
// B. An empty row appends nothing.
void packByteRun1(const uint8_t* data, size_t n, Bytes& out) {
    // Shortest packing by dynamic programming from the row's end: cost[i] is
    // the fewest bytes that encode data[i..n). A literal of 1..128 bytes ending
    // before k costs 1 + (k - i) + cost[k]; a run of 2..128 equal bytes, 2 +
    // cost[k]. Both ranges of k slide towards the start with i, so a queue
    // of increasing values gives each minimum at once: linear in the row. On
    // a tie the shorter packet wins, and a run over a literal.
    // Kept for the thread's next row: a picture packs hundreds of them, and
    // threads packing side by side would otherwise queue at the allocator.
    thread_local std::vector<uint32_t> cost, lit, run;
    thread_local std::vector<int16_t> choice;  // > 0 literal of that length, < 0 run
    // cost[n] = 0 is the base of the whole pass, so an earlier row's values must go. lit and run
    // need no clearing: their entries are written before they are read.
    cost.assign(n + 1, 0);
    choice.assign(n + 1, 0);
    lit.resize(n + 1);
    run.resize(n + 1);
    size_t litHead = 0, litTail = 0, runHead = 0, runTail = 0;
    // Leaves out the 1 - i of a literal's cost: it is the same for every k, so the queue's order
    // stays valid as i moves.
    auto litValue = [&](size_t k) { return uint32_t(k) + cost[k]; };
    for (size_t i = n; i-- > 0;) {
        // k = i + 1 joins the literals' range, k past i + 128 leaves it.
        while (litTail > litHead && litValue(lit[litTail - 1]) >= litValue(i + 1)) --litTail;
        lit[litTail++] = uint32_t(i + 1);
        // i drops by one a step and the queued k all differ, so at most one goes out of reach; the
        // i + 1 just added keeps the queue from running empty.
        if (lit[litHead] > i + 128) ++litHead;
        if (i + 1 < n && data[i + 1] == data[i]) {
            // Inside a run, k = i + 2 joins; a run stops at the run's end.
            while (runTail > runHead && cost[run[runTail - 1]] >= cost[i + 2]) --runTail;
            run[runTail++] = uint32_t(i + 2);
            if (run[runHead] > i + 128) ++runHead;
        } else {
            // No run from here or further left can cross this change of byte, so the queued ends
            // are of no more use.
            runHead = runTail = 0;
        }
        uint32_t best = litValue(lit[litHead]) + 1 - uint32_t(i);
        int16_t pick = int16_t(lit[litHead] - i);
        if (runTail > runHead && 2 + cost[run[runHead]] <= best) {
            best = 2 + cost[run[runHead]];
            pick = int16_t(-int(run[runHead] - i));
        }
        cost[i] = best;
        choice[i] = pick;
    }
    for (size_t i = 0; i < n;) {
        int len = choice[i];
        if (len < 0) {
            // A run of 2 gives 255, one of 128 gives 129; the value 128 is never written.
            out.push_back(uint8_t(257 + len));
            out.push_back(data[i]);
            i += size_t(-len);
        } else {
            out.push_back(uint8_t(len - 1));
            out.insert(out.end(), data + i, data + i + len);
            i += size_t(len);
        }
    }
}

void putBE16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putBE32(Bytes& out, uint32_t v) {
    putBE16(out, uint16_t(v >> 16));
    putBE16(out, uint16_t(v));
}

void appendChunk(Bytes& out, uint32_t ckID, const uint8_t* data, size_t size) {
    putBE32(out, ckID);
    putBE32(out, uint32_t(size));
    if (size) out.insert(out.end(), data, data + size);
    // The pad byte is not counted in the chunk's size field: 5 bytes of data give size 5 and take
    // 6.
    if (size & 1) out.push_back(0);
}

Bytes beginForm(uint32_t formType) {
    Bytes form;
    putBE32(form, fourCC("FORM"));
    putBE32(form, 0);
    putBE32(form, formType);
    return form;
}

void finishForm(Bytes& form) {
    // Needs the 8 bytes of id and size to be there. Straight after beginForm the size is 4; chunks
    // appended later need another call.
    uint32_t size = uint32_t(form.size() - 8);
    for (int i = 0; i < 4; ++i) form[4 + i] = uint8_t(size >> (24 - 8 * i));
}

Bytes bitMapHeaderBytes(const BitMapHeader& b) {
    Bytes out;
    putBE16(out, b.w);
    putBE16(out, b.h);
    putBE16(out, uint16_t(b.x));
    putBE16(out, uint16_t(b.y));
    out.insert(out.end(), {b.nPlanes, b.masking, b.compression, b.pad1});
    putBE16(out, b.transparentColor);
    out.insert(out.end(), {b.xAspect, b.yAspect});
    putBE16(out, uint16_t(b.pageWidth));
    putBE16(out, uint16_t(b.pageHeight));
    return out;
}

BitMapHeader bitMapHeaderFor(const IffPicture& pic, uint32_t formType) {
    BitMapHeader b{};
    b.w = pic.w;
    b.h = pic.h;
    bool pbm = formType == fourCC("PBM ");
    b.nPlanes = pbm ? 8 : pic.nPlanes;
    // Must agree with ilbmBody, which adds a mask plane whenever there is a mask: decodeIlbmBody
    // takes the number of planes in a row from this field.
    b.masking = (!pbm && pic.mask) ? 1 : 0;
    b.compression = pic.compression;
    b.transparentColor = pic.transparentColor;
    b.xAspect = pic.xAspect;
    b.yAspect = pic.yAspect;
    // The page is at least 320 x 200: a 100 x 300 picture gets 320 x 300.
    b.pageWidth = int16_t(std::max<uint16_t>(pic.w, 320));
    b.pageHeight = int16_t(std::max<uint16_t>(pic.h, 200));
    return b;
}

static void putRow(Bytes& out, const uint8_t* row, size_t n, uint8_t compression) {
    if (compression == 1)
        packByteRun1(row, n, out);
    else
        out.insert(out.end(), row, row + n);
}

Bytes pbmBody(const IffPicture& pic) {
    Bytes body;
    // What packing can take at most: a literal's count byte for each 128.
    body.reserve(size_t(pic.h) * (pic.w + pic.w / 128 + 1));
    for (size_t y = 0; y < pic.h; ++y) putRow(body, pic.pixels + y * pic.w, pic.w, pic.compression);
    return body;
}

Bytes ilbmBody(const IffPicture& pic) {
    // Rounded up to whole 16-bit words: a width of 321 takes 42 bytes.
    size_t planeRowBytes = ((size_t(pic.w) + 15) >> 4) * 2;
    Bytes body, plane(planeRowBytes);
    int planes = pic.nPlanes + (pic.mask ? 1 : 0);
    for (size_t y = 0; y < pic.h; ++y) {
        const uint8_t* row = pic.pixels + y * pic.w;
        for (int k = 0; k < planes; ++k) {
            // An index has 8 bits, so colour planes from 8 up have nothing to take from it. The
            // mask plane, k == nPlanes, must not land here even when nPlanes is 8 or more.
            if (k >= 8 && k < pic.nPlanes) {
                std::fill(plane.begin(), plane.end(), pic.highPlaneFill);
            } else {
                // The buffer is reused and the loop only sets bits, so old ones must go first;
                // this also leaves the padding past w zero.
                std::fill(plane.begin(), plane.end(), 0);
                for (size_t x = 0; x < pic.w; ++x) {
                    bool bit = k < pic.nPlanes ? (row[x] >> k) & 1 : pic.mask[y * pic.w + x] != 0;
                    if (bit) plane[x >> 3] |= uint8_t(0x80 >> (x & 7));
                }
            }
            putRow(body, plane.data(), planeRowBytes, pic.compression);
        }
    }
    return body;
}

Bytes formWith(const IffPicture& pic, uint32_t formType, const std::vector<Chunk>& before,
               const std::vector<Chunk>& after) {
    Bytes form = beginForm(formType);
    // Ahead of the BODY, which the reader cannot decode without it.
    appendChunk(form, fourCC("BMHD"), bitMapHeaderBytes(bitMapHeaderFor(pic, formType)));
    if (pic.palette) appendChunk(form, fourCC("CMAP"), pic.palette, pic.paletteBytes);
    for (const Chunk& c : before) appendChunk(form, c.id, c.data);
    appendChunk(form, fourCC("BODY"), formType == fourCC("ILBM") ? ilbmBody(pic) : pbmBody(pic));
    for (const Chunk& c : after) appendChunk(form, c.id, c.data);
    finishForm(form);
    return form;
}

Bytes makePbmForm(const IffPicture& pic) { return formWith(pic, fourCC("PBM "), {}); }

Bytes makeIlbmForm(const IffPicture& pic) { return formWith(pic, fourCC("ILBM"), {}); }

Bytes crngData(uint16_t rate, uint16_t flags, uint8_t low, uint8_t high) {
    Bytes b;
    putBE16(b, 0);
    putBE16(b, rate);
    putBE16(b, flags);
    b.insert(b.end(), {low, high});
    return b;
}

// 14 bytes; a negative direction keeps its two's complement bits, so -1 is written as FF FF.
Bytes ccrtData(int16_t direction, uint8_t start, uint8_t end, uint32_t seconds, uint32_t microseconds) {
    Bytes b;
    putBE16(b, uint16_t(direction));
    b.insert(b.end(), {start, end});
    putBE32(b, seconds);
    putBE32(b, microseconds);
    putBE16(b, 0);
    return b;
}

Bytes pictureSettingsData(const PictureSettings& settings, const uint8_t* rowsUnder) {
    Bytes out;
    out.push_back(settingsVersion);
    out.push_back(settings.flags);
    putBE32(out, settings.holdMs);
    putBE32(out, settings.fadeMs);
    // A longer caption is cut; the count byte goes out in place of a terminator.
    size_t n = std::min(std::strlen(settings.caption), maxSettingsText);
    out.push_back(uint8_t(n));
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(settings.caption[i]));
    // Without rows the data ends after the caption. No row count is stored, as firstRow gives it:
    // 180 means 20 rows.
    if (rowsUnder && settings.firstRow < heightLimit) {
        out.push_back(settings.firstRow);
        // rowsUnder begins at firstRow, not at the top of the picture, hence the subtraction in
        // the offset.
        for (int y = settings.firstRow; y < heightLimit; ++y)
            packByteRun1(rowsUnder + size_t(y - settings.firstRow) * widthLimit, widthLimit, out);
    }
    return out;
}

Bytes showSettingsData(const ShowSettings& settings) {
    Bytes out;
    out.push_back(settingsVersion);
    out.push_back(settings.flags);
    // Cut and counted like a picture's caption, but with no times before it.
    size_t n = std::min(std::strlen(settings.title), maxSettingsText);
    out.push_back(uint8_t(n));
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(settings.title[i]));
    return out;
}
