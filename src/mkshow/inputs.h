// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's pictures: a folder stands for the pictures inside it,
// in the natural order of their names (2 before 10); a file of several FORMs,
// or a self-contained show, for each picture in it. Only first bytes and
// headers are read here.
#include <string>
#include <vector>

#include "convert.h"
#include "naturalorder.h"

struct InputFile {
    std::string path;
    std::string failure;      // "Cannot read ...", known before any work
    size_t firstPicture = 0;  // its pictures in the list of all pictures
    size_t pictures = 0;
};

// recursive: a folder's sub-folders too, each in its place among the
// folder's files in the natural order of their names.
void expandInputs(const std::vector<std::string>& arguments, std::vector<InputFile>& files,
                  std::vector<PictureSource>& pictures, bool recursive = false);
