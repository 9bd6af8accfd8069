// SPDX-License-Identifier: MIT
#include "formcheck.h"

#include <cerrno>
#include <cstdint>
#include <sys/types.h>

#include "iff.h"

namespace {

Holds walk(FILE* stream) {
    for (off_t at = 0;;) {
        uint8_t header[20];
        errno = 0;
        if (fseeko(stream, at, SEEK_SET) != 0) return Holds::unreadable;
        size_t got = std::fread(header, 1, sizeof header, stream);
        if (std::ferror(stream)) return Holds::unreadable;
        if (at == 0 && got == sizeof header && be32(header) == fourCC("LPF ") && be32(header + 16) == fourCC("ANIM"))
            return Holds::largePage;
        // A seek past the end succeeds, so a walk that runs out of FORMs ends here, on a read of
        // fewer than 12 bytes.
        if (got < 12 || be32(header) != fourCC("FORM")) return Holds::noPicture;
        uint32_t type = be32(header + 8);
        if (showsForm(fourCC("FORM"), type, false)) return Holds::picture;
        uint32_t size = be32(header + 4);
        // An odd size is followed by a pad byte: size 5 moves on 8 + 5 + 1 = 14 bytes, as size 6
        // does.
        at += off_t(8) + size + (size & 1);
    }
}

}  // namespace

Holds holdsPicture(FILE* stream) {
    Holds holds = walk(stream);
    if (holds != Holds::unreadable && fseeko(stream, 0, SEEK_SET) != 0) holds = Holds::unreadable;
    // walk clears errno before each header, so 0 here means the failure set none.
    if (holds == Holds::unreadable && errno == 0) errno = EIO;
    return holds;
}
