// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstring>

#include "anim.h"
#include "form.h"
#include "iff.h"

uint8_t RowBuffer[rowBufferSize];

uint32_t readBE32(ByteSource& stream) {
    // Combined as signed values, so a missing fourth byte's -1 sets every
    // bit: 0xFFFFFFFF.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | uint32_t(int32_t(getByte(stream)));
    return v;
}

uint16_t swapBytes16(uint16_t value) { return uint16_t(value << 8 | value >> 8); }

void readChunkHeader(ByteSource& stream, ChunkHeader& header) {
    header.ckID = readBE32(stream);
    header.ckSize = readBE32(stream);
}

void readBitMapHeader(ByteSource& stream, BitMapHeader& record) {
    uint8_t bytes[sizeof record];
    memcpy(bytes, &record, sizeof record);
    readBlock(stream, bytes, sizeof bytes);
    memcpy(&record, bytes, sizeof record);
    if constexpr (std::endian::native == std::endian::little) {
        record.w = swapBytes16(record.w);
        record.h = swapBytes16(record.h);
        record.x = int16_t(swapBytes16(uint16_t(record.x)));
        record.y = int16_t(swapBytes16(uint16_t(record.y)));
        record.transparentColor = swapBytes16(record.transparentColor);
        record.pageWidth = int16_t(swapBytes16(uint16_t(record.pageWidth)));
        record.pageHeight = int16_t(swapBytes16(uint16_t(record.pageHeight)));
    }
}

void readColorMap(ByteSource& stream, const ChunkHeader& header, uint8_t* palette, int capacity) {
    // Read whole, however long, so the next chunk header is found where it is.
    uint32_t stored = std::min<uint32_t>(header.ckSize, uint32_t(std::max(capacity, 0)));
    uint32_t got = uint32_t(readBlock(stream, palette, stored));
    if (got < stored) {
        memset(palette + got, 255, stored - got);
        return;
    }
    for (uint32_t i = stored; i < header.ckSize; ++i)
        if (getByte(stream) < 0) return;
}

// Never back and never past the FORM's end: the walk ends there in any
// case, and on a pipe every byte passed over is read.
void passOver(ByteSource& s, int64_t target, int64_t formEnd) {
    int64_t here = sourceTell(s);
    int64_t to = std::min(target, std::max(here, formEnd));
    if (to > here) seekSource(s, to);
}

namespace {

// The first `want` bytes of a chunk's data, then on to its end; false when
// the chunk is shorter or the data ends inside it.
bool readSmallChunk(ByteSource& s, const ChunkHeader& chunk, int64_t dataEnd, int64_t formEnd, uint8_t* out,
                    uint32_t want) {
    uint32_t n = std::min(chunk.ckSize, want);
    bool whole = readBlock(s, out, n) == n;
    if (whole) passOver(s, dataEnd, formEnd);
    return whole;
}

// The walk over one FORM: what it was given, and what it has met.
struct Walk : FormContext {
    BodySink* sink = nullptr;
    uint32_t formType = 0;
    int64_t formEnd = 0;
    BitMapHeader bmhd{};
    bool bitMapHeaderSeen = false;
    bool bodyDecoded = false;
    bool lost = false;  // a step back a pipe could not take
    uint32_t camg = 0;
    uint32_t colorMapSize = 0;

    // Decodes a BODY and moves on to its end; false when the data ended
    // inside it.
    bool body(int64_t dataEnd) {
        if (!bitMapHeaderSeen) report.bodyBeforeBitMapHeader = true;
        if (bitMapHeaderSeen && bmhd.compression > 1) {
            report.unknownCompression = true;
            report.compression = bmhd.compression;
        }
        report.nPlanes = bmhd.nPlanes;
        if (formType == fourCC("ILBM")) {
            report.deep = bmhd.nPlanes > 8;
            if (sink)
                sink->body(s, bmhd);
            else
                decodeIlbmBody(s, bmhd, picture, widthLimit, heightLimit);
        } else {
            decodePbmBody(s, bmhd, picture, widthLimit, heightLimit);
        }
        bodyDecoded = true;
        bool ended = s.eof;
        if (ended) report.truncated = true;
        // On at the BODY's end, wherever the decoder stopped, so a chunk
        // after the BODY is read as a chunk.
        int64_t to = std::min(dataEnd, formEnd);
        if (to != sourceTell(s) && !seekSource(s, to)) lost = true;
        return !ended;
    }

    void cycleChunk(const ChunkHeader& chunk, int64_t dataEnd) {
        // A DRNG's cells follow its 8 bytes: at most 256 of 4 and 256 of 2.
        uint8_t data[8 + 256 * 4 + 256 * 2];
        if (!readSmallChunk(s, chunk, dataEnd, formEnd, data, sizeof data)) return;
        CycleRange range;
        if (report.rangeCount < maxCycleRanges &&
            cycleRangeOf(chunk.ckID, data, std::min<uint32_t>(chunk.ckSize, sizeof data), range))
            report.ranges[report.rangeCount++] = range;
    }

    // The show's own settings of the picture; the rows kept under its
    // caption (mkshow's, for a caption drawn anew) are passed over.
    void settingsChunk(const ChunkHeader& chunk, int64_t dataEnd) {
        uint8_t data[12 + maxSettingsText];
        uint32_t n = std::min<uint32_t>(chunk.ckSize, sizeof data);
        if (!readSmallChunk(s, chunk, dataEnd, formEnd, data, n) || report.hasSettings) return;
        report.hasSettings = readPictureSettings(data, n, report.settings);
    }

    // A run of zero bytes reads as empty chunks of ID 0, 8 bytes each: they
    // are taken a buffer at a time instead of a header at a time.
    void passOverZeroChunks() {
        for (;;) {
            int64_t left = formEnd - sourceTell(s);
            if (left <= 0) return;
            if (s.ptr == s.end && !refillSource(s)) return;
            int64_t groups = std::min<int64_t>((s.end - s.ptr) / 8, (left + 7) / 8);
            if (groups == 0) return;  // a header across a refill: the walk reads it
            for (int64_t g = 0; g < groups; ++g, s.ptr += 8) {
                uint64_t v;
                memcpy(&v, s.ptr, 8);
                if (v) return;
            }
        }
    }

    // One chunk; false when the data ended in a way that ends the walk.
    bool chunk() {
        ChunkHeader chunk;
        readChunkHeader(s, chunk);
        if (s.eof) return false;
        int64_t dataEnd = sourceTell(s) + int64_t(chunk.ckSize);
        bool ended = false;
        switch (chunk.ckID) {
        case fourCC("BMHD"):
            // Twenty bytes, whatever the size says, as the pictures' own
            // programs read it.
            readBitMapHeader(s, bmhd);
            bitMapHeaderSeen = true;
            if (chunk.ckSize != 20) report.bitMapHeaderSize = chunk.ckSize;
            if (s.eof) report.truncated = true;
            break;
        case fourCC("CMAP"):
            readColorMap(s, chunk, palette, paletteCapacity);
            colorMapSize = chunk.ckSize;
            if (s.eof) report.truncated = true;
            break;
        case fourCC("BODY"):
            // The seek to its end cleared the flag; an end met inside the BODY still counts.
            ended = !body(dataEnd);
            break;
        case fourCC("CAMG"): {
            uint8_t b[4];
            if (readSmallChunk(s, chunk, dataEnd, formEnd, b, 4) && chunk.ckSize >= 4) camg = be32(b);
            break;
        }
        case fourCC("CRNG"):
        case fourCC("CCRT"):
        case fourCC("DRNG"): cycleChunk(chunk, dataEnd); break;
        case pictureSettingsId: settingsChunk(chunk, dataEnd); break;
        case fourCC("PCHG"):
        case fourCC("SHAM"):
            report.linePalettes = chunk.ckID;
            passOver(s, dataEnd, formEnd);
            break;
        default:
            passOver(s, dataEnd, formEnd);
            if (chunk.ckID == 0 && chunk.ckSize == 0) passOverZeroChunks();
            break;
        }
        if (chunk.ckSize & 1) getByte(s);
        return !ended && !s.eof && !lost;
    }

    ReadStatus chunks() {
        bmhd.w = 320;
        bmhd.h = 200;
        bmhd.nPlanes = 8;
        // No compression is known before a BMHD, so a BODY ahead of it decodes nothing.
        bmhd.compression = 0xFF;

        bool whole = true;
        do {
            whole = chunk();
        } while (whole && sourceTell(s) < formEnd);
        if (!whole && !bodyDecoded) report.truncated = true;

        if (formType == fourCC("ILBM") && (camg & camgHam)) report.ham = true;
        if (formType == fourCC("ILBM") && !report.ham && (camg & camgHalfBrite) && bmhd.nPlanes == 6) {
            // Entries 32-63 are those of 0-31 at half brightness, unless the
            // CMAP gives them itself (as netpbm reads it).
            report.ehb = true;
            if (colorMapSize <= 96)
                for (int i = 0; i < 96 && 96 + i < paletteCapacity; ++i) palette[96 + i] = uint8_t(palette[i] >> 1);
        }
        if (lost || !seekSource(s, formEnd)) return ReadStatus::cannotGoBack;
        return ReadStatus::formRead;
    }
};

}  // namespace

ReadStatus walkForm(const FormContext& c, uint32_t formType, int64_t formEnd, BodySink* sink) {
    Walk walk{c};
    walk.sink = sink;
    walk.formType = formType;
    walk.formEnd = formEnd;
    return walk.chunks();
}

ReadStatus readPicture(ByteSource& source, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                       int paletteCapacity, PictureReport* report, Animation* animation) {
    PictureReport scratch;
    PictureReport& r = report ? *report : scratch;
    r = PictureReport{};
    if (animation) releaseAnimation(*animation);
    FormContext c{source, picture, widthLimit, heightLimit, palette, paletteCapacity, r, animation};
    int64_t start = sourceTell(source);
    uint8_t head[12];
    ChunkHeader header;
    readChunkHeader(source, header);
    // Sizes are unsigned and positions 64-bit, so the FORM's end lies ahead
    // whatever its size field holds.
    int64_t formEnd = sourceTell(source) + ((int64_t(header.ckSize) + 1) & ~int64_t(1));
    uint32_t formType = readBE32(source);
    if (formType == fourCC("ILBM") || formType == fourCC("PBM ")) return walkForm(c, formType, formEnd, nullptr);
    for (int i = 0; i < 4; ++i) {
        head[i] = uint8_t(header.ckID >> (24 - 8 * i));
        head[4 + i] = uint8_t(header.ckSize >> (24 - 8 * i));
        head[8 + i] = uint8_t(formType >> (24 - 8 * i));
    }
    if (formType == fourCC("ANIM")) return readAnimForm(c, formEnd);
    // A Large Page file as a FORM's type: the file's own first bytes.
    if (formType == fourCC("LPF ") && !source.eof) {
        if (readBlock(source, head + 4, 8) < 8) {
            r.truncated = true;
            return seekSource(source, formEnd) ? ReadStatus::formRead : ReadStatus::cannotGoBack;
        }
        memcpy(head, "LPF ", 4);
        return readLargePage(c, head, sourceTell(source) - 12, formEnd);
    }
    if (header.ckID == fourCC("LPF ") && start == 0 && !source.eof) return readLargePage(c, head, start, -1);
    return ReadStatus::notPicture;
}
