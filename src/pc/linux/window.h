// SPDX-License-Identifier: MIT
#pragma once
// The window: a thread that owns every SDL call and shows the screen (mode
// 0x13 through the DAC, or the text of mode 0x03) as it changes, at most at
// the mode's 70 Hz.

// Opens the window; null, or why it cannot open.
const char* startWindow();
// Closes the window and ends its thread; nothing when none is open.
void stopWindow();

bool windowShown();
int windowFramesDrawn();
