// SPDX-License-Identifier: MIT
// FORM ANIM: the first ILBM into a whole planar bitmap, the frames after it
// held as stored, the delta operations that play them, and the playing of
// either kind of animation on its bitmaps.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "animheld.h"
#include "form.h"
#include "row.h"

Animation::~Animation() { releaseAnimation(*this); }

void releaseAnimation(Animation& a) {
    std::free(a.bitmaps);
    std::free(a.frames);
    std::free(a.held);
    a.kind = AnimationKind::none;
    a.frameCount = a.loopFrame = a.frame = 0;
    a.largePageFrameNs = 0;
    a.w = a.h = 0;
    a.nPlanes = 0;
    a.planeRowBytes = a.rowBytes = 0;
    a.bitmapSize = 0;
    a.bitmaps = nullptr;
    a.current = 0;
    a.paletteChanges = false;
    a.firstPaletteSize = 0;
    a.frames = nullptr;
    a.frameCapacity = 0;
    a.held = nullptr;
    a.heldSize = a.heldCapacity = 0;
    a.staleFrom = a.staleTo = 0;
}

size_t animationBytes(const Animation& a) {
    return a.heldCapacity + size_t(a.frameCapacity) * sizeof(AnimationFrame) + 3 * a.bitmapSize;
}

bool reserveHeld(Animation& a, size_t more) {
    if (more > animationMemoryLimit || a.heldSize + more > animationMemoryLimit) return false;
    size_t need = a.heldSize + more;
    if (need <= a.heldCapacity) return true;
    size_t others = animationBytes(a) - a.heldCapacity;
    if (others + need > animationMemoryLimit) return false;
    size_t capacity = std::max({need, a.heldCapacity * 2, size_t(4096)});
    capacity = std::min(capacity, animationMemoryLimit - others);
    auto* grown = static_cast<uint8_t*>(std::realloc(a.held, capacity));
    if (!grown) return false;
    a.held = grown;
    a.heldCapacity = capacity;
    return true;
}

AnimationFrame* newFrame(Animation& a) {
    if (a.frameCount >= animationFrameLimit) return nullptr;
    if (a.frameCount == a.frameCapacity) {
        uint32_t capacity = std::max<uint32_t>(64, a.frameCapacity * 2);
        size_t growth = size_t(capacity - a.frameCapacity) * sizeof(AnimationFrame);
        if (animationBytes(a) + growth > animationMemoryLimit) return nullptr;
        auto* grown = static_cast<AnimationFrame*>(std::realloc(a.frames, capacity * sizeof(AnimationFrame)));
        if (!grown) return nullptr;
        a.frames = grown;
        a.frameCapacity = capacity;
    }
    AnimationFrame* f = &a.frames[a.frameCount++];
    *f = AnimationFrame{};
    return f;
}

bool allocateBitmaps(Animation& a, size_t bitmapSize) {
    if (bitmapSize == 0 || bitmapSize > animationMemoryLimit / 3) return false;
    if (animationBytes(a) + 3 * bitmapSize > animationMemoryLimit) return false;
    a.bitmaps = static_cast<uint8_t*>(std::calloc(3, bitmapSize));
    if (!a.bitmaps) return false;
    a.bitmapSize = bitmapSize;
    return true;
}

namespace {

// Reads a delta's bytes; a read past its end yields 0 and marks it damaged.
struct Bounded {
    const uint8_t* d;
    uint32_t size;
    uint32_t at = 0;
    bool ok = true;

    uint32_t u8() {
        if (at >= size) return fail();
        return d[at++];
    }
    uint32_t be16() {
        if (at >= size || size - at < 2) return fail();
        at += 2;
        return be16At(at - 2);
    }
    uint32_t be32() {
        if (at >= size || size - at < 4) return fail();
        at += 4;
        return ::be32(d + at - 4);
    }
    uint32_t be16At(uint32_t i) const { return uint32_t(d[i]) << 8 | d[i + 1]; }
    // n bytes where they lie, or null past the end.
    const uint8_t* take(uint32_t n) {
        if (at > size || size - at < n) {
            fail();
            return nullptr;
        }
        at += n;
        return d + at - n;
    }
    uint32_t fail() {
        ok = false;
        at = size;
        return 0;
    }
};

// One column of one plane: byte `offset` of each plane row, row after row.
struct Column {
    uint8_t* first;      // the column's byte in row 0
    uint32_t rowBytes;   // from one row to the next
    uint32_t h;
    uint32_t width;      // bytes written a row (2 or 4 for words and longs; fewer at the right edge)
    bool xorMode;
    WrittenRows& written;

    void put(uint64_t row, const uint8_t* value) {
        if (row >= h) return;
        uint8_t* p = first + size_t(row) * rowBytes;
        for (uint32_t i = 0; i < width; ++i) p[i] = xorMode ? uint8_t(p[i] ^ value[i]) : value[i];
        written.add(uint32_t(row));
    }
    void repeat(uint64_t row, uint64_t count, const uint8_t* value) {
        for (uint64_t r = row; r < row + count && r < h; ++r) put(r, value);
    }
};

// The list of each plane a frame's changes point to (operations 5 and 8: a
// pointer a plane, 0 for a plane that does not change), read through `plane`;
// false when a pointer or a list reaches outside the changes.
template <class PlaneList>
bool eachPlaneList(const Animation& a, const AnimationFrame& f, PlaneList plane) {
    Bounded pointers{a.held + f.data, f.size};
    for (uint32_t k = 0; k < a.nPlanes; ++k) {
        uint32_t at = pointers.be32();
        if (!pointers.ok) return false;
        if (at == 0) continue;
        if (at >= f.size) return false;
        Bounded r{a.held + f.data, f.size, at};
        if (!plane(k, r)) return false;
    }
    return true;
}

// Operation 5, byte vertical delta: a pointer a plane to its columns' op
// lists; each column is a count of ops, each op a skip (1-127 rows), a
// run (0, count, value) or literal bytes (128 + count, then the bytes).
bool byteVerticalDelta(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written) {
    return eachPlaneList(a, f, [&](uint32_t k, Bounded& r) {
        for (uint32_t j = 0; j < a.planeRowBytes; ++j) {
            Column col{bitmap + k * a.planeRowBytes + j, a.rowBytes, a.h, 1, (f.bits & 2) != 0, written};
            uint64_t row = 0;
            for (uint32_t ops = r.u8(); ops > 0 && r.ok; --ops) {
                uint32_t op = r.u8();
                if (op == 0) {
                    uint32_t count = r.u8();
                    uint8_t value = uint8_t(r.u8());
                    col.repeat(row, count, &value);
                    row += count;
                } else if (op < 0x80) {
                    row += op;
                } else {
                    const uint8_t* values = r.take(op & 0x7F);
                    if (!values) return false;
                    for (uint32_t i = 0; i < (op & 0x7F); ++i) col.put(row++, values + i);
                }
            }
            if (!r.ok) return false;
        }
        return true;
    });
}

// Operation 7: as 5, but the columns are words (ANHD bits bit 0 clear) or
// longs, and their values come from a data list of their own, whose
// pointers follow the eight op list pointers.
bool vertical7(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written) {
    if (f.size < 64) return false;
    bool longs = f.bits & 1;
    uint32_t unit = longs ? 4 : 2;
    uint32_t columns = (a.planeRowBytes + unit - 1) / unit;
    Bounded pointers{a.held + f.data, f.size};
    for (uint32_t k = 0; k < a.nPlanes; ++k) {
        pointers.at = 4 * k;
        uint32_t opsAt = pointers.be32();
        pointers.at = 32 + 4 * k;
        uint32_t dataAt = pointers.be32();
        if (opsAt == 0) continue;
        if (opsAt >= f.size || dataAt >= f.size) return false;
        Bounded ops{a.held + f.data, f.size, opsAt};
        Bounded data{a.held + f.data, f.size, dataAt};
        for (uint32_t j = 0; j < columns; ++j) {
            // A long column at the right edge of a row of odd words is its high word.
            uint32_t width = std::min(unit, a.planeRowBytes - j * unit);
            Column col{bitmap + k * a.planeRowBytes + j * unit, a.rowBytes, a.h, width, false, written};
            uint64_t row = 0;
            for (uint32_t n = ops.u8(); n > 0 && ops.ok; --n) {
                uint32_t op = ops.u8();
                if (op == 0) {
                    uint32_t count = ops.u8();
                    const uint8_t* value = data.take(unit);
                    if (!value) return false;
                    col.repeat(row, count, value);
                    row += count;
                } else if (op < 0x80) {
                    row += op;
                } else {
                    for (uint32_t i = 0; i < (op & 0x7F); ++i) {
                        const uint8_t* value = data.take(unit);
                        if (!value) return false;
                        col.put(row++, value);
                    }
                }
            }
            if (!ops.ok) return false;
        }
    }
    return true;
}

// Operation 8: as 7, with counts, ops and values all words (or longs) in
// one list a plane. A long column at the right edge of a row of odd words
// takes its counts and values as words, its ops as longs.
bool vertical8(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written) {
    bool longs = f.bits & 1;
    uint32_t unit = longs ? 4 : 2;
    uint32_t columns = (a.planeRowBytes + unit - 1) / unit;
    return eachPlaneList(a, f, [&](uint32_t k, Bounded& r) {
        for (uint32_t j = 0; j < columns; ++j) {
            uint32_t width = std::min(unit, a.planeRowBytes - j * unit);
            bool half = width < unit;
            uint32_t valueBytes = half ? 2 : unit;
            uint32_t literal = longs && !half ? 0x80000000u : 0x8000u;
            Column col{bitmap + k * a.planeRowBytes + j * unit, a.rowBytes, a.h, width, false, written};
            uint64_t row = 0;
            uint32_t n = longs ? r.be32() : r.be16();
            for (; n > 0 && r.ok; --n) {
                uint32_t op = longs ? r.be32() : r.be16();
                if (op == 0) {
                    uint32_t count = valueBytes == 4 ? r.be32() : r.be16();
                    const uint8_t* value = r.take(valueBytes);
                    if (!value) return false;
                    col.repeat(row, count, value);
                    row += count;
                } else if (op < literal) {
                    row += op;
                } else {
                    uint32_t count = op & (literal - 1);
                    if (uint64_t(count) * valueBytes > f.size - std::min(r.at, f.size)) return false;
                    for (uint32_t i = 0; i < count; ++i) col.put(row++, r.take(valueBytes));
                }
            }
            if (!r.ok) return false;
        }
        return true;
    });
}

// A whole frame's BODY (the first frame's from the file, an operation 0
// frame's from what is held) into a planar bitmap; a mask plane is read
// and dropped.
void decodeBodyRows(ByteSource& s, const Animation& a, uint8_t compression, uint8_t masking, uint8_t* bitmap) {
    uint32_t filePlanes = a.nPlanes + (masking == 1 ? 1u : 0u);
    uint32_t fileRowBytes = a.planeRowBytes * filePlanes;
    for (uint32_t y = 0; y < a.h; ++y) {
        RowWindow window{bitmap + size_t(y) * a.rowBytes, a.planeRowBytes, a.planeRowBytes, a.nPlanes};
        if (compression == 0)
            readRawRow(s, fileRowBytes, window);
        else
            unpackRow(s, int32_t(fileRowBytes), window);
    }
}

// The one source a held BODY is read through; the reader is not re-entrant.
ByteSource heldBody;

bool applyFrameTo(const Animation& a, const AnimationFrame& f, uint8_t* bitmap, WrittenRows& written) {
    if (a.kind == AnimationKind::largePage) return applyRecord(a, f, bitmap, written);
    if (f.operation == 0) {
        sourceOfMemory(heldBody, a.held + f.data, f.size);
        decodeBodyRows(heldBody, a, f.compression, f.masking, bitmap);
        written.addSpan(0, a.h);
        return true;
    }
    if (f.size == 0) return true;  // no DLTA: nothing changes
    switch (f.operation) {
    case 5: return byteVerticalDelta(a, f, bitmap, written);
    case 7: return vertical7(a, f, bitmap, written);
    case 8: return vertical8(a, f, bitmap, written);
    }
    return false;
}

// Frame `next` into the bitmaps, the current one becoming it. Changes for
// two frames back go onto the other bitmap, which holds that frame, and for
// one frame back onto a copy of the current one; a whole frame (and frame 0,
// as the sequence starts over) fills both.
bool stepBitmaps(Animation& a, uint32_t next, WrittenRows& written) {
    uint8_t* cur = bitmapAt(a, a.current);
    uint8_t* other = bitmapAt(a, 1 - a.current);
    if (next == 0) {
        memcpy(cur, bitmapAt(a, 2), a.bitmapSize);
        memcpy(other, cur, a.bitmapSize);
        written.addSpan(0, a.h);
        return true;
    }
    const AnimationFrame& f = a.frames[next];
    if (a.kind == AnimationKind::largePage) return applyRecord(a, f, cur, written);
    if (f.interleave == 1 && f.operation != 0) memcpy(other, cur, a.bitmapSize);
    bool ok = applyFrameTo(a, f, other, written);
    a.current = uint8_t(1 - a.current);
    if (f.operation == 0) memcpy(bitmapAt(a, 1 - a.current), bitmapAt(a, a.current), a.bitmapSize);
    return ok;
}

void windowRow(const Animation& a, const uint8_t* bitmap, uint32_t y, uint8_t* dest, uint32_t width) {
    if (a.kind == AnimationKind::largePage)
        memcpy(dest, bitmap + size_t(y) * a.w, width);
    else
        planarToChunky(bitmap + size_t(y) * a.rowBytes, dest, a.nPlanes, a.planeRowBytes, width);
}

uint32_t windowWidth(const Animation& a, int16_t widthLimit) {
    return std::min<uint32_t>({a.w, uint32_t(std::max<int16_t>(widthLimit, 0)), uint32_t(rowBufferSize)});
}

uint32_t windowHeight(const Animation& a, int16_t heightLimit) {
    return std::min<uint32_t>(a.h, uint32_t(std::max<int16_t>(heightLimit, 0)));
}

// Takes the first frame's BODY into the first bitmap and its window into
// the picture; a BODY the bitmaps cannot take is decoded as a picture's.
struct FirstFrame : BodySink {
    const FormContext& c;
    Animation& a;
    bool decoded = false;
    bool tooLarge = false;

    FirstFrame(const FormContext& context, Animation& animation) : c(context), a(animation) {}

    void body(ByteSource& s, const BitMapHeader& bmhd) override {
        bool fits = bmhd.nPlanes >= 1 && bmhd.nPlanes <= 8 && bmhd.compression <= 1 && bmhd.w > 0 && bmhd.h > 0;
        if (fits && !a.bitmaps) {
            a.kind = AnimationKind::ilbm;
            a.w = bmhd.w;
            a.h = bmhd.h;
            a.nPlanes = bmhd.nPlanes;
            a.planeRowBytes = ilbmPlaneRowBytes(bmhd.w);
            a.rowBytes = a.planeRowBytes * a.nPlanes;
            fits = allocateBitmaps(a, size_t(a.rowBytes) * a.h);
            tooLarge = !fits;
        } else if (fits) {
            fits = bmhd.w == a.w && bmhd.h == a.h && bmhd.nPlanes == a.nPlanes;
        }
        if (!fits) {
            decodeIlbmBody(s, bmhd, c.picture, c.widthLimit, c.heightLimit);
            decoded = false;
            return;
        }
        decodeBodyRows(s, a, bmhd.compression, bmhd.masking, bitmapAt(a, 2));
        windowOfFirst(a, c.picture, c.widthLimit, c.heightLimit);
        decoded = true;
    }
};

struct Carried {
    uint8_t operation = 5, interleave = 2;
    uint32_t bits = 0;
};

// Reads one frame's FORM (its header read) into a new frame; the stop for
// the report, none when the frame was taken.
AnimationStop readFrame(const FormContext& c, Animation& a, int64_t formEnd, Carried& carried, uint32_t& value) {
    ByteSource& s = c.s;
    AnimationFrame* f = newFrame(a);
    if (!f) return AnimationStop::tooLarge;
    f->operation = carried.operation;
    f->interleave = carried.interleave;
    f->bits = carried.bits;
    f->compression = 1;
    bool body = false, delta = false;
    while (sourceTell(s) < formEnd) {
        ChunkHeader chunk;
        readChunkHeader(s, chunk);
        if (s.eof) return AnimationStop::cutShort;
        int64_t dataEnd = sourceTell(s) + int64_t(chunk.ckSize);
        int64_t end = dataEnd + (chunk.ckSize & 1);
        switch (chunk.ckID) {
        case fourCC("ANHD"): {
            uint8_t b[24];
            if (chunk.ckSize < sizeof b) return AnimationStop::damaged;
            if (readBlock(s, b, sizeof b) < sizeof b) return AnimationStop::cutShort;
            f->operation = b[0];
            f->delayTicks = uint16_t(std::min<uint32_t>(be32(b + 14), 0xFFFF));
            f->hasDelay = true;
            f->interleave = b[18];
            f->bits = be32(b + 20);
            break;
        }
        case fourCC("BMHD"): {
            BitMapHeader bmhd{};
            readBitMapHeader(s, bmhd);
            if (s.eof) return AnimationStop::cutShort;
            f->compression = bmhd.compression;
            f->masking = bmhd.masking;
            if (bmhd.w != a.w || bmhd.h != a.h || bmhd.nPlanes != a.nPlanes || bmhd.compression > 1)
                return AnimationStop::damaged;
            break;
        }
        case fourCC("CMAP"):
        case fourCC("DLTA"):
        case fourCC("BODY"): {
            bool colours = chunk.ckID == fourCC("CMAP");
            if (!colours && (body || delta)) break;  // the first holds
            uint32_t n = colours ? std::min<uint32_t>(chunk.ckSize, paletteCapacity) : chunk.ckSize;
            if (!reserveHeld(a, n)) return AnimationStop::tooLarge;
            uint32_t at = uint32_t(a.heldSize);
            if (readBlock(s, a.held + at, n) < n) return AnimationStop::cutShort;
            a.heldSize += n;
            if (colours) {
                f->palette = at;
                f->paletteSize = n;
                a.paletteChanges = true;
            } else {
                f->data = at;
                f->size = n;
                (chunk.ckID == fourCC("BODY") ? body : delta) = true;
            }
            break;
        }
        default: break;
        }
        passOver(s, end, formEnd);
    }
    if (body) f->operation = 0;
    if (f->interleave == 0) f->interleave = 2;
    carried = {f->operation, f->interleave, f->bits};
    if (f->operation != 0 && f->operation != 5 && f->operation != 7 && f->operation != 8) {
        value = f->operation;
        return AnimationStop::operation;
    }
    if (f->interleave > 2) {
        value = f->interleave;
        return AnimationStop::interleave;
    }
    return AnimationStop::none;
}

}  // namespace

void windowOfFirst(const Animation& a, uint8_t* picture, int16_t widthLimit, int16_t heightLimit) {
    uint32_t width = windowWidth(a, widthLimit), rows = windowHeight(a, heightLimit);
    for (uint32_t y = 0; y < rows; ++y) windowRow(a, bitmapAt(a, 2), y, picture + size_t(y) * size_t(widthLimit), width);
}

void prepareAnimation(Animation& a, PictureReport& report, bool lastLeadsBack) {
    uint8_t* first = bitmapAt(a, 2);
    a.current = 0;
    memcpy(bitmapAt(a, 0), first, a.bitmapSize);
    memcpy(bitmapAt(a, 1), first, a.bitmapSize);
    for (uint32_t i = 1; i < a.frameCount; ++i) {
        WrittenRows written;
        if (!stepBitmaps(a, i, written)) {
            a.frameCount = i;
            report.animationStop = AnimationStop::damaged;
            report.stopFrame = i;
            lastLeadsBack = false;
            break;
        }
    }
    uint32_t n = a.frameCount;
    uint8_t* cur = bitmapAt(a, a.current);
    uint8_t* other = bitmapAt(a, 1 - a.current);
    a.loopFrame = 0;
    if (a.kind == AnimationKind::largePage) {
        // The last record leads back to the first frame: the sequence goes on
        // with the second. One that does not is not played.
        if (lastLeadsBack && n >= 2) {
            if (memcmp(cur, first, a.bitmapSize) == 0)
                a.loopFrame = 1;
            else
                a.frameCount = n - 1;
        }
    } else if (n >= 2) {
        // The sequence goes on from where the bitmaps stand as they stood
        // after frame 1 (paint programs end an animation with two frames
        // back to the first two) or after frame 0. The other bitmap counts
        // only where the frame that follows lays its changes on it.
        auto needsOther = [&](uint32_t i) { return a.frames[i].operation != 0 && a.frames[i].interleave != 1; };
        bool otherIsFirst = memcmp(other, first, a.bitmapSize) == 0;
        bool otherIsCur = memcmp(other, cur, a.bitmapSize) == 0;
        bool curIsFirst = memcmp(cur, first, a.bitmapSize) == 0;
        if (n >= 3 && (!needsOther(2) || (a.frames[1].operation == 0 ? otherIsCur : otherIsFirst))) {
            // Frame 1 as the first pass made it, onto the other bitmap.
            WrittenRows written;
            memcpy(other, first, a.bitmapSize);
            if (applyFrameTo(a, a.frames[1], other, written) && memcmp(other, cur, a.bitmapSize) == 0) a.loopFrame = 2;
        }
        if (a.loopFrame == 0 && curIsFirst && (!needsOther(1) || otherIsFirst)) a.loopFrame = 1;
    }
    a.current = 0;
    memcpy(bitmapAt(a, 0), first, a.bitmapSize);
    memcpy(bitmapAt(a, 1), first, a.bitmapSize);
    a.frame = 0;
    a.staleFrom = a.staleTo = 0;
    report.animationFrames = a.frameCount;
}

FrameChange advanceAnimation(Animation& a, uint8_t* picture, int16_t widthLimit, int16_t heightLimit,
                             uint8_t* palette, int paletteCapacity) {
    FrameChange change;
    if (a.kind == AnimationKind::none || a.frameCount == 0 || !a.bitmaps) return change;
    uint32_t next = nextFrameOf(a, a.frame);
    const AnimationFrame& f = a.frames[next];
    // The picture shows the current bitmap. Rows that may change: those the
    // frame writes and, when it goes onto the other bitmap, those in which
    // that one differs from the current one.
    bool ontoOther = a.kind == AnimationKind::ilbm && next != 0 && f.operation != 0 && f.interleave != 1;
    WrittenRows candidates;
    stepBitmaps(a, next, candidates);
    if (ontoOther) candidates.addSpan(a.staleFrom, a.staleTo);
    uint32_t width = windowWidth(a, widthLimit), rows = windowHeight(a, heightLimit);
    uint32_t from = candidates.from, to = std::min(candidates.to, rows);
    const uint8_t* cur = bitmapAt(a, a.current);
    int32_t changedFrom = -1, changedTo = -1;
    for (uint32_t y = from; y < to; ++y) {
        uint8_t* dest = picture + size_t(y) * size_t(widthLimit);
        windowRow(a, cur, y, RowBuffer, width);
        if (memcmp(RowBuffer, dest, width) == 0) continue;
        memcpy(dest, RowBuffer, width);
        if (changedFrom < 0) changedFrom = int32_t(y);
        changedTo = int32_t(y) + 1;
    }
    if (changedFrom >= 0) {
        change.firstRow = int16_t(changedFrom);
        change.endRow = int16_t(changedTo);
    }
    // The other bitmap now holds the frame before, which differs from this
    // one in the rows just changed; after a whole frame both are alike.
    bool alike = a.kind == AnimationKind::largePage || next == 0 || f.operation == 0;
    a.staleFrom = alike || changedFrom < 0 ? 0 : uint32_t(changedFrom);
    a.staleTo = alike || changedFrom < 0 ? 0 : uint32_t(changedTo);
    int capacity = std::max(paletteCapacity, 0);
    if (next == 0 && a.paletteChanges) {
        memcpy(palette, a.firstPalette, size_t(std::min(a.firstPaletteSize, capacity)));
        change.palette = true;
    } else if (f.paletteSize) {
        memcpy(palette, a.held + f.palette, std::min<size_t>(f.paletteSize, size_t(capacity)));
        change.palette = true;
    }
    a.frame = next;
    return change;
}

uint64_t frameHoldNs(const Animation& a, uint32_t frame) {
    constexpr uint64_t tickNs = 1'000'000'000ull / 60;
    if (a.kind == AnimationKind::largePage) return std::max(a.largePageFrameNs, uint64_t(1));
    if (a.frameCount == 0) return tickNs;
    uint32_t next = nextFrameOf(a, frame);
    uint32_t ticks = a.frames[next].hasDelay ? a.frames[next].delayTicks : 0;
    // The first frame seldom has an ANHD: the step back to it takes the second's time.
    if (!a.frames[next].hasDelay && a.frameCount > 1 && a.frames[1].hasDelay) ticks = a.frames[1].delayTicks;
    return std::max<uint64_t>(ticks, 1) * 1'000'000'000ull / 60;
}

ReadStatus readAnimForm(const FormContext& c, int64_t formEnd) {
    ByteSource& s = c.s;
    PictureReport& report = c.report;
    Animation scratch;
    Animation& a = c.animation ? *c.animation : scratch;
    FirstFrame sink{c, a};
    bool firstSeen = false;
    Carried carried;
    AnimationStop stop = AnimationStop::none;
    uint32_t stopValue = 0;
    while (sourceTell(s) < formEnd) {
        ChunkHeader chunk;
        readChunkHeader(s, chunk);
        if (s.eof) {
            if (!firstSeen) report.truncated = true;
            if (sink.decoded && stop == AnimationStop::none) {
                stop = AnimationStop::cutShort;
                report.animationStop = stop;
                report.stopFrame = a.frameCount;
            }
            break;
        }
        int64_t end = std::min(formEnd, sourceTell(s) + ((int64_t(chunk.ckSize) + 1) & ~int64_t(1)));
        uint32_t type = chunk.ckID == fourCC("FORM") && chunk.ckSize >= 4 ? readBE32(s) : 0;
        if (type == fourCC("ILBM") && !firstSeen) {
            firstSeen = true;
            ReadStatus status = walkForm(c, type, end, c.animation ? &sink : nullptr);
            if (status != ReadStatus::formRead) return status;
            if (sink.tooLarge) {
                report.animationStop = AnimationStop::tooLarge;
                report.stopFrame = 1;
            }
            if (!sink.decoded) break;
            a.firstPaletteSize = std::clamp(c.paletteCapacity, 0, paletteCapacity);
            memcpy(a.firstPalette, c.palette, size_t(a.firstPaletteSize));
            a.frameCount = 0;
            if (!newFrame(a)) break;
            continue;
        }
        if (type == fourCC("ILBM") && sink.decoded && stop == AnimationStop::none) {
            stop = readFrame(c, a, end, carried, stopValue);
            if (stop != AnimationStop::none) {
                // The frame that stopped it is not played.
                a.frameCount--;
                report.animationStop = stop;
                report.stopFrame = a.frameCount;
                report.stopValue = stopValue;
            }
        }
        passOver(s, end, formEnd);
    }
    if (stop == AnimationStop::cutShort) report.truncated = true;
    if (sink.decoded && c.animation) prepareAnimation(a, report, false);
    if (!c.animation || !sink.decoded) releaseAnimation(a);
    return seekSource(s, formEnd) ? ReadStatus::formRead : ReadStatus::cannotGoBack;
}
