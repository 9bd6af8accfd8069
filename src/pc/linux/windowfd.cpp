// SPDX-License-Identifier: MIT
#include "windowfd.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

// SDL has loaded the library of the driver in use: looked up, not loaded.
template <typename F>
static F* lookUp(const char* library, const char* name) {
    void* lib = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return nullptr;
    auto f = reinterpret_cast<F*>(dlsym(lib, name));
    // This drops only the reference taken by the dlopen above; f stays valid while SDL itself
    // keeps the library loaded.
    dlclose(lib);
    return f;
}

int windowConnectionFd(const SdlApi* sdl, SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks the caller's version before filling the struct, so it must be set before the
    // call.
    SDL_VERSION(&info.version);
    if (!sdl->GetWindowWMInfo(window, &info)) return -1;
    if (info.subsystem == SDL_SYSWM_X11) {
        auto number = lookUp<int(Display*)>("libX11.so.6", "XConnectionNumber");
        // Without the symbol, -1 leaves the display thread sleeping on its wake-ups alone.
        return number ? number(info.info.x11.display) : -1;
    }
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        auto fd = lookUp<int(wl_display*)>("libwayland-client.so.0", "wl_display_get_fd");
        return fd ? fd(info.info.wl.display) : -1;
    }
    return -1;
}
