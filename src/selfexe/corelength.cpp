// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "selfexe.h"

// The core is what the system's loader and tools know of the file; anything
// behind it is ours. For ELF that is the furthest byte that the headers
// account for; for MZ it is the load image that the header describes.

namespace {

struct Reader {
    FILE* file;
    bool bigEndian = false;
    bool wide = false;  // ELF64
    bool ok = true;

    bool readAt(uint64_t offset, uint8_t* into, size_t size) {
        if (!ok || offset > uint64_t(INT64_MAX)) return ok = false;
        if (fseeko(file, off_t(offset), SEEK_SET) != 0 || std::fread(into, 1, size, file) != size) ok = false;
        return ok;
    }
    uint64_t field(const uint8_t* at, int size) const {
        uint64_t value = 0;
        for (int i = 0; i < size; i++) value |= uint64_t(at[bigEndian ? size - 1 - i : i]) << (8 * i);
        return value;
    }
    // An address-sized field: 4 bytes in ELF32, 8 in ELF64.
    uint64_t word(const uint8_t* at) const { return field(at, wide ? 8 : 4); }
};

constexpr uint32_t shtNobits = 8;
constexpr uint16_t pnXnum = 0xffff;

uint64_t endOf(uint64_t offset, uint64_t size, bool& overflow) {
    if (size > UINT64_MAX - offset) overflow = true;
    return offset + size;
}

int32_t elfCoreLength(FILE* file, const uint8_t* ident) {
    Reader r{file};
    if (ident[4] == 2)
        r.wide = true;
    else if (ident[4] != 1)
        return 0;
    if (ident[5] == 2)
        r.bigEndian = true;
    else if (ident[5] != 1)
        return 0;

    uint8_t eh[64];
    const size_t ehSize = r.wide ? 64 : 52;
    if (!r.readAt(0, eh, ehSize)) return 0;
    const int w = r.wide ? 8 : 4;
    const uint64_t phOff = r.word(eh + 24 + w);
    const uint64_t shOff = r.word(eh + 24 + 2 * w);
    const uint8_t* tail = eh + 24 + 3 * w + 4;  // past e_flags
    const uint64_t ehsize = r.field(tail, 2);
    const uint64_t phEntSize = r.field(tail + 2, 2);
    uint64_t phNum = r.field(tail + 4, 2);
    const uint64_t shEntSize = r.field(tail + 6, 2);
    uint64_t shNum = r.field(tail + 8, 2);

    const size_t shMin = r.wide ? 64 : 40, phMin = r.wide ? 56 : 32;
    uint8_t entry[64];
    // Section 0 carries the real counts when they do not fit the header.
    if (shOff != 0 && (shNum == 0 || phNum == pnXnum)) {
        if (shEntSize < shMin || !r.readAt(shOff, entry, shMin)) return 0;
        if (shNum == 0) shNum = r.word(entry + 8 + 3 * w);
        if (phNum == pnXnum) phNum = r.field(entry + 8 + 4 * w + 4, 4);
    }
    if (shOff == 0) shNum = 0;
    if (shNum > UINT32_MAX) return 0;
    if (phOff == 0) phNum = 0;

    bool overflow = false;
    uint64_t end = ehsize > ehSize ? ehsize : ehSize;
    auto reach = [&](uint64_t e) {
        if (e > end) end = e;
    };
    if (phNum) {
        if (phEntSize < phMin) return 0;
        reach(endOf(phOff, phEntSize * phNum, overflow));
        for (uint64_t i = 0; i < phNum && !overflow; i++) {
            if (!r.readAt(phOff + i * phEntSize, entry, phMin)) return 0;
            // p_offset and p_filesz: the 64-bit layout moves p_flags forward.
            uint64_t offset = r.wide ? r.word(entry + 8) : r.word(entry + 4);
            uint64_t fileSize = r.wide ? r.word(entry + 32) : r.word(entry + 16);
            if (fileSize) reach(endOf(offset, fileSize, overflow));
        }
    }
    if (shNum) {
        if (shEntSize < shMin) return 0;
        reach(endOf(shOff, shEntSize * shNum, overflow));
        for (uint64_t i = 0; i < shNum && !overflow; i++) {
            if (!r.readAt(shOff + i * shEntSize, entry, shMin)) return 0;
            uint32_t type = uint32_t(r.field(entry + 4, 4));
            uint64_t offset = r.word(entry + 8 + 2 * w);
            uint64_t size = r.word(entry + 8 + 3 * w);
            if (type != shtNobits && size) reach(endOf(offset, size, overflow));
        }
    }
    if (overflow || end > uint64_t(INT32_MAX)) return 0;
    return int32_t(end);
}

// The 16-bit header fields are little-endian. A last-page count of 0 means a
// full last page, as loaders read it.
int32_t mzCoreLength(const uint8_t* header) {
    uint32_t lastPageBytes = header[2] + 256u * header[3];
    uint32_t pages = header[4] + 256u * header[5];
    if (pages == 0 || lastPageBytes > 511) return 0;
    return int32_t((pages - 1) * 512 + (lastPageBytes ? lastPageBytes : 512));
}

}  // namespace

int32_t exeCoreLength(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    uint8_t ident[16];
    size_t got = std::fread(ident, 1, sizeof ident, file);
    int32_t length = 0;
    if (got == sizeof ident && std::memcmp(ident,
                                           "\x7f"
                                           "ELF",
                                           4) == 0)
        length = elfCoreLength(file, ident);
    else if (got >= 6 && ident[0] == 'M' && ident[1] == 'Z')
        length = mzCoreLength(ident);
    const int why = std::ferror(file) ? EIO : ENOEXEC;
    std::fclose(file);
    if (length == 0) errno = why;
    return length;
}
