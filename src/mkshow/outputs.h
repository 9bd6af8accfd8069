// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output rules: where each output goes, which outputs are refused and
// why (all before any work), and how each is written, so that a run never
// leaves a half-written output and never writes over an input.
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "inputs.h"
#include "replace.h"

// "dir/photo.jpg" -> "dir/photo.lbm".
std::string lbmPathFor(const std::string& input);

// The process's umask; call once before starting threads.
mode_t creationMask();

// A file as the system knows it, whatever the path to it.
using FileId = std::pair<dev_t, ino_t>;

// The pictures' paths and files, to tell an output from all of them at once
// (comparing it with each, for each output, is quadratic in the pictures).
struct Inputs {
    std::set<std::string> paths;
    std::set<FileId> files;
};

Inputs inputsOf(const std::vector<InputFile>& files, const std::vector<std::string>& arguments);

// Why the show may not be written at `target` (the file its name `show`
// stands for); empty when it may.
std::string showRefusal(const std::string& show, const std::string& target, const std::string& viewer, bool webShow,
                        bool force, const Inputs& inputs);

// The .lbm each picture file makes, through any links. A file whose .lbm is
// refused (an input, another file's too, not mkshow's own) gets the
// "Cannot write ..." as its failure.
std::vector<std::string> lbmTargets(std::vector<InputFile>& files, const Inputs& inputs, bool force);

// One piece of a show, a file of its own that must not exist yet; false with errno.
bool writePiece(const std::string& path, const std::vector<uint8_t>& form);

// Every byte to fd, through short writes; false with errno.
bool writeAll(int fd, const void* bytes, size_t size);

// The regular file target names, whose mode, owner and group what replaces
// it keeps; false when there is none.
bool replacedLike(const std::string& target, struct stat& like);

// One .lbm of a picture file (all the FORMs it makes), written beside it
// through a fresh file that a signal removes, then renamed over it.
struct LbmOutput {
    NewFile file;
    bool failed = false;
    int why = 0;  // errno of the failure
};

// Adds a FORM; false, once failed, with errno.
bool addToLbm(LbmOutput& out, const std::string& target, const std::vector<uint8_t>& form);

// Puts the .lbm in place. False when it failed before or fails now (errno
// says why), the fresh file then removed.
bool finishLbm(LbmOutput& out, const std::string& target);
