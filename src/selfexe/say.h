// SPDX-License-Identifier: MIT
#pragma once
// One message, flushed at once, so stdout and stderr lines keep their order.
#include <cstdarg>
#include <cstdio>

[[gnu::format(printf, 2, 3)]] inline void say(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
}
