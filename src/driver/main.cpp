// SPDX-License-Identifier: MIT
#include "driver.h"
#include "pc.h"
#include "usage.h"

// Answers options like --help before startPlatform, then exits with vgashowMain's status.
int main(int argc, char** argv) {
    if (int status = answerConventions(argc, argv); status >= 0) return status;
    startPlatform();
    exitProgram(vgashowMain(argc, argv));
}
