// SPDX-License-Identifier: MIT
#pragma once
// A self-contained slideshow is the executable (its core) with picture FORMs
// appended behind it. The core's length, and the two modes that strip the
// pictures off and append more.
#include <cstdint>

// Length of the executable core at path (ELF or MZ); 0 if unreadable or
// unknown, with errno saying why (ENOEXEC: not a core it can measure).
int32_t exeCoreLength(const char* path);

// Both end the program: status 0 when everything was done, 1 when anything
// failed (each failure said on stderr). exePath is the executable's own
// file, already resolved through its links (ownExecutablePath): the file
// rewritten, a link to it left as it is.
[[noreturn]] void stripMode(const char* exePath, int32_t coreLength);
[[noreturn]] void appendMode(const char* exePath, int32_t coreLength, int fileCount, char** files);
