// SPDX-License-Identifier: MIT
// Reads every FORM of the input the way the show does, into buffers of
// exactly the picture's and the palette's size so any stray write shows,
// once from memory and once through a stdio stream that cannot seek, as a
// pipe: the two must decode FORM for FORM alike, unless the pipe says it
// cannot go back. An animation is played on, frame after frame, past its
// loop, alike both ways.
#include <algorithm>
#include <cstring>
#include <memory>

#include "anim.h"
#include "iff.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size, pos;
};

ssize_t readInput(void* cookie, char* buf, size_t n) {
    auto* in = static_cast<Input*>(cookie);
    n = std::min(n, in->size - in->pos);
    memcpy(buf, in->data + in->pos, n);
    in->pos += n;
    return ssize_t(n);
}

struct Forms {
    std::unique_ptr<uint8_t[]> picture{new uint8_t[pictureSize]};
    std::unique_ptr<uint8_t[]> palette{new uint8_t[paletteCapacity]()};
    ReadStatus status;
    int64_t end;
    PictureReport report;
    Animation animation;

    bool next(ByteSource& s) {
        memset(picture.get(), 0, pictureSize);
        int64_t before = sourceTell(s);
        status = readPicture(s, picture.get(), widthLimit, heightLimit, palette.get(), paletteCapacity, &report,
                             &animation);
        end = sourceTell(s);
        if (status == ReadStatus::formRead && end < before + 8) __builtin_trap();
        return status == ReadStatus::formRead;
    }

    void step() {
        FrameChange c = advanceAnimation(animation, picture.get(), widthLimit, heightLimit, palette.get(),
                                         paletteCapacity);
        if (c.firstRow < 0 || c.endRow < c.firstRow || c.endRow > heightLimit) __builtin_trap();
    }
};

bool alike(const Forms& a, const Forms& b) {
    return memcmp(a.picture.get(), b.picture.get(), pictureSize) == 0 &&
           memcmp(a.palette.get(), b.palette.get(), paletteCapacity) == 0;
}

ByteSource memorySource, pipeSource;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sourceOfMemory(memorySource, data, size);
    Input input{data, size, 0};
    FILE* pipe = fopencookie(&input, "rb", cookie_io_functions_t{readInput, nullptr, nullptr, nullptr});
    if (!pipe) return 0;
    sourceOfFile(pipeSource, pipe, "pipe");
    if (pipeSource.canSeek) __builtin_trap();
    // Small refills and a short memory, so FORMs of a few kilobytes reach
    // both edges.
    pipeSource.block = 64 + size % 509;
    pipeSource.lookback = 1024 + size % 4093;
    Forms fromMemory, fromPipe;
    // Each call moves at least 12 bytes on, so this ends; the bound only
    // guards against a reader that stops moving.
    for (size_t forms = 0; forms <= size / 12 + 1; ++forms) {
        bool more = fromMemory.next(memorySource);
        fromPipe.next(pipeSource);
        if (fromPipe.status == ReadStatus::cannotGoBack) break;
        if (fromPipe.status != fromMemory.status || fromPipe.end != fromMemory.end || !alike(fromPipe, fromMemory) ||
            fromPipe.animation.frameCount != fromMemory.animation.frameCount)
            __builtin_trap();
        uint32_t steps = std::min<uint32_t>(2 * fromMemory.animation.frameCount + 2, 64);
        for (uint32_t i = 0; i < steps && fromMemory.animation.frameCount; ++i) {
            fromMemory.step();
            fromPipe.step();
            if (!alike(fromPipe, fromMemory)) __builtin_trap();
        }
        if (!more) break;
    }
    closeSource(pipeSource);
    return 0;
}
