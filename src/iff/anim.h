// SPDX-License-Identifier: MIT
#pragma once
// Animations: a FORM "ANIM" (a first ILBM, then ILBMs of an ANHD and a DLTA
// of changes) and a DOS Large Page File ("LPF ", bare at a file's start or
// as the type of a FORM). readPicture reads the first frame into the
// 320 x 200 picture and the palette as for any picture and, given an
// Animation, keeps what the other frames need: their changes as stored,
// and the whole bitmaps the changes apply to. advanceAnimation then puts
// each next frame into the same picture and palette.
//
// The sequence played: frames 0, 1, ... frameCount - 1, then loopFrame,
// loopFrame + 1, ... for ever. Frame numbers count every FORM of an ANIM
// (the trailing ones that lead back to the first for looping too) and every
// record of a Large Page file (an empty one too, which changes nothing).
//
// Memory: everything is held in a few malloc'd blocks owned by the
// Animation, at most animationMemoryLimit bytes in all; the frames past
// that are dropped and said. releaseAnimation (or the destructor) frees them.
#include <cstddef>
#include <cstdint>

#include "iff.h"

constexpr size_t animationMemoryLimit = size_t(64) << 20;
constexpr uint32_t animationFrameLimit = 100000;

enum class AnimationKind : uint8_t { none, ilbm, largePage };

// One stored frame: its changes (a DLTA, or a BODY for operation 0, or a
// Large Page record) and a CMAP that comes with it, as offsets into held.
struct AnimationFrame {
    uint32_t data = 0, size = 0;
    uint32_t palette = 0, paletteSize = 0;  // paletteSize 0: the colours stay
    uint32_t bits = 0;                      // the ANHD's flags
    uint16_t delayTicks = 0;                // ANHD reltime: 1/60 s since the frame before
    uint8_t operation = 0;                  // ANIM: 0 (a whole BODY), 5, 7, 8
    uint8_t interleave = 2;                 // frames back the changes apply to: 1 or 2
    uint8_t compression = 1, masking = 0;   // of an operation 0 BODY
    bool hasDelay = false;                  // the FORM had an ANHD
};

struct Animation {
    AnimationKind kind = AnimationKind::none;
    uint32_t frameCount = 0;  // 0 or 1: nothing moves
    uint32_t loopFrame = 0;   // the frame that follows the last
    uint32_t frame = 0;       // the frame in the picture now
    uint64_t largePageFrameNs = 0;

    // The bitmap: an ANIM's planes row by row (each row nPlanes plane rows
    // of planeRowBytes), a Large Page file's pixels (one plane of w bytes).
    uint16_t w = 0, h = 0;
    uint8_t nPlanes = 0;
    uint32_t planeRowBytes = 0, rowBytes = 0;
    size_t bitmapSize = 0;
    uint8_t* bitmaps = nullptr;  // current, other, first: three of bitmapSize
    uint8_t current = 0;         // 0 or 1
    bool paletteChanges = false;
    uint8_t firstPalette[paletteCapacity] = {};
    int firstPaletteSize = 0;

    AnimationFrame* frames = nullptr;
    uint32_t frameCapacity = 0;
    uint8_t* held = nullptr;
    size_t heldSize = 0, heldCapacity = 0;

    // Window rows whose pixels may differ between the picture and the frame
    // in the bitmaps, beyond those the next frame's changes write.
    uint32_t staleFrom = 0, staleTo = 0;

    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation();
};

void releaseAnimation(Animation& a);

// What advanceAnimation changed in the caller's picture and palette.
struct FrameChange {
    int16_t firstRow = 0, endRow = 0;  // rows [firstRow, endRow) of the picture were written
    bool palette = false;              // the palette was written
};

// Moves on to the next frame of the sequence and writes into picture (the
// widthLimit x heightLimit window, as readPicture wrote the first frame)
// the rows that differ from the frame before, and into palette the colours
// the frame brings. Nothing is allocated.
FrameChange advanceAnimation(Animation& a, uint8_t* picture, int16_t widthLimit, int16_t heightLimit,
                             uint8_t* palette, int paletteCapacity);

// How long a frame stays on the screen before the one after it in the
// sequence; at least 1/60 s.
uint64_t frameHoldNs(const Animation& a, uint32_t frame);

// The frame that follows `frame` in the sequence.
inline uint32_t nextFrameOf(const Animation& a, uint32_t frame) {
    return frame + 1 < a.frameCount ? frame + 1 : a.loopFrame;
}
