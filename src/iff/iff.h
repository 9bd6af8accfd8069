// SPDX-License-Identifier: MIT
#pragma once
// IFF picture reader: one FORM "PBM " or "ILBM" from a stdio stream into a
// 320 x 200 picture of palette indices and a 768-byte palette. Knows nothing
// of the screen or of file names. getc's -1 at the end of the data is stored
// as its low 8 bits, 255; a seek clears the end-of-file flag.
#include <cstdint>
#include <cstdio>

constexpr int16_t widthLimit = 320;
constexpr int16_t heightLimit = 200;
constexpr int paletteCapacity = 768;
constexpr int pictureSize = 64000;
constexpr int rowBufferSize = 4000;

constexpr uint32_t fourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

struct ChunkHeader {
    uint32_t ckID;
    uint32_t ckSize;
};

// The BMHD record, 16-bit fields in host order after the swap.
struct BitMapHeader {
    uint16_t w, h;
    int16_t x, y;
    uint8_t nPlanes, masking, compression, pad1;
    uint16_t transparentColor;
    uint8_t xAspect, yAspect;
    int16_t pageWidth, pageHeight;
};
static_assert(sizeof(BitMapHeader) == 20);

// The one row buffer both body decoders share; the reader is not re-entrant.
extern uint8_t RowBuffer[rowBufferSize];

// 0: the FORM was walked and the stream stands at its end.
// 7: not "ILBM" nor "PBM " (also at the end of the data).
int readPicture(FILE* stream, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                int paletteCapacity);

// Four gets, big-endian; 0xFFFFFFFF when the data ends before the fourth.
uint32_t readBE32(FILE* stream);
uint16_t swapBytes16(uint16_t value);
void readChunkHeader(FILE* stream, ChunkHeader& header);
// One 20-byte block, whatever the chunk's size says.
void readBitMapHeader(FILE* stream, BitMapHeader& record);
// Reads the whole chunk, storing its first `capacity` bytes.
void readColorMap(FILE* stream, const ChunkHeader& header, uint8_t* palette, int capacity);

// Unpacks one ByteRun1 row of `count` bytes (at least one packet is taken).
// Bytes the packets yield go to dest as long as they fall within destSize,
// the row's last packet included even past `count`; the rest is consumed and
// dropped. Once the data ends, every byte still owed to the row is 255.
void unpackByteRun1(FILE* stream, int32_t count, uint8_t* dest, uint32_t destSize);

// Body decoders: called at the first byte of the BODY data, they read the
// rows the header describes and keep the widthLimit x heightLimit window.
// A compression other than 0 or 1 reads nothing.
void decodePbmBody(FILE* stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit, int16_t heightLimit);
void decodeIlbmBody(FILE* stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit, int16_t heightLimit);

// Plane rows are padded to whole 16-bit words.
constexpr uint32_t ilbmPlaneRowBytes(uint16_t w) { return ((uint32_t(w) + 15) >> 4) * 2; }

// Writes `width` palette indices from a planar row whose plane k starts at
// byte k * planeRowBytes; planes 8 and beyond are not consulted.
void planarToChunky(const uint8_t* row, uint8_t* dest, int nPlanes, uint32_t planeRowBytes, uint32_t width);
