// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A self-contained show: a copy of the viewer that appends the pictures to
// itself with its own "-a", exactly as a user would do it by hand.
#include <string>
#include <vector>

// The viewer beside this program, unless $MKSHOW_VIEWER names another.
std::string defaultViewerPath();

// Builds the show in a fresh file beside `showPath` and renames it over
// `showPath` only when the viewer has appended every picture.
bool makeShow(const std::string& viewerPath, const std::string& showPath, const std::vector<std::string>& pictures,
              std::string& why);
