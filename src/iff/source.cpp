// SPDX-License-Identifier: MIT
#include "source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void sourceOfFile(ByteSource& s, FILE* file, const char* name) {
    s.file = file;
    s.name = name;
    s.memory = nullptr;
    s.memorySize = 0;
    s.base = s.ptr = s.end = s.buffer;
    s.beyond = 0;
    s.eof = false;
    s.readError = 0;
    s.block = sourceBlock;
    s.lookback = sourceLookback;
    off_t at = ftello(file);
    s.canSeek = at >= 0;
    s.basePos = at >= 0 ? int64_t(at) : 0;
}

void sourceOfMemory(ByteSource& s, const uint8_t* data, size_t size, const char* name) {
    s.file = nullptr;
    s.name = name;
    s.memory = data;
    s.memorySize = size;
    s.base = s.ptr = data;
    s.end = data + size;
    s.basePos = 0;
    s.beyond = 0;
    s.canSeek = true;
    s.eof = false;
    s.readError = 0;
}

bool refillSource(ByteSource& s) {
    if (s.ptr < s.end) return true;
    if (!s.file || s.beyond > 0 || s.readError) return false;
    // A file that can seek goes back with fseeko; a pipe keeps its last bytes
    // for the short steps back the walk takes (to a FORM's end after reading
    // a little past it).
    size_t keep = s.canSeek ? 0 : std::min<size_t>(size_t(s.end - s.buffer), std::min(s.lookback, sourceLookback));
    int64_t endPos = sourceTell(s);
    if (keep && s.end - keep != s.buffer) memmove(s.buffer, s.end - keep, keep);
    s.base = s.buffer;
    s.basePos = endPos - int64_t(keep);
    s.ptr = s.end = s.buffer + keep;
    size_t got = fread(s.buffer + keep, 1, std::clamp<size_t>(s.block, 1, sourceBlock), s.file);
    if (ferror(s.file)) s.readError = errno ? errno : EIO;
    s.end += got;
    return got > 0;
}

int getByteSlow(ByteSource& s) {
    if (!refillSource(s)) {
        s.eof = true;
        return -1;
    }
    return *s.ptr++;
}

size_t readBlock(ByteSource& s, uint8_t* dest, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (!refillSource(s)) {
            s.eof = true;
            break;
        }
        size_t k = std::min(n - got, size_t(s.end - s.ptr));
        memcpy(dest + got, s.ptr, k);
        s.ptr += k;
        got += k;
    }
    return got;
}

bool seekSource(ByteSource& s, int64_t position) {
    if (position < 0) return false;
    int64_t first = s.basePos, last = s.basePos + (s.end - s.base);
    if (position >= first && position <= last) {
        s.ptr = s.base + (position - first);
        s.beyond = 0;
    } else if (!s.file) {
        // Memory is all at hand: only past its end is left.
        s.ptr = s.end;
        s.beyond = position - last;
    } else if (s.canSeek) {
        if (fseeko(s.file, off_t(position), SEEK_SET) != 0) return false;
        s.base = s.ptr = s.end = s.buffer;
        s.basePos = position;
        s.beyond = 0;
    } else {
        if (position < first) return false;
        // Forward on a pipe: read and drop, a block at a time; past the end
        // of the data the position still moves on, as on a file.
        s.beyond = 0;
        for (;;) {
            s.ptr = s.end;
            if (!refillSource(s)) {
                s.beyond = position - sourceTell(s);
                break;
            }
            int64_t endPos = s.basePos + (s.end - s.base);
            if (position <= endPos) {
                s.ptr = s.base + (position - s.basePos);
                break;
            }
        }
    }
    s.eof = false;
    return true;
}

int closeSource(ByteSource& s) {
    FILE* f = s.file;
    s.file = nullptr;
    s.base = s.ptr = s.end = s.buffer;
    return f && fclose(f) != 0 ? -1 : 0;
}
