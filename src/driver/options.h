// SPDX-License-Identifier: MIT
#pragma once
// The viewer's options, given before the files (vgashow --hold 2 *.lbm) or
// alone to a self-contained show. Each is one line of the table in
// options.cpp.
#include "pc.h"
#include "show.h"

struct ViewerOptions {
    ShowChoices choices;
    ScreenChoice screen;
};

// Takes the options from argv[1] on into o; returns the index of the first
// argument after them, or -1 when one is wrong (said on stderr, status 2).
int parseViewerOptions(int argc, char** argv, ViewerOptions& o);
