// SPDX-License-Identifier: MIT
#pragma once
// The hold of a picture on the screen and its pause.
#include "keys.h"

// Holds the picture 50 steps of 100 ms, pausing on any key; returns what
// ended it early: escape, or a move that canMove allows (next, previous,
// first); none when the hold ran its course. The window's title says
// "paused" during a pause.
KeyAction holdPicture(bool (*canMove)(KeyAction), const char* title);
