// SPDX-License-Identifier: MIT
#pragma once
// File mode's arguments as a file manager passes them: files, and folders,
// each of which stands for the IFF pictures in it.
#include <string>
#include <vector>

struct ShowFiles {
    std::vector<std::string> paths;  // the files to show, in order
    std::string failures;            // a line for each folder that gave none
    bool anyFolderOpened = false;
};

// A folder gives its IFF pictures (told by their first bytes) in the natural
// order of their names; its other files, subfolders and hidden files are
// passed over in silence. Any other argument stays as it is, for the show to
// open or name.
ShowFiles showFiles(int count, char** arguments);
