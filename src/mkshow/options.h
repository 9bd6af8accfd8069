// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: what it asks for, --help and --version, and for -o the
// viewer the show is made from. A check that fails says why and gives the
// status to end with.
#include <string>
#include <vector>

#include "authoring.h"
#include "convert.h"

struct Options {
    std::string show;      // empty: one .lbm a picture file
    bool webShow = false;  // the show is a web page (-o NAME.html)
    std::string viewer;
    std::string machine;  // empty: the viewer's, or this machine's
    bool viewerRunsHere = true;
    bool force = false;
    ConvertOptions convert;
    std::vector<std::string> pictures;
    // What the author chose for the picture each argument names.
    std::vector<PictureChoices> choices;
    ShowSettings showSettings;
    bool showSettingsGiven = false;
    bool recursive = false;
    std::string list;  // --list SHOW
};

// -1: go on with the work; otherwise the status to end with, its text written.
int parseArguments(int argc, char** argv, Options& o);

// For -o: the viewer, and the machine it is for, settled; -1 or a status as
// above.
int chooseViewer(Options& o);
