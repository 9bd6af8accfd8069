// SPDX-License-Identifier: MIT
#pragma once
// The viewer's options: words led by "--" before the mode or the files (or
// alone, before a show's own pictures), each a line of one table. They
// change how the show looks, never what "-a", "-c" or a file name means.
#include "pc.h"

struct ViewerOptions {
    ScreenChoice screen;
};

// Reads the options at the front of argv[1..]: how many arguments they
// took, or -1 once the one that is wrong has been named on standard error.
int readViewerOptions(int argc, char** argv, ViewerOptions* options);
