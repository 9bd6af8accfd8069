// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of a file, from its first bytes alone, before anything else of it
// is read.
#include <cstddef>
#include <cstdint>

enum class Kind { unknown, jpeg, png, gif, bmp, webp, heif, tiff, iff, program };

constexpr size_t sniffBytes = 32;

Kind sniffKind(const uint8_t* head, size_t size);

// For messages: "JPEG", "PNG", ...
const char* kindName(Kind kind);

// Completes "Cannot read x.psd: ..." for a file of no kind mkshow reads.
extern const char notAPicture[];
