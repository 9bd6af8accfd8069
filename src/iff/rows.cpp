// SPDX-License-Identifier: MIT
// The one ByteRun1 unpacker, unpackRow, and a faster way into it for rows
// that fit RowBuffer. Its three loops are three speeds of the same rule, kept
// apart because a picture's time is spent in them: packets that lie whole in
// the source's buffer are taken there in place, into RowBuffer in whole
// 16-byte stores (which only the room it keeps past a row allows) or else
// through the row's window; near the end of the buffered data the general
// loop takes the rest, byte by byte where it must. The tests hold the three
// to the same bytes and the same stream position.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "iff.h"
#include "row.h"

namespace {

// Copies or fills n bytes with a few fixed-size stores, all inside
// [dest, dest + n): packets are mostly a few bytes long, and a library call
// for each would cost more than the bytes.
inline void copyBytes(uint8_t* dest, const uint8_t* src, uint32_t n) {
    if (n >= 8) {
        for (uint32_t i = 0; i + 8 <= n; i += 8) memcpy(dest + i, src + i, 8);
        memcpy(dest + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        memcpy(dest, src, 4);
        memcpy(dest + n - 4, src + n - 4, 4);
    } else if (n) {
        dest[0] = src[0];
        dest[n / 2] = src[n / 2];
        dest[n - 1] = src[n - 1];
    }
}

inline void fill(uint8_t* dest, uint8_t value, uint32_t n) {
    uint64_t v = value * 0x0101010101010101u;
    if (n >= 8) {
        for (uint32_t i = 0; i + 8 <= n; i += 8) memcpy(dest + i, &v, 8);
        memcpy(dest + n - 8, &v, 8);
    } else if (n >= 4) {
        memcpy(dest, &v, 4);
        memcpy(dest + n - 4, &v, 4);
    } else if (n) {
        dest[0] = value;
        dest[n / 2] = value;
        dest[n - 1] = value;
    }
}

// Takes up to n bytes that already sit in the source's buffer.
inline uint32_t takeBuffered(ByteSource& s, uint8_t* dest, uint32_t n) {
    std::ptrdiff_t avail = s.end - s.ptr;
    if (avail <= 0) return 0;
    if (uint32_t(avail) < n) n = uint32_t(avail);
    copyBytes(dest, s.ptr, n);
    s.ptr += n;
    return n;
}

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

    // Where n bytes from here go, when they all fall inside the kept part
    // of the current segment and end short of its edge (the common case).
    uint8_t* inside(uint32_t n) {
        if (segment >= w.segments || pos + n >= w.keep) return nullptr;
        uint8_t* at = w.dest + size_t(segment) * w.keep + pos;
        pos += n;
        return at;
    }

    // The next n bytes of the row, span by span: take(destination, length)
    // for each, the destination null where the span is dropped.
    template <class Take>
    void place(uint32_t n, Take take) {
        if (uint8_t* at = inside(n)) {
            take(at, n);
            return;
        }
        while (n) {
            uint32_t len;
            uint8_t* at = span(n, len);
            take(at, len);
            n -= len;
            if (!at && segment >= w.segments) return;
        }
    }

    void run(uint8_t value, uint32_t n) {
        place(n, [value](uint8_t* at, uint32_t len) {
            if (at) fill(at, value, len);
        });
    }

    void copyFrom(const uint8_t* src, uint32_t n) {
        place(n, [&src](uint8_t* at, uint32_t len) {
            if (at) copyBytes(at, src, len);
            src += len;
        });
    }

    // n bytes from the stream; false once the data has ended, the missing
    // bytes stored as the window says.
    bool copy(ByteSource& s, uint32_t n) {
        if (uint8_t* at = inside(n)) {
            uint32_t got = takeBuffered(s, at, n);
            if (got == n) return true;
            pos -= n - got;  // the general path below takes the rest
            n -= got;
        }
        while (n) {
            uint32_t len;
            uint8_t* at = span(n, len);
            n -= len;
            if (at) {
                uint32_t got = takeBuffered(s, at, len);
                if (got < len) got += uint32_t(readBlock(s, at + got, len - got));
                if (got < len) {
                    memset(at + got, w.missing, len - got);
                    run(w.missing, n);
                    return false;
                }
            } else {
                for (uint32_t i = 0; i < len; ++i) {
                    if (getByte(s) < 0) {
                        run(w.missing, n);
                        return false;
                    }
                }
            }
        }
        return true;
    }
};

}  // namespace

void unpackRow(ByteSource& s, int32_t count, const RowWindow& window) {
    RowCursor cursor{window};
    int64_t written = 0;
    bool tookPacket = false;
    // While a whole packet (at most 129 bytes) sits in the source's buffer,
    // packets are parsed there in place.
    {
        const uint8_t* p = s.ptr;
        const uint8_t* end = s.end;
        while (written < count && end - p >= 129) {
            unsigned n = *p++;
            if (n < 128) {
                cursor.copyFrom(p, n + 1);
                p += n + 1;
                written += n + 1;
            } else if (n > 128) {
                cursor.run(*p++, 257 - n);
                written += 257 - n;
            }
            tookPacket = true;
        }
        s.ptr = p;
    }
    if (tookPacket && written >= count) return;
    do {
        int n = getByte(s);
        if (n < 0) {
            // No control byte: the row cannot be completed, so what it still
            // owes is the missing byte, as inside a packet.
            if (written < count) cursor.run(window.missing, uint32_t(count - written));
            return;
        }
        if (n < 128) {
            if (!cursor.copy(s, uint32_t(n) + 1)) {
                written += n + 1;
                if (written < count) cursor.run(window.missing, uint32_t(count - written));
                return;
            }
            written += n + 1;
        } else if (n > 128) {
            int c = getByte(s);
            cursor.run(c < 0 ? window.missing : uint8_t(c), uint32_t(257 - n));
            written += 257 - n;
        }
    } while (written < count);
}

void unpackIntoRowBuffer(ByteSource& s, int32_t count) {
    uint8_t* d = RowBuffer;
    uint8_t* rowEnd = RowBuffer + std::max<int32_t>(count, 0);
    // While a whole packet (at most 129 bytes) sits in the source's buffer,
    // packets are taken there in place, in whole 16-byte loads and stores:
    // those of a packet of up to 128 bytes stay within 128 bytes of its
    // start, in the buffer and in RowBuffer, for a row that fits.
    const uint8_t* p = s.ptr;
    const uint8_t* end = s.end;
    constexpr std::ptrdiff_t packetReach = 1 + 128;
    if (end - p >= packetReach) {
        const uint8_t* last = end - packetReach;
        do {
            unsigned n = *p++;
            uint8_t* to = d;
            if (n > 128) {
                uint64_t v = *p++ * 0x0101010101010101u;
                d += 257 - n;
                do {
                    memcpy(to, &v, 8);
                    memcpy(to + 8, &v, 8);
                    to += 16;
                } while (to < d);
            } else if (n < 128) {
                const uint8_t* from = p;
                p += n + 1;
                d += n + 1;
                do {
                    memcpy(to, from, 16);
                    to += 16;
                    from += 16;
                } while (to < d);
            }
        } while (d < rowEnd && p <= last);
        s.ptr = p;
        if (d >= rowEnd) return;
    }
    // Near the end of the buffered data the general path takes the rest.
    uint32_t room = uint32_t(RowBuffer + rowBufferSize - d);
    unpackRow(s, int32_t(rowEnd - d), RowWindow{d, room, room, 1});
}

void readRawRow(ByteSource& s, uint32_t count, const RowWindow& window) {
    RowCursor cursor{window};
    cursor.copy(s, count);
}

void unpackByteRun1(ByteSource& stream, int32_t count, uint8_t* dest, uint32_t destSize, RowEdge edge) {
    if (!edge.lastPacketWhole) destSize = std::min(destSize, uint32_t(std::max(count, 0)));
    RowWindow window{dest, destSize ? destSize : 1, destSize, destSize ? 1u : 0u, edge.missing};
    unpackRow(stream, count, window);
}
