// SPDX-License-Identifier: MIT
#pragma once
// The display server's connection under an SDL window, for the window's
// thread to sleep on until an event comes (SDL_WaitEventTimeout would be
// woken from the show's thread through that same connection).
#include "sdlapi.h"

// The descriptor of the X11 or Wayland connection; -1 for other drivers.
int windowConnectionFd(const SdlApi* sdl, SDL_Window* window);
