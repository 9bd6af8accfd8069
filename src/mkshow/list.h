// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// mkshow --list SHOW: each picture of a show (or a file of FORMs) with its
// size, hold, fade and caption, and the show's own settings.
#include <string>

// The status to end with: 0, or 1 when SHOW holds no picture it can read.
int listShow(const std::string& path);
