// SPDX-License-Identifier: MIT
#include "sdlapi.h"

#include <dlfcn.h>

// Opens SDL2 at run time and fills one table with its functions. loadSdl is the way in: its first
// call runs load, and later calls return the remembered outcome, good or bad. The statics have no
// lock of their own, so first calls must come one at a time.
static SdlApi api;
static bool tried = false;
static const SdlApi* loaded = nullptr;
static const char* failure = nullptr;

template <typename F>
static bool bind(void* lib, F*& slot, const char* name) {
    // F is deduced from the slot, so the pointer takes the type declared in SdlApi; nothing checks
    // that type against the library.
    slot = reinterpret_cast<F*>(dlsym(lib, name));
    return slot != nullptr;
}

static const SdlApi* load() {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The handle is never
    // closed, because the table points into the library.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        failure = "the SDL2 library libSDL2-2.0.so.0 is not installed (install libsdl2-2.0-0)";
        return nullptr;
    }
    // The chain stops at the first name not found and leaves the table partly filled, so load then
    // returns null instead of the table.
    bool ok = bind(lib, api.Init, "SDL_Init") && bind(lib, api.Quit, "SDL_Quit") &&
              bind(lib, api.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver") &&
              bind(lib, api.SetHint, "SDL_SetHint") && bind(lib, api.GetError, "SDL_GetError") &&
              bind(lib, api.CreateWindow, "SDL_CreateWindow") && bind(lib, api.DestroyWindow, "SDL_DestroyWindow") &&
              bind(lib, api.SetWindowTitle, "SDL_SetWindowTitle") &&
              bind(lib, api.GetWindowWMInfo, "SDL_GetWindowWMInfo") &&
              bind(lib, api.SetWindowFullscreen, "SDL_SetWindowFullscreen") &&
              bind(lib, api.GetWindowFlags, "SDL_GetWindowFlags") &&
              bind(lib, api.SetWindowMinimumSize, "SDL_SetWindowMinimumSize") &&
              bind(lib, api.GetWindowSurface, "SDL_GetWindowSurface") &&
              bind(lib, api.UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects") &&
              bind(lib, api.ConvertPixels, "SDL_ConvertPixels") && bind(lib, api.PollEvent, "SDL_PollEvent") &&
              bind(lib, api.StartTextInput, "SDL_StartTextInput") && bind(lib, api.ShowCursor, "SDL_ShowCursor") &&
              bind(lib, api.CreateRGBSurfaceWithFormatFrom, "SDL_CreateRGBSurfaceWithFormatFrom") &&
              bind(lib, api.FreeSurface, "SDL_FreeSurface") && bind(lib, api.SetWindowIcon, "SDL_SetWindowIcon") &&
              bind(lib, api.ShowSimpleMessageBox, "SDL_ShowSimpleMessageBox") &&
              bind(lib, api.GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds") &&
              bind(lib, api.GetWindowBordersSize, "SDL_GetWindowBordersSize") &&
              bind(lib, api.SetWindowSize, "SDL_SetWindowSize") && bind(lib, api.GetWindowSize, "SDL_GetWindowSize") &&
              bind(lib, api.SetWindowPosition, "SDL_SetWindowPosition") &&
              bind(lib, api.GetNumVideoDisplays, "SDL_GetNumVideoDisplays");
    if (!ok) {
        failure = "libSDL2-2.0.so.0 is too old (install a current libsdl2-2.0-0)";
        return nullptr;
    }
    return &api;
}

const SdlApi* loadSdl(const char** why) {
    if (!tried) {
        // Set before loading, so a failure is not tried again: later calls give the same null and
        // the same sentence. After a success *why is null.
        tried = true;
        loaded = load();
    }
    *why = failure;
    return loaded;
}
