// SPDX-License-Identifier: MIT
#pragma once
// Mode 0x13 drawn in the terminal on standard output, where no window can
// open (over ssh, on a machine without a desktop): a thread sends what
// changed as it changes, at most 30 times a second, on the terminal's
// alternate screen with the cursor hidden, and sleeps while nothing changes:
// an image at the terminal's own pixels where it draws them (sixel, kitty's
// graphics: termquery.h), the cells that changed in half blocks otherwise.
// The terminal's own screen comes back as it was on every way out.
#include "termquery.h"

void startTerminalPicture(const TerminalGraphics& graphics);
void stopTerminalPicture();

// Async-signal-safe, for the ways out and for stops: puts the terminal's own
// screen back (nothing when the picture does not have it); takes it again
// when the show goes on in the foreground.
void releaseTerminalScreen();
void retakeTerminalScreen();
