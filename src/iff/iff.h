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

// 0: the FORM was walked and the stream stands at its end.
// 7: not "ILBM" nor "PBM " (also at the end of the data).
int readPicture(FILE* stream, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                int paletteCapacity);
