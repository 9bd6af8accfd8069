// SPDX-License-Identifier: MIT
#pragma once
// IFF picture reader: one FORM "PBM " or "ILBM" from a byte source into a
// 320 x 200 picture of palette indices and a 768-byte palette, and a report
// of what the FORM held that a 256-colour screen cannot show as painted.
// Knows nothing of the screen or of file names. A get's -1 at the end of the
// data is stored as its low 8 bits, 255; a seek clears the end-of-file flag.
#include <cstdint>
#include <string>

#include "settings.h"
#include "source.h"

constexpr int16_t widthLimit = 320;
constexpr int16_t heightLimit = 200;
constexpr int paletteCapacity = 768;
constexpr int pictureSize = 64000;
constexpr int rowBufferSize = 4000;

constexpr uint32_t fourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Big-endian numbers in bytes at hand.
constexpr uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
constexpr uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// Display mode bits of a CAMG chunk.
constexpr uint32_t camgHalfBrite = 0x80;
constexpr uint32_t camgHam = 0x800;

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

enum class ReadStatus {
    formRead = 0,      // the FORM was walked and the source stands at its end
    notPicture = 7,    // not a picture nor an animation (also at the end of the data)
    cannotGoBack = 8,  // the FORM's end lies behind what a pipe still holds
};

// A range of palette entries that a paint program rotated, one entry a step.
struct CycleRange {
    uint8_t low, high;  // low < high
    bool reverse;       // each colour one entry down the range, the bottom one wrapping to the top
    uint64_t stepNs;    // time per step; 0: the range does not move
};
constexpr int maxCycleRanges = 16;

// Why an animation plays no further than the frames before frame
// PictureReport::stopFrame.
enum class AnimationStop : uint8_t {
    none,
    operation,   // a delta operation it does not know (stopValue)
    interleave,  // changes for a frame other than one or two back (stopValue)
    damaged,     // changes that point or reach outside their chunk or record
    cutShort,    // the data ended inside the frame
    tooLarge,    // the frames from there on do not fit animationMemoryLimit
};

// What readPicture met in a FORM; it decodes the same with or without one.
struct PictureReport {
    bool truncated = false;               // the data ended inside the BMHD, CMAP or BODY, or before any BODY
    bool unknownCompression = false;      // a BODY with a compression other than 0 and 1: nothing decoded
    uint8_t compression = 0;              // that compression
    bool ham = false;                     // hold-and-modify (CAMG 0x800): decoded as plain indices
    bool ehb = false;                     // extra half-brite (CAMG 0x80, 6 planes): entries 32-63 derived
    uint8_t nPlanes = 0;                  // of the BMHD in force at the last BODY
    bool deep = false;                    // an ILBM of more than 8 planes: planes 8 and up dropped
    uint32_t bitMapHeaderSize = 20;       // a BMHD's ckSize when it is not 20 (read as 20 bytes all the same)
    bool bodyBeforeBitMapHeader = false;  // decoded nothing
    uint32_t linePalettes = 0;            // "PCHG" or "SHAM": a palette a line, shown with the CMAP alone
    int rangeCount = 0;
    CycleRange ranges[maxCycleRanges] = {};
    // An animation read into an Animation: the frames it plays (0 for a
    // still picture, or an animation read for its first frame only).
    uint32_t animationFrames = 0;
    AnimationStop animationStop = AnimationStop::none;
    uint32_t stopFrame = 0;
    uint32_t stopValue = 0;
    // The show's own chunk of the picture's settings (settings.h), the first
    // one met.
    bool hasSettings = false;
    PictureSettings settings;
};

struct Animation;

// A FORM the show shows: a picture or an animation, by the FORM's first 12
// bytes; at a source's start, also a bare Large Page file.
constexpr bool showsForm(uint32_t ckID, uint32_t formType, bool atStart) {
    return formType == fourCC("PBM ") || formType == fourCC("ILBM") || formType == fourCC("ANIM") ||
           formType == fourCC("LPF ") || (atStart && ckID == fourCC("LPF "));
}

// One FORM: a picture (PBM, ILBM) or the first frame of an animation (FORM
// ANIM, FORM "LPF ", or a bare Large Page file at position 0 of the
// source), which an Animation, when given, keeps for playing (anim.h).
ReadStatus readPicture(ByteSource& source, uint8_t* picture, int16_t widthLimit, int16_t heightLimit, uint8_t* palette,
                       int paletteCapacity, PictureReport* report = nullptr, Animation* animation = nullptr);

// One line for the user about a FORM that cannot be shown as painted, or
// about a FORM a pipe cannot be read past; empty when there is nothing to say.
std::string pictureMessage(const char* sourceName, long formIndex, ReadStatus status, const PictureReport& report);

// The cycling range of a CRNG, CCRT or DRNG chunk's data; false for a chunk
// too short or a range of no colours (low >= high).
bool cycleRangeOf(uint32_t ckID, const uint8_t* data, uint32_t size, CycleRange& range);

// Four gets, big-endian; 0xFFFFFFFF when the data ends before the fourth.
uint32_t readBE32(ByteSource& stream);
uint16_t swapBytes16(uint16_t value);
void readChunkHeader(ByteSource& stream, ChunkHeader& header);
// One 20-byte block, whatever the chunk's size says.
void readBitMapHeader(ByteSource& stream, BitMapHeader& record);
// Reads the whole chunk, storing its first `capacity` bytes.
void readColorMap(ByteSource& stream, const ChunkHeader& header, uint8_t* palette, int capacity);

// What a ByteRun1 row does at its edges. Every packet the row takes is
// consumed whole either way.
struct RowEdge {
    bool lastPacketWhole;  // the last packet's bytes past the row's end are stored too
    uint8_t missing;       // each byte the row is owed once the data has ended
};
// The viewer's, as the DOS program unpacked: the bytes land where there is
// room, and a missing byte is the low 8 bits of the -1 a get returns there.
constexpr RowEdge viewerRowEdge{true, 255};
// A row that is exactly its bytes, and owes nothing but zeros.
constexpr RowEdge exactRowEdge{false, 0};

// Unpacks one ByteRun1 row of `count` bytes (at least one packet is taken).
// Bytes the packets yield go to dest as long as they fall within destSize
// (and, unless the edge keeps the last packet whole, within `count`); the
// rest is consumed and dropped. Once the data ends, every byte still owed to
// the row is the edge's missing byte.
void unpackByteRun1(ByteSource& stream, int32_t count, uint8_t* dest, uint32_t destSize, RowEdge edge = viewerRowEdge);

// Body decoders: called at the first byte of the BODY data, they read the
// rows the header describes and keep the widthLimit x heightLimit window.
// A compression other than 0 or 1 reads nothing.
void decodePbmBody(ByteSource& stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit,
                   int16_t heightLimit);
void decodeIlbmBody(ByteSource& stream, const BitMapHeader& bmhd, uint8_t* picture, int16_t widthLimit,
                    int16_t heightLimit);

// Plane rows are padded to whole 16-bit words.
constexpr uint32_t ilbmPlaneRowBytes(uint16_t w) { return ((uint32_t(w) + 15) >> 4) * 2; }

// Writes `width` palette indices from a planar row whose plane k starts at
// byte k * planeRowBytes; planes 8 and beyond are not consulted.
void planarToChunky(const uint8_t* row, uint8_t* dest, int nPlanes, uint32_t planeRowBytes, uint32_t width);
