// SPDX-License-Identifier: MIT
#include "pictures.h"

#include <algorithm>

#include "iff.h"
#include "show.h"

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

// The chunks of the FORM whose 12 bytes of header end at `from`, up to
// `end`: the show's settings among them, or, in an animation, in its first
// frame's FORM.
static bool settingsIn(ByteSource& source, int64_t from, int64_t end, bool animation, ShowSettings& settings) {
    for (int64_t p = from; p + 8 <= end;) {
        if (!seekSource(source, p)) return false;
        ChunkHeader chunk;
        readChunkHeader(source, chunk);
        if (source.eof) return false;
        int64_t next = p + 8 + ((int64_t(chunk.ckSize) + 1) & ~int64_t(1));
        if (animation) {
            // The first frame: a FORM ILBM.
            return chunk.ckID == fourCC("FORM") && readBE32(source) == fourCC("ILBM") &&
                   settingsIn(source, p + 12, std::min(next, end), false, settings);
        }
        if (chunk.ckID == showSettingsId) {
            uint8_t data[3 + maxSettingsText];
            size_t n = readBlock(source, data, std::min<size_t>(chunk.ckSize, sizeof data));
            return readShowSettings(data, n, settings);
        }
        p = next;
    }
    return false;
}

bool readShowSettingsAhead(ByteSource& source, ShowSettings& settings) {
    settings = ShowSettings{};
    if (!source.canSeek) return false;
    int64_t start = sourceTell(source);
    ChunkHeader form;
    readChunkHeader(source, form);
    uint32_t type = readBE32(source);
    bool found = !source.eof && form.ckID == fourCC("FORM") &&
                 (type == fourCC("PBM ") || type == fourCC("ILBM") || type == fourCC("ANIM")) &&
                 settingsIn(source, start + 12, start + 8 + int64_t(form.ckSize), type == fourCC("ANIM"), settings);
    seekSource(source, start);
    return found;
}
