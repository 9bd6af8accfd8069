// SPDX-License-Identifier: MIT
#pragma once
// Writes IFF pictures in memory: ByteRun1 packing, chunks, and whole FORMs
// "PBM " and "ILBM". Used by the picture converter and to make test fixtures;
// chunks of its own around the BODY come with formWith, and a FORM odd in
// other ways is built from beginForm, appendChunk and finishForm.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iff.h"

using Bytes = std::vector<uint8_t>;

// Appends the shortest ByteRun1 packing of n bytes (one row, no packet
// reaching past it).
void packByteRun1(const uint8_t* data, size_t n, Bytes& out);

void putBE16(Bytes& out, uint16_t v);
void putBE32(Bytes& out, uint32_t v);

// Header, data and the pad byte that an odd size needs.
void appendChunk(Bytes& out, uint32_t ckID, const uint8_t* data, size_t size);
inline void appendChunk(Bytes& out, uint32_t ckID, const Bytes& data) {
    appendChunk(out, ckID, data.data(), data.size());
}

// "FORM", a size to be set by finishForm, the form type.
Bytes beginForm(uint32_t formType);
// Sets the FORM's size to everything after the size field.
void finishForm(Bytes& form);

// The 20 BMHD bytes, big-endian.
Bytes bitMapHeaderBytes(const BitMapHeader& bmhd);

struct IffPicture {
    uint16_t w = 320, h = 200;
    const uint8_t* pixels = nullptr;   // w * h palette indices, top row first
    const uint8_t* palette = nullptr;  // CMAP data; none when null
    size_t paletteBytes = 768;
    uint8_t compression = 1;
    uint8_t xAspect = 5, yAspect = 6;
    uint16_t transparentColor = 0;
    // ILBM only.
    uint8_t nPlanes = 8;
    const uint8_t* mask = nullptr;  // w * h, non-zero opaque; gives masking 1 and a mask plane
    uint8_t highPlaneFill = 0;      // byte written to planes 8 and beyond, which hold no index bits
};

BitMapHeader bitMapHeaderFor(const IffPicture& pic, uint32_t formType);
Bytes pbmBody(const IffPicture& pic);
Bytes ilbmBody(const IffPicture& pic);
// BMHD, CMAP (when a palette is given), BODY.
Bytes makePbmForm(const IffPicture& pic);
Bytes makeIlbmForm(const IffPicture& pic);

struct Chunk {
    uint32_t id;
    Bytes data;
};
// BMHD, CMAP (when a palette is given), the chunks `before`, BODY, the
// chunks `after`.
Bytes formWith(const IffPicture& pic, uint32_t formType, const std::vector<Chunk>& before,
               const std::vector<Chunk>& after = {});

// The data of a colour cycling chunk: CRNG (pad1, rate, flags, low, high)
// and CCRT (direction, start, end, the time of a step, a pad word).
Bytes crngData(uint16_t rate, uint16_t flags, uint8_t low, uint8_t high);
Bytes ccrtData(int16_t direction, uint8_t start, uint8_t end, uint32_t seconds, uint32_t microseconds);

// The data of the show's own chunks (settings.h): a picture's settings, with
// the rows under its caption as they were (rows firstRow to 199 of 320
// bytes; none when null), and the show's.
struct PictureSettings;
struct ShowSettings;
Bytes pictureSettingsData(const PictureSettings& settings, const uint8_t* rowsUnder);
Bytes showSettingsData(const ShowSettings& settings);
