// SPDX-License-Identifier: GPL-3.0-or-later
// mkshow's own readers, which no library stands behind: BMP, IFF (its FORMs
// walked and decoded in their true colours, line palettes and all), APNG
// (its chunks walked, each frame's data given to libpng, the frames laid)
// and the EXIF of a JPEG. The input is a file, read as mkshow reads one, each
// picture's rows reduced to the screen; its EXIF is read as a JPEG's
// APP1 would be.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "animation.h"
#include "exif.h"
#include "readers.h"
#include "sniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    exifOrientation(data, size);
    Kind kind = sniffKind(data, size);
    if (kind != Kind::bmp && kind != Kind::iff && kind != Kind::png) return 0;
    // A file of its own: the IFF reader asks for its size.
    int fd = memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return 0;
    }
    FILE* file = fdopen(fd, "rb");
    MemoryBudget budget;
    budget.total = budget.largest = size_t(512) << 20;
    {
        Conversion c;
        c.budget = &budget;
        c.fileBytes = (long long)size;
        std::string why;
        std::vector<uint8_t> asItIs;
        bool ok = false;
        if (kind == Kind::bmp)
            ok = readBmp(file, c, why);
        else if (kind == Kind::iff)
            ok = readIff(file, 0, c, asItIs, why);
        else if (pngMoves(file))
            ok = readAnimatedPng(file, c, asItIs, why);
        if (ok && c.started) shrinkFinish(c.shrink);
        if (c.held) releaseMemory(budget, c.held);
    }
    std::fclose(file);
    return 0;
}
