// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File handling that never leaves a half-written output and never writes
// over an input.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Both name the same existing file (also through links or other spellings).
bool sameFile(const std::string& a, const std::string& b);

// "dir/photo.jpg" -> "dir/photo.lbm".
std::string lbmPathFor(const std::string& input);

// The process's umask; call once before starting threads.
mode_t creationMask();
