// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A self-contained show: a copy of the viewer that appends the pictures to
// itself with its own "-a", exactly as a user would do it by hand.
#include <string>
#include <vector>

// Whether the file at path is a show (a viewer, with or without pictures):
// its program is the viewer's, or carries the viewer's own messages.
bool isShow(const std::string& path, const std::string& viewerPath);

// Builds the show in workDir (a folder of the user's alone, beside the
// show), has the viewer append the pictures, and renames it over showPath
// only when the viewer said it appended them all and every byte is there.
// A viewer for another machine cannot run here: the pictures are then
// appended as its -a would, byte for byte.
bool makeShow(const std::string& viewerPath, bool viewerRunsHere, const std::string& workDir,
              const std::string& showPath, const std::vector<std::string>& pictures, std::string& why);
