// SPDX-License-Identifier: MIT
#pragma once
// Inside the reader: the walk over a FORM's chunks that readPicture runs,
// shared with the animation readers, which walk the first frame of an ANIM
// as a picture but take its BODY into a whole bitmap.
#include <cstdint>

#include "iff.h"

struct Animation;

struct FormContext {
    ByteSource& s;
    uint8_t* picture;
    int16_t widthLimit, heightLimit;
    uint8_t* palette;
    int paletteCapacity;
    PictureReport& report;
    Animation* animation;  // none: only the first frame is read
};

// Takes an ILBM's BODY in place of the window decoder; the walk moves on to
// the BODY's end after it, wherever it stopped.
struct BodySink {
    virtual void body(ByteSource& s, const BitMapHeader& bmhd) = 0;
    virtual ~BodySink() = default;
};

// The chunks of a FORM whose header and type have just been read, as
// readPicture walks them; the source is left at formEnd.
ReadStatus walkForm(const FormContext& c, uint32_t formType, int64_t formEnd, BodySink* sink);

// Moves on to target, never back and never past formEnd.
void passOver(ByteSource& s, int64_t target, int64_t formEnd);

// A FORM "ANIM" whose header has just been read.
ReadStatus readAnimForm(const FormContext& c, int64_t formEnd);

// A Large Page file whose first 12 bytes (its "LPF " among them) have just
// been read from position start; formEnd is its FORM's end, or -1 for a
// bare file, which ends after its last page.
ReadStatus readLargePage(const FormContext& c, const uint8_t head[12], int64_t start, int64_t formEnd);
