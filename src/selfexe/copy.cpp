// SPDX-License-Identifier: MIT
#include "copy.h"

// Each progress line is flushed as it is written, so it stands in its place
// between the messages on both streams.

bool copyCore(FILE* source, FILE* target, int32_t count) {
    for (int32_t n = count;; n--) {
        int c = std::getc(source);
        if (c != EOF && std::putc(c, target) == EOF) return false;
        if (n % 256 == 0) {
            std::printf("%ld  \r", long(n));
            std::fflush(stdout);
        }
        if (c == EOF || n == 1) return true;
    }
}

bool appendFile(FILE* source, FILE* target) {
    long start = std::ftell(source);
    std::fseek(source, 0, SEEK_END);
    int32_t total = int32_t(std::ftell(source) - start);
    std::fseek(source, start, SEEK_SET);
    int32_t done = 0;
    for (int c; (c = std::getc(source)) != EOF;) {
        if (std::putc(c, target) == EOF) return false;
        if (++done % 256 == 0) {
            std::printf("%ld/%ld  \r", long(done), long(total));
            std::fflush(stdout);
        }
    }
    return true;
}
