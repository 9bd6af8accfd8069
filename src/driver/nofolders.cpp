// SPDX-License-Identifier: MIT
// The web viewer's: a page is never given files, so it carries no reading of
// folders.
#include "folders.h"

ShowFiles showFiles(int count, char** arguments) {
    ShowFiles files;
    files.paths.assign(arguments, arguments + count);
    return files;
}
