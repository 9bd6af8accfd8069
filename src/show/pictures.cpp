#include "pictures.h"

#include <algorithm>

#include "iff.h"

PictureIndex indexPictures(FILE* stream, bool selfContained, int64_t dataEnd) {
    PictureIndex index;
    int64_t first = ftello(stream);
    if (first < 0 || fseeko(stream, first, SEEK_SET) != 0) return index;
    for (int64_t p = first;;) {
        if (fseeko(stream, p, SEEK_SET) != 0) break;
        ChunkHeader form;
        readChunkHeader(stream, form);
        uint32_t type = readBE32(stream);
        if (std::feof(stream) || (type != fourCC("PBM ") && type != fourCC("ILBM"))) break;
        index.starts.push_back(p);
        p += 8 + ((int64_t(form.ckSize) + 1) & ~int64_t(1));
        // Fewer than 4 bytes left: the show starts over here.
        if (selfContained && p > dataEnd - 4) break;
    }
    std::clearerr(stream);
    if (fseeko(stream, first, SEEK_SET) == 0) index.complete = true;
    return index;
}

int pictureAt(const PictureIndex& index, int64_t position) {
    auto it = std::lower_bound(index.starts.begin(), index.starts.end(), position);
    return it != index.starts.end() && *it == position ? int(it - index.starts.begin()) : -1;
}
