// SPDX-License-Identifier: MIT
#pragma once
// The two byte copiers of the modes, with their progress lines on stdout.
#include <cstdint>
#include <cstdio>

// Copies up to count (at least 1) bytes from source's position onto target,
// counting down every 256 bytes. False if a byte could not be put.
bool copyCore(FILE* source, FILE* target, int32_t count);

// Copies source from its position to its end onto target, counting up every
// 256 bytes. False if a byte could not be put; the copy stops there.
bool appendFile(FILE* source, FILE* target);
