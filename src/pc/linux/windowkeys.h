// SPDX-License-Identifier: MIT
#pragma once
// The window's keys as a PC gives them. SDL reports printable keys as text
// (so the keyboard layout and Shift are the system's) and the others as key
// presses with a keycode.
#include <SDL2/SDL_keyboard.h>

#include "pckey.h"

// A key press SDL reports as a keycode; count 0 for one the PC has no code
// for (or that comes as text instead).
PcKey windowKey(SDL_Keycode sym, Uint16 mod);

// A turn of the mouse wheel: towards the person (down) the next picture,
// away from them the one before, as Right and Left; none for a sideways one.
PcKey wheelKey(int y, bool flipped);

// Whether a text event is plain ASCII, each character a key of its own;
// other text (accents, other scripts) has no PC code.
bool plainAsciiText(const char* text);
