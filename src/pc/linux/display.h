// SPDX-License-Identifier: MIT
#pragma once
// Where the screen shows: in a window where one can open; mode 0x13 drawn in
// the terminal where none can and standard output is a terminal; nowhere
// otherwise (said once on standard error, the show going on unseen). Here
// pc.h's setVideoMode sets the screen state's mode (vga.h) and opens or
// closes the display for it.

// Shows the current video mode where it can; nothing when it already shows.
void openDisplay();
// Stops showing, giving the terminal back; nothing when nothing shows.
void closeDisplay();
