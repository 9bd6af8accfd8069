// SPDX-License-Identifier: MIT
// DOS Large Page Files: a header with a 256-colour palette and a table of
// pages, then the pages, 64 KiB apart, each holding records (one a frame)
// of run-length changes to the one bitmap of 8-bit pixels. Read as they lie,
// forward only, so a pipe works; the pages are held, the padding between
// them passed over.
#include <algorithm>
#include <cstring>

#include "animheld.h"
#include "form.h"

namespace {

constexpr uint32_t headerBytes = 256;    // the fields, then the colour cycling ranges
constexpr uint32_t paletteBytes = 1024;  // 256 entries of blue, green, red, a pad byte
constexpr uint32_t pageSlots = 256;
constexpr uint32_t pageTableBytes = pageSlots * 6;
constexpr uint32_t pageSize = 0x10000;

constexpr uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
constexpr uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

struct PageEntry {
    uint32_t baseRecord, records;
    int64_t held = -1;  // where its record sizes and records are held; -1: not read
    uint32_t heldBytes = 0;
};

}  // namespace

bool applyRecord(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written) {
    // An empty record leaves the frame as it was.
    if (f.size == 0) return true;
    const uint8_t* d = a.held + f.data;
    uint32_t n = f.size;
    // 'B' and no extra header.
    if (n < 4 || d[0] != 0x42 || d[1] != 0) return false;
    size_t total = size_t(a.w) * a.h, px = 0;
    uint32_t at = 4;
    size_t writtenFrom = total, writtenTo = 0;
    auto mark = [&](size_t first, size_t end) {
        writtenFrom = std::min(writtenFrom, first);
        writtenTo = std::max(writtenTo, end);
    };
    auto dump = [&](uint32_t count) {
        if (n - at < count) return false;
        size_t k = std::min<size_t>(count, total - px);
        memcpy(bitmap + px, d + at, k);
        mark(px, px + k);
        px += k;
        at += count;
        return true;
    };
    auto run = [&](uint32_t count, uint8_t value) {
        size_t k = std::min<size_t>(count, total - px);
        memset(bitmap + px, value, k);
        mark(px, px + k);
        px += k;
    };
    // Until the stop op, the end of the record or the end of the frame.
    while (at < n && px < total) {
        uint32_t b = d[at++];
        uint32_t count = b & 0x7F;
        if (!(b & 0x80)) {
            if (count) {
                if (!dump(count)) return false;
            } else {
                if (n - at < 2) return false;
                uint32_t c = d[at];
                uint8_t value = d[at + 1];
                at += 2;
                run(c, value);
            }
        } else if (count) {
            px += std::min<size_t>(count, total - px);
        } else {
            if (n - at < 2) return false;
            uint32_t word = le16(d + at);
            at += 2;
            count = word & 0x3FFF;
            uint32_t type = word >> 14;
            if (count == 0) {
                if (type == 0) break;
                if (type == 2) return false;
                continue;
            }
            if (type <= 1) {
                px += std::min<size_t>(count + (type == 1 ? 0x4000u : 0u), total - px);
            } else if (type == 2) {
                if (!dump(count)) return false;
            } else {
                if (at >= n) return false;
                run(count, d[at++]);
            }
        }
    }
    if (writtenFrom < writtenTo) written.addSpan(uint32_t(writtenFrom / a.w), uint32_t((writtenTo - 1) / a.w + 1));
    return true;
}

ReadStatus readLargePage(const FormContext& c, const uint8_t head[12], int64_t start, int64_t formEnd) {
    ByteSource& s = c.s;
    PictureReport& report = c.report;
    Animation scratch;
    Animation& a = c.animation ? *c.animation : scratch;
    auto finish = [&](int64_t end) {
        if (!c.animation) releaseAnimation(a);
        return seekSource(s, end) ? ReadStatus::formRead : ReadStatus::cannotGoBack;
    };
    auto damaged = [&](int64_t end) {
        report.animationStop = AnimationStop::damaged;
        report.stopFrame = 0;
        releaseAnimation(a);
        return finish(end);
    };

    uint8_t header[headerBytes + paletteBytes];
    memcpy(header, head, 12);
    size_t got = readBlock(s, header + 12, sizeof header - 12);
    int64_t fallbackEnd = formEnd >= 0 ? formEnd : sourceTell(s);
    if (got < sizeof header - 12) {
        report.truncated = true;
        return damaged(fallbackEnd);
    }
    uint32_t pages = le16(header + 6), records = le32(header + 8), tableAt = le16(header + 14);
    uint32_t w = le16(header + 20), h = le16(header + 22);
    if (formEnd < 0 && memcmp(header + 16, "ANIM", 4) != 0) {
        // Not a Large Page file after all.
        releaseAnimation(a);
        return ReadStatus::notPicture;
    }
    // Run-length records (compression 1) of 8-bit pixels, one plane.
    if (memcmp(header + 16, "ANIM", 4) != 0 || w == 0 || h == 0 || header[29] != 1 || pages > pageSlots ||
        tableAt < sizeof header)
        return damaged(fallbackEnd);
    int64_t pagesAt = start + tableAt + pageTableBytes;
    int64_t end = formEnd >= 0 ? formEnd : pagesAt + int64_t(pages) * pageSize;

    // The colours, 8 bits each, and the cycling ranges, as a CRNG's but
    // little-endian.
    int capacity = std::max(c.paletteCapacity, 0);
    for (int i = 0; i < 256 && 3 * i < capacity; ++i)
        for (int k = 0; k < 3 && 3 * i + k < capacity; ++k) c.palette[3 * i + k] = header[headerBytes + 4 * i + 2 - k];
    for (int i = 0; i < 16; ++i) {
        const uint8_t* cycle = header + 128 + 8 * i;
        uint8_t crng[8] = {0, 0, cycle[3], cycle[2], cycle[5], cycle[4], cycle[6], cycle[7]};
        CycleRange range;
        if (report.rangeCount < maxCycleRanges && cycleRangeOf(fourCC("CRNG"), crng, sizeof crng, range))
            report.ranges[report.rangeCount++] = range;
    }

    passOver(s, start + tableAt, end);
    uint8_t table[pageTableBytes];
    if (sourceTell(s) != start + tableAt || readBlock(s, table, sizeof table) < sizeof table) {
        report.truncated = true;
        return damaged(end);
    }
    PageEntry entries[pageSlots];
    for (uint32_t p = 0; p < pageSlots; ++p) entries[p] = {le16(table + 6 * p), le16(table + 6 * p + 2)};
    // The page that holds a record, as its table says.
    auto pageOf = [&](uint32_t record) -> int {
        for (uint32_t p = 0; p < pageSlots; ++p)
            if (entries[p].records && record >= entries[p].baseRecord &&
                record < entries[p].baseRecord + entries[p].records)
                return int(p);
        return -1;
    };
    int firstPage = pageOf(0);
    if (records == 0 || firstPage < 0 || uint32_t(firstPage) >= pages) return damaged(end);

    a.kind = AnimationKind::largePage;
    a.w = uint16_t(w);
    a.h = uint16_t(h);
    a.nPlanes = 8;
    a.planeRowBytes = a.rowBytes = w;
    uint32_t fps = le16(header + 68);
    a.largePageFrameNs = 1'000'000'000ull / std::max<uint32_t>(fps, 1);
    if (!allocateBitmaps(a, size_t(w) * h)) {
        report.animationStop = AnimationStop::tooLarge;
        report.stopFrame = 0;
        releaseAnimation(a);
        return finish(end);
    }

    // Each page: 8 bytes of its own header, a size a record, the records.
    // Only the first frame's page is needed for that frame alone.
    bool cut = false, full = false;
    for (uint32_t p = 0; p < pages; ++p) {
        if (!c.animation && p > uint32_t(firstPage)) break;
        PageEntry& e = entries[p];
        if (e.records == 0) continue;
        int64_t at = pagesAt + int64_t(p) * pageSize;
        if (at >= end) break;
        passOver(s, at, end);
        uint8_t pageHeader[8];
        if (sourceTell(s) != at || readBlock(s, pageHeader, 8) < 8) {
            cut = true;
            break;
        }
        uint32_t sizesBytes = 2 * e.records;
        if (!reserveHeld(a, sizesBytes)) {
            full = true;
            break;
        }
        uint32_t heldAt = uint32_t(a.heldSize);
        if (readBlock(s, a.held + heldAt, sizesBytes) < sizesBytes) {
            cut = true;
            break;
        }
        uint64_t recordBytes = 0;
        for (uint32_t r = 0; r < e.records; ++r) recordBytes += le16(a.held + heldAt + 2 * r);
        // Records that would run past the page are not taken.
        recordBytes = std::min<uint64_t>(recordBytes, pageSize - 8 - sizesBytes);
        if (!reserveHeld(a, sizesBytes + recordBytes)) {
            full = true;
            break;
        }
        size_t read = readBlock(s, a.held + heldAt + sizesBytes, size_t(recordBytes));
        a.heldSize = heldAt + sizesBytes + read;
        e.held = heldAt;
        e.heldBytes = uint32_t(sizesBytes + read);
        if (read < recordBytes) {
            cut = true;
            break;
        }
    }

    // The records in order, each a frame, until one that is not held.
    uint32_t wanted = c.animation ? std::min(records, animationFrameLimit) : 1;
    AnimationStop stop = records > animationFrameLimit ? AnimationStop::tooLarge : AnimationStop::none;
    int offsetPage = -1;
    uint32_t offsetRecord = 0, offset = 0;
    for (uint32_t r = 0; r < wanted; ++r) {
        int p = pageOf(r);
        const PageEntry* e = p >= 0 ? &entries[p] : nullptr;
        if (!e || e->held < 0) {
            stop = p >= 0 && uint32_t(p) < pages ? (full ? AnimationStop::tooLarge : AnimationStop::cutShort)
                                                 : AnimationStop::damaged;
            break;
        }
        // Records follow one another in their page: each starts where the one before ended.
        if (p != offsetPage || r != offsetRecord) {
            offsetPage = p;
            offset = 2 * e->records;
            for (uint32_t k = e->baseRecord; k < r; ++k) offset += le16(a.held + e->held + 2 * (k - e->baseRecord));
        }
        uint32_t size = le16(a.held + e->held + 2 * (r - e->baseRecord));
        if (offset + uint64_t(size) > e->heldBytes) {
            stop = cut || !full ? AnimationStop::cutShort : AnimationStop::tooLarge;
            if (offset + uint64_t(size) > pageSize - 8) stop = AnimationStop::damaged;
            break;
        }
        AnimationFrame* f = newFrame(a);
        if (!f) {
            stop = AnimationStop::tooLarge;
            break;
        }
        f->data = uint32_t(e->held) + offset;
        f->size = size;
        offset += size;
        offsetRecord = r + 1;
    }
    if (stop == AnimationStop::cutShort) report.truncated = true;

    WrittenRows written;
    if (a.frameCount == 0 || !applyRecord(a, a.frames[0], bitmapAt(a, 2), written)) {
        if (a.frameCount) stop = AnimationStop::damaged;
        report.animationStop = stop == AnimationStop::none ? AnimationStop::damaged : stop;
        report.stopFrame = 0;
        windowOfFirst(a, c.picture, c.widthLimit, c.heightLimit);
        releaseAnimation(a);
        return finish(end);
    }
    windowOfFirst(a, c.picture, c.widthLimit, c.heightLimit);
    if (!c.animation) return finish(end);
    a.firstPaletteSize = std::min(capacity, paletteCapacity);
    memcpy(a.firstPalette, c.palette, size_t(a.firstPaletteSize));
    if (stop != AnimationStop::none) {
        report.animationStop = stop;
        report.stopFrame = a.frameCount;
    }
    // A last record that leads back to the first frame (header byte 26).
    bool leadsBack = header[26] != 0 && stop == AnimationStop::none && a.frameCount == records;
    prepareAnimation(a, report, leadsBack);
    return finish(end);
}
