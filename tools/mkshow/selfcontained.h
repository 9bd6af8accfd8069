// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A self-contained show: a copy of the viewer that appends the pictures to
// itself with its own "-a", exactly as a user would do it by hand.
#include <string>
#include <vector>

// Builds the show in a fresh file beside `showPath` and renames it over
// `showPath` only when the viewer has appended every picture. A viewer for
// another machine cannot run here: the pictures are then appended as its
// "-a" would, byte for byte.
bool makeShow(const std::string& viewerPath, bool viewerRunsHere, const std::string& showPath,
              const std::vector<std::string>& pictures, std::string& why);
