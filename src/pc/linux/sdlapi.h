// SPDX-License-Identifier: MIT
#pragma once
// SDL2 is loaded when the window first opens, so the executable itself needs
// only the C library. The header gives types and constants; the functions
// come from this table.
#include <SDL2/SDL.h>

struct SDL_SysWMinfo;

struct SdlApi {
    int (*Init)(Uint32);
    void (*Quit)();
    const char* (*GetCurrentVideoDriver)();
    SDL_bool (*SetHint)(const char*, const char*);
    const char* (*GetError)();
    SDL_Window* (*CreateWindow)(const char*, int, int, int, int, Uint32);
    void (*DestroyWindow)(SDL_Window*);
    void (*SetWindowTitle)(SDL_Window*, const char*);
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*);
    int (*SetWindowFullscreen)(SDL_Window*, Uint32);
    Uint32 (*GetWindowFlags)(SDL_Window*);
    void (*SetWindowMinimumSize)(SDL_Window*, int, int);
    SDL_Surface* (*GetWindowSurface)(SDL_Window*);
    int (*UpdateWindowSurfaceRects)(SDL_Window*, const SDL_Rect*, int);
    int (*ConvertPixels)(int, int, Uint32, const void*, int, Uint32, void*, int);
    int (*PollEvent)(SDL_Event*);
    void (*StartTextInput)();
    int (*ShowCursor)(int);
    SDL_Surface* (*CreateRGBSurfaceWithFormatFrom)(void*, int, int, int, int, Uint32);
    void (*FreeSurface)(SDL_Surface*);
    void (*SetWindowIcon)(SDL_Window*, SDL_Surface*);
    int (*ShowSimpleMessageBox)(Uint32, const char*, const char*, SDL_Window*);
    int (*GetDisplayUsableBounds)(int, SDL_Rect*);
    int (*GetWindowBordersSize)(SDL_Window*, int*, int*, int*, int*);
    void (*SetWindowSize)(SDL_Window*, int, int);
    void (*GetWindowSize)(SDL_Window*, int*, int*);
    void (*SetWindowPosition)(SDL_Window*, int, int);
    int (*GetNumVideoDisplays)();
};

// Loads the library once; on failure returns null and sets *why to a
// sentence saying what is missing.
const SdlApi* loadSdl(const char** why);
