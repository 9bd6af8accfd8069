// SPDX-License-Identifier: MIT
#include "copy.h"

#include <cerrno>
#include <sys/types.h>

// The bytes go a block at a time; the progress lines are those of a copy
// byte by byte, every one of them, and stdout is flushed after each block, so
// the lines stand in their place between the messages on both streams
// without a write for each.

namespace {

constexpr size_t blockSize = 65536;

// How a block's copy ended: put < got is a failed write, got < wanted the
// end of the data or a failed read. why is errno as the copy left it.
Copied blockEnd(FILE* source, size_t wanted, size_t got, size_t put, int why) {
    if (put < got) {
        errno = why ? why : EIO;
        return Copied::writeFailed;
    }
    if (got == wanted || !std::ferror(source)) return Copied::whole;
    errno = why ? why : EIO;
    return Copied::readFailed;
}

// The lines so far reach the console; errno still names a failure.
Copied flushedAfter(Copied copied) {
    int why = errno;
    std::fflush(stdout);
    errno = why;
    return copied;
}

}  // namespace

Copied copyCore(FILE* source, FILE* target, int64_t count) {
    char buffer[blockSize];
    // n is the count still to be copied before the byte taken, that byte
    // included; a line shows it whenever it is a multiple of 256.
    for (int64_t n = count; n > 0;) {
        size_t want = size_t(n < int64_t(blockSize) ? n : int64_t(blockSize));
        errno = 0;
        size_t got = std::fread(buffer, 1, want, source);
        size_t put = got ? std::fwrite(buffer, 1, got, target) : 0;
        const Copied end = blockEnd(source, want, got, put, errno);
        const int64_t last = n - int64_t(put);  // the next count, or the one that met the end
        for (int64_t shown = n / 256 * 256; shown > last; shown -= 256) std::printf("%ld  \r", long(shown));
        if (end != Copied::whole) return flushedAfter(end);
        if (got < want) {
            // The read that met the end counts as a byte taken, as getc's would.
            if (last % 256 == 0) std::printf("%ld  \r", long(last));
            return flushedAfter(end);
        }
        std::fflush(stdout);
        n = last;
    }
    return Copied::whole;
}

Copied appendFile(FILE* source, FILE* target) {
    off_t start = ftello(source);
    fseeko(source, 0, SEEK_END);
    int64_t total = int64_t(ftello(source) - start);
    fseeko(source, start, SEEK_SET);
    char buffer[blockSize];
    for (int64_t done = 0;;) {
        errno = 0;
        size_t got = std::fread(buffer, 1, sizeof buffer, source);
        size_t put = got ? std::fwrite(buffer, 1, got, target) : 0;
        const Copied end = blockEnd(source, sizeof buffer, got, put, errno);
        for (int64_t shown = (done / 256 + 1) * 256; shown <= done + int64_t(put); shown += 256)
            std::printf("%ld/%ld  \r", long(shown), long(total));
        done += int64_t(put);
        if (end != Copied::whole || got < sizeof buffer) return flushedAfter(end);
        std::fflush(stdout);
    }
}
