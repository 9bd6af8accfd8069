// SPDX-License-Identifier: MIT
#pragma once
// The screen state, shared by the show's thread (which writes it, through
// pc.h's ports, frame buffer and console) and the threads that show it (the
// window's, the terminal picture's), which copy it: the mode, the mode 0x13
// frame buffer and DAC, and the text screen of mode 0x03. Of the platform it
// calls only the bus clock, which catches up before each write the user
// sees; where the screen shows is display.cpp's business.
#include <cstdint>

#include "pc.h"
#include "textscreen.h"

struct Screen {
    int mode;
    uint8_t frame[frameBufferSize];
    uint8_t rgb[768];
    TextScreen text;
};

// Copies the screen when it changed since *generation (and updates it);
// false when nothing changed.
bool copyScreenIfChanged(uint64_t* generation, Screen* copy);
// Whether it changed since generation.
bool screenChanged(uint64_t generation);
// The thread that shows the screen waits for a change instead of looking at
// it all the time: before it sleeps it asks for wake to be called (once, on
// the show's thread, async-signal-safe) at the next change after
// generation; false when there has been one already, and it need not sleep.
// A mode, the console and a new title (title.h) wake it at once; the DAC's
// and the frame buffer's writes when the show's thread next sleeps
// (sendScreenChanges), so that the writes of one display frame, made in one
// go, are drawn together (or a frame later, should it not sleep).
bool wakeOnScreenChange(uint64_t generation, void (*wake)());
void wakeScreenWatcher();
void sendScreenChanges();
// The mode last set (show thread).
int videoMode();
// A mode set: the mode, a black frame buffer and a blank text screen.
void setScreenMode(int mode);
