// SPDX-License-Identifier: GPL-3.0-or-later
#include "sniff.h"

#include <cstring>

// Tells a file's kind by comparing its first bytes with known signatures, and names that kind for
// messages. sniffKind runs the tests in turn and returns at the first match; isHeif covers the
// family that needs a scan through a list of brands. No state is kept, and lengths are checked
// before any offset is read.
const char notAPicture[] =
    "not a kind of picture mkshow reads (it reads JPEG, PNG, GIF, BMP, WebP, HEIC, AVIF, TIFF and IFF)";

namespace {

// The length n is passed in because some signatures hold a zero byte, as "II*\0" does, where
// strlen would stop early.
bool startsWith(const uint8_t* head, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(head, magic, n) == 0;
}

// The cast keeps a top byte of 0x80 or more out of an int's sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// An ISO base media file whose brands say HEIF or AVIF still pictures.
bool isHeif(const uint8_t* head, size_t size) {
    if (size < 12 || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
    static const char* brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};
    uint32_t boxSize = uint32_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
    // A box of 24 bytes has brands at 8, 16 and 20; one under 12 has room for none, so the answer
    // is false.
    size_t end = boxSize < size ? boxSize : size;
    // The major brand, then the compatible ones (skipping the minor version).
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4)
        for (const char* b : brands)
            if (std::memcmp(head + at, b, 4) == 0) return true;
    return false;
}

}  // namespace

Kind sniffKind(const uint8_t* head, size_t size) {
    if (startsWith(head, size, "\xFF\xD8\xFF", 3)) return Kind::jpeg;
    if (startsWith(head, size, "\x89PNG\r\n\x1A\n", 8)) return Kind::png;
    if (startsWith(head, size, "GIF87a", 6) || startsWith(head, size, "GIF89a", 6)) return Kind::gif;
    // Two letters could also open a text file, so the header length at offset 14 must be a listed
    // one too; reading it takes 18 bytes.
    if (startsWith(head, size, "BM", 2) && size >= 18) {
        uint32_t header = le32(head + 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
            header == 124)
            return Kind::bmp;
    }
    if (startsWith(head, size, "RIFF", 4) && size >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0) return Kind::webp;
    if (isHeif(head, size)) return Kind::heif;
    if (startsWith(head, size, "II*\0", 4) || startsWith(head, size, "MM\0*", 4) ||
        startsWith(head, size, "II+\0", 4) || startsWith(head, size, "MM\0+", 4))
        return Kind::tiff;
    if (startsWith(head, size, "FORM", 4)) return Kind::iff;
    // A DOS Large Page animation.
    if (startsWith(head, size, "LPF ", 4) && size >= 20 && std::memcmp(head + 16, "ANIM", 4) == 0) return Kind::iff;
    // The literal is split because E is a hex digit and would be taken into the \x7F escape.
    if (startsWith(head, size,
                   "\x7F"
                   "ELF",
                   4))
        return Kind::program;
    return Kind::unknown;
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::jpeg: return "JPEG";
    case Kind::png: return "PNG";
    case Kind::gif: return "GIF";
    case Kind::bmp: return "BMP";
    case Kind::webp: return "WebP";
    case Kind::heif: return "HEIF";
    case Kind::tiff: return "TIFF";
    case Kind::iff: return "IFF";
    case Kind::program: return "program";
    case Kind::unknown: break;
    }
    return "unknown";
}
