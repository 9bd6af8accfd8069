// SPDX-License-Identifier: MIT
#include "pictures.h"

#include <algorithm>

#include "iff.h"

PictureIndex indexPictures(ByteSource& source, bool selfContained, int64_t dataEnd) {
    PictureIndex index;
    // A pipe is read as it comes: nothing can be looked at ahead.
    if (!source.canSeek) return index;
    int64_t first = sourceTell(source);
    for (int64_t p = first;;) {
        if (!seekSource(source, p)) break;
        ChunkHeader form;
        readChunkHeader(source, form);
        uint32_t type = readBE32(source);
        if (source.eof || !showsForm(form.ckID, type, p == 0)) break;
        index.starts.push_back(p);
        // A bare Large Page file is the whole file.
        if (form.ckID == fourCC("LPF ") && p == 0) break;
        p += 8 + ((int64_t(form.ckSize) + 1) & ~int64_t(1));
        // Fewer than 4 bytes left: the show starts over here.
        if (selfContained && p > dataEnd - 4) break;
    }
    index.complete = seekSource(source, first);
    return index;
}

int pictureAt(const PictureIndex& index, int64_t position) {
    auto it = std::lower_bound(index.starts.begin(), index.starts.end(), position);
    return it != index.starts.end() && *it == position ? int(it - index.starts.begin()) : -1;
}
