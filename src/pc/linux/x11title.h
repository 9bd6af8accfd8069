// SPDX-License-Identifier: MIT
#pragma once
// The window's title as UTF-8 on X11, whatever the C library's locale.
#include "sdlapi.h"

// Sets the title SDL gives the window manager, and on X11 its _NET_WM_NAME
// and WM_NAME as the UTF-8 they are: SDL converts a title through the C
// library's character type, which this program leaves at C, and gets the
// characters beyond ASCII wrong.
void setWindowTitleUtf8(const SdlApi* sdl, SDL_Window* window, const char* title);
