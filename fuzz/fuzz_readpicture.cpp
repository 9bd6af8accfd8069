// SPDX-License-Identifier: MIT
// Reads every FORM of the input the way the show does, into buffers of
// exactly the picture's and the palette's size so any stray write shows,
// once from memory and once through a stdio stream that cannot seek, as a
// pipe: the two must decode FORM for FORM alike, unless the pipe says it
// cannot go back.
#include <algorithm>
#include <cstring>
#include <memory>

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

    bool next(ByteSource& s) {
        memset(picture.get(), 0, pictureSize);
        int64_t before = sourceTell(s);
        status = readPicture(s, picture.get(), widthLimit, heightLimit, palette.get(), paletteCapacity, &report);
        end = sourceTell(s);
        if (status == ReadStatus::formRead && end < before + 8) __builtin_trap();
        return status == ReadStatus::formRead;
    }
};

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
        if (fromPipe.status != fromMemory.status || fromPipe.end != fromMemory.end ||
            memcmp(fromPipe.picture.get(), fromMemory.picture.get(), pictureSize) != 0 ||
            memcmp(fromPipe.palette.get(), fromMemory.palette.get(), paletteCapacity) != 0)
            __builtin_trap();
        if (!more) break;
    }
    closeSource(pipeSource);
    return 0;
}
