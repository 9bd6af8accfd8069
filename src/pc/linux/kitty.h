// SPDX-License-Identifier: MIT
#pragma once
// The picture as kitty's graphics protocol carries it: 24-bit pixels, scaled
// sharply (scaler.h) to the terminal's own pixels, deflated where zlib is
// there to load, in base64 chunks of 4096.
#include <cstdint>
#include <string>

// Appends the commands that send picture (ARGB8888, 320 x 200) scaled to
// w x h as image `id` and place it at the cursor, offsetX, offsetY pixels into
// its cell, the cursor left where it is; each command wrapped for tmux
// where passThrough.
void encodeKitty(const uint32_t* picture, int offsetX, int offsetY, int w, int h, int id, bool passThrough,
                 std::string& out);
// The command that takes image `id` and its placements away.
void appendKittyDelete(int id, bool passThrough, std::string& out);
