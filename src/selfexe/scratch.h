// SPDX-License-Identifier: MIT
#pragma once
// The files the modes write before one takes the executable's place: a
// signal that ends the program removes them first (pc.h). Making one and
// registering it, or putting it in place and letting it go, is one step for
// the signals, so no moment leaves a file behind or removes one that is in
// its place.
#include <string>

#include "replace.h"

bool createScratchBeside(const std::string& target, NewFile& file);
// Renames from over target; from is no longer removed on a signal.
bool putScratchInPlace(const std::string& from, const std::string& target);
// Removes an unfinished file; errno is kept.
void dropScratch(NewFile& file);
void dropScratch(const char* path);
