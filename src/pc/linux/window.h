// SPDX-License-Identifier: MIT
#pragma once
// The window: a thread that owns every SDL call and shows the frame buffer
// through the DAC at the mode's 70 Hz.

// Opens the window if it is not open. Where SDL2 or a display cannot be had,
// says so once on standard error and leaves the screen invisible for good.
void openDisplay();
// Closes the window and ends its thread; nothing when none is open.
void closeDisplay();

// For tests: whether the window is open, and frames drawn since it opened.
bool displayOpen();
int displayFramesDrawn();
