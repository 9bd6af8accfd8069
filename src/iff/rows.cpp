#include <algorithm>
#include <cstring>

#include "iff.h"
#include "row.h"

namespace {

// Walks a row's bytes in order and tells which of them are kept.
struct RowCursor {
    const RowWindow& w;
    uint32_t segment = 0;
    uint32_t pos = 0;  // within the segment

    // The next span of at most n bytes that is either all kept (returns its
    // destination) or all dropped (returns null); len gets its length.
    uint8_t* span(uint32_t n, uint32_t& len) {
        if (segment >= w.segments || w.stride == 0) {
            len = n;
            return nullptr;
        }
        uint8_t* at = nullptr;
        uint32_t end = w.stride;
        if (pos < w.keep) {
            at = w.dest + size_t(segment) * w.keep + pos;
            end = w.keep;
        }
        len = std::min(n, end - pos);
        pos += len;
        if (pos == w.stride) {
            pos = 0;
            ++segment;
        }
        return at;
    }

    void run(uint8_t value, uint32_t n) {
        while (n) {
            uint32_t len;
            uint8_t* at = span(n, len);
            if (at) memset(at, value, len);
            n -= len;
            if (!at && segment >= w.segments) return;
        }
    }

    // n bytes from the stream; false once the data has ended, the missing
    // bytes stored as 255.
    bool copy(FILE* s, uint32_t n) {
        while (n) {
            uint32_t len;
            uint8_t* at = span(n, len);
            n -= len;
            if (at) {
                uint32_t got = 0;
                if (len < 16) {
                    for (; got < len; ++got) {
                        int c = getc_unlocked(s);
                        if (c < 0) break;
                        at[got] = uint8_t(c);
                    }
                } else {
                    got = uint32_t(fread_unlocked(at, 1, len, s));
                }
                if (got < len) {
                    memset(at + got, 255, len - got);
                    run(255, n);
                    return false;
                }
            } else {
                for (uint32_t i = 0; i < len; ++i) {
                    if (getc_unlocked(s) < 0) {
                        run(255, n);
                        return false;
                    }
                }
            }
        }
        return true;
    }
};

}  // namespace

void unpackRow(FILE* s, int32_t count, const RowWindow& window) {
    RowCursor cursor{window};
    int64_t written = 0;
    do {
        int n = getc_unlocked(s);
        if (n < 0) {
            // No control byte: the row cannot be completed, so what it still
            // owes is 255, as for a byte missing inside a packet.
            if (written < count) cursor.run(255, uint32_t(count - written));
            return;
        }
        if (n < 128) {
            if (!cursor.copy(s, uint32_t(n) + 1)) {
                written += n + 1;
                if (written < count) cursor.run(255, uint32_t(count - written));
                return;
            }
            written += n + 1;
        } else if (n > 128) {
            int c = getc_unlocked(s);
            cursor.run(uint8_t(c), uint32_t(257 - n));
            written += 257 - n;
        }
    } while (written < count);
}

void readRawRow(FILE* s, uint32_t count, const RowWindow& window) {
    RowCursor cursor{window};
    cursor.copy(s, count);
}

void unpackByteRun1(FILE* stream, int32_t count, uint8_t* dest, uint32_t destSize) {
    RowWindow window{dest, destSize ? destSize : 1, destSize, destSize ? 1u : 0u};
    unpackRow(stream, count, window);
}
