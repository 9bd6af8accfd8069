// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstring>

#include "iff.h"

uint8_t RowBuffer[rowBufferSize];

uint32_t readBE32(FILE* stream) {
    // Combined as signed values, so a missing fourth byte's -1 sets every
    // bit: 0xFFFFFFFF.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | uint32_t(int32_t(getc_unlocked(stream)));
    return v;
}

uint16_t swapBytes16(uint16_t value) { return uint16_t(value << 8 | value >> 8); }

void readChunkHeader(FILE* stream, ChunkHeader& header) {
    header.ckID = readBE32(stream);
    header.ckSize = readBE32(stream);
}

void readBitMapHeader(FILE* stream, BitMapHeader& record) {
    fread_unlocked(&record, 1, sizeof record, stream);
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

void readColorMap(FILE* stream, const ChunkHeader& header, uint8_t* palette, int capacity) {
    // Read whole, however long, so the next chunk header is found where it is.
    uint32_t stored = std::min<uint32_t>(header.ckSize, uint32_t(std::max(capacity, 0)));
    uint32_t got = uint32_t(fread_unlocked(palette, 1, stored, stream));
    if (got < stored) {
        memset(palette + got, 255, stored - got);
        return;
    }
    for (uint32_t i = stored; i < header.ckSize; ++i)
        if (getc_unlocked(stream) < 0) return;
}

static int walkForm(FILE* stream, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                    int paletteCapacity) {
    ChunkHeader form;
    readChunkHeader(stream, form);
    // Sizes are unsigned and positions 64-bit, so every step of the walk and
    // the final seek go forward, whatever a size field holds.
    long formEnd = ftell(stream) + ((long(form.ckSize) + 1) & ~1L);
    uint32_t formType = readBE32(stream);
    if (formType != fourCC("ILBM") && formType != fourCC("PBM ")) return 7;

    BitMapHeader bmhd{};
    bmhd.w = 320;
    bmhd.h = 200;
    bmhd.nPlanes = 8;
    // No compression is known before a BMHD, so a BODY ahead of it decodes nothing.
    bmhd.compression = 0xFF;

    do {
        ChunkHeader chunk;
        readChunkHeader(stream, chunk);
        if (feof(stream)) break;
        bool ended = false;
        switch (chunk.ckID) {
        case fourCC("BMHD"): readBitMapHeader(stream, bmhd); break;
        case fourCC("CMAP"): readColorMap(stream, chunk, palette, paletteCapacity); break;
        case fourCC("BODY"):
            if (formType == fourCC("ILBM"))
                decodeIlbmBody(stream, bmhd, picture, widthLimit, heightLimit);
            else
                decodePbmBody(stream, bmhd, picture, widthLimit, heightLimit);
            ended = feof(stream);  // the skip's seek would clear it
            fseek(stream, long(chunk.ckSize), SEEK_CUR);
            break;
        default: fseek(stream, long(chunk.ckSize), SEEK_CUR); break;
        }
        if (chunk.ckSize & 1) getc_unlocked(stream);
        if (ended || feof(stream)) break;
    } while (ftell(stream) < formEnd);
    fseek(stream, formEnd, SEEK_SET);
    return 0;
}

int readPicture(FILE* stream, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                int paletteCapacity) {
    flockfile(stream);
    int status = walkForm(stream, picture, widthLimit, heightLimit, palette, paletteCapacity);
    funlockfile(stream);
    return status;
}
