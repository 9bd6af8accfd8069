// SPDX-License-Identifier: MIT
#include "driver.h"
#include "options.h"
#include "pc.h"
#include "usage.h"

int main(int argc, char** argv) {
    ViewerOptions options;
    int used = readViewerOptions(argc, argv, &options);
    if (used < 0) return 2;
    // What follows the options is read as if it came first.
    argv[used] = argv[0];
    argc -= used;
    argv += used;
    if (int status = answerConventions(argc, argv); status >= 0) return status;
    startPlatform();
    chooseScreen(options.screen);
    exitProgram(vgashowMain(argc, argv));
}
