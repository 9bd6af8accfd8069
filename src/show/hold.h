// SPDX-License-Identifier: MIT
#pragma once
// The hold of a picture on the screen and its pause.
#include <cstdint>

#include "keys.h"

// Holds the picture holdMs in steps of 100 ms (the designed hold is 50 of
// them; an animation's hold goes on until it has played once through),
// looking at the keys after each and pausing on any key; returns what
// ended it early: escape, or a move that canMove allows (next, previous,
// first, last); none when the hold ran its course. The window's title says
// "paused" during a pause.
KeyAction holdPicture(uint32_t holdMs, bool (*canMove)(KeyAction), const char* title);

// Escape, or a move that can be made; none for any other key (and for a move
// that goes nowhere, such as Left on the first picture of a file).
KeyAction ending(KeyAction action, bool (*canMove)(KeyAction));
