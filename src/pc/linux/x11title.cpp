// SPDX-License-Identifier: MIT
#include "x11title.h"

#include <SDL2/SDL_syswm.h>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>

void setWindowTitleUtf8(const SdlApi* sdl, SDL_Window* window, const char* title) {
    sdl->SetWindowTitle(window, title);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl->GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // SDL has loaded Xlib.
    static void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    static auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    static auto changeProperty =
        reinterpret_cast<int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int)>(
            dlsym(x11, "XChangeProperty"));
    static auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    if (!internAtom || !changeProperty || !flush) return;
    Display* display = info.info.x11.display;
    Atom utf8 = internAtom(display, "UTF8_STRING", False);
    auto bytes = reinterpret_cast<const unsigned char*>(title);
    int length = int(std::strlen(title));
    // SDL leaves the title's UTF-8 bytes in WM_NAME typed as Latin-1 (STRING):
    // a window manager or tool that reads only WM_NAME shows the dash as three
    // odd characters. Typed UTF8_STRING, Xlib converts it for them.
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME", "WM_NAME", "WM_ICON_NAME"})
        changeProperty(display, info.info.x11.window, internAtom(display, name, False), utf8, 8, PropModeReplace, bytes,
                       length);
    flush(display);
}
