// SPDX-License-Identifier: MIT
#pragma once
// The two byte copiers of the modes, with their progress lines on stdout.
#include <cstdint>
#include <cstdio>

// How a copy ended; errno tells why it failed.
enum class Copied { whole, readFailed, writeFailed };

// Copies up to count (at least 1) bytes from source's position onto target,
// counting down every 256 bytes; a source that ends first is copied to its end.
Copied copyCore(FILE* source, FILE* target, int64_t count);

// Copies source from its position to its end onto target, counting up every
// 256 bytes. The copy stops at the first byte that cannot be read or put.
Copied appendFile(FILE* source, FILE* target);
