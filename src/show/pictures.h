// SPDX-License-Identifier: MIT
#pragma once
// Where the pictures of a source begin, found ahead of the show by walking
// the FORM headers as the show's loop will meet them: a FORM of type "PBM ",
// "ILBM", "ANIM" or "LPF " is a picture (and so is a bare Large Page file at
// the start, the whole file), the next FORM follows it and its pad byte, and
// the walk ends where the loop would end or start over. The show goes back by
// it and counts by it ("3 of 12"); the loop itself reads each FORM as designed.
#include <cstdint>
#include <vector>

#include "source.h"

struct PictureIndex {
    std::vector<int64_t> starts;
    bool complete = false;  // false: a stream that cannot seek (a pipe), read as it comes
};

// Walks from the source's position, which it then restores. dataEnd is the
// end of a self-contained show's pictures (unused in file mode).
PictureIndex indexPictures(ByteSource& source, bool selfContained, int64_t dataEnd);

// The number of the picture that begins at the position, or -1.
int pictureAt(const PictureIndex& index, int64_t position);
