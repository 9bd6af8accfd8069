// SPDX-License-Identifier: MIT
#pragma once
// SDL2 is loaded when the window first opens, so the executable itself needs
// only the C library. The header gives types and constants; the functions
// come from this table.
#include <SDL2/SDL.h>

struct SdlApi {
    int (*Init)(Uint32);
    void (*Quit)();
    const char* (*GetCurrentVideoDriver)();
    SDL_bool (*SetHint)(const char*, const char*);
    const char* (*GetError)();
    SDL_Window* (*CreateWindow)(const char*, int, int, int, int, Uint32);
    void (*DestroyWindow)(SDL_Window*);
    int (*SetWindowFullscreen)(SDL_Window*, Uint32);
    Uint32 (*GetWindowFlags)(SDL_Window*);
    void (*SetWindowMinimumSize)(SDL_Window*, int, int);
    SDL_Renderer* (*CreateRenderer)(SDL_Window*, int, Uint32);
    void (*DestroyRenderer)(SDL_Renderer*);
    int (*GetRendererOutputSize)(SDL_Renderer*, int*, int*);
    SDL_Texture* (*CreateTexture)(SDL_Renderer*, Uint32, int, int, int);
    void (*DestroyTexture)(SDL_Texture*);
    int (*UpdateTexture)(SDL_Texture*, const SDL_Rect*, const void*, int);
    int (*SetRenderDrawColor)(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8);
    int (*RenderClear)(SDL_Renderer*);
    int (*RenderCopy)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
    void (*RenderPresent)(SDL_Renderer*);
    int (*PollEvent)(SDL_Event*);
    void (*StartTextInput)();
    int (*ShowCursor)(int);
    SDL_Surface* (*CreateRGBSurfaceWithFormatFrom)(void*, int, int, int, int, Uint32);
    void (*FreeSurface)(SDL_Surface*);
    void (*SetWindowIcon)(SDL_Window*, SDL_Surface*);
};

// Loads the library once; on failure returns null and sets *why to a
// sentence saying what is missing.
const SdlApi* loadSdl(const char** why);
