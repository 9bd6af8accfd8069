// SPDX-License-Identifier: MIT
#include "windowkeys.h"

// Turns SDL key presses, wheel turns and text into the PC keys that the window's event handler
// queues. Key presses are matched by Ctrl letter first, then by named key, function key and
// keypad; what matches nothing gives an empty key, since printable characters arrive as text
// events, which are checked separately. No state is kept between calls.
PcKey windowKey(SDL_Keycode sym, Uint16 mod) {
    // Letters map to control codes 1 to 26: Ctrl+A gives 1, Ctrl+Z gives 26.
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return plainKey(uint8_t(sym - SDLK_a + 1));
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return plainKey(keyCode::enter);
    case SDLK_BACKSPACE: return plainKey(keyCode::backspace);
    case SDLK_TAB: return plainKey(keyCode::tab);
    case SDLK_ESCAPE: return plainKey(keyCode::escape);
    case SDLK_UP: return extendedKey(scanCode::up);
    case SDLK_DOWN: return extendedKey(scanCode::down);
    case SDLK_LEFT: return extendedKey(scanCode::left);
    case SDLK_RIGHT: return extendedKey(scanCode::right);
    case SDLK_HOME: return extendedKey(scanCode::home);
    case SDLK_END: return extendedKey(scanCode::end);
    case SDLK_PAGEUP: return extendedKey(scanCode::pageUp);
    case SDLK_PAGEDOWN: return extendedKey(scanCode::pageDown);
    case SDLK_INSERT: return extendedKey(scanCode::insert);
    case SDLK_DELETE: return extendedKey(scanCode::del);
    case SDLK_F12: return extendedKey(scanCode::f12);
    default: break;
    }
    // Both ranges run consecutively, so F3 gives scanCode::f1 + 2.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return extendedKey(uint8_t(scanCode::f1 + sym - SDLK_F1));
    // With Num Lock on, the digits come as text; returning a key here too would enter them twice.
    if (!(mod & KMOD_NUM)) {  // the keypad as cursor keys
        switch (sym) {
        case SDLK_KP_8: return extendedKey(scanCode::up);
        case SDLK_KP_2: return extendedKey(scanCode::down);
        case SDLK_KP_4: return extendedKey(scanCode::left);
        case SDLK_KP_6: return extendedKey(scanCode::right);
        case SDLK_KP_7: return extendedKey(scanCode::home);
        case SDLK_KP_1: return extendedKey(scanCode::end);
        case SDLK_KP_9: return extendedKey(scanCode::pageUp);
        case SDLK_KP_3: return extendedKey(scanCode::pageDown);
        case SDLK_KP_0: return extendedKey(scanCode::insert);
        case SDLK_KP_PERIOD: return extendedKey(scanCode::del);
        default: break;
        }
    }
    return PcKey{};
}

PcKey wheelKey(int y, bool flipped) {
    if (flipped) y = -y;
    if (y == 0) return PcKey{};
    return extendedKey(y < 0 ? scanCode::right : scanCode::left);
}

bool plainAsciiText(const char* text) {
    // Bytes of 128 and up fail whether char is signed (negative, below 32) or unsigned. An empty
    // string passes.
    for (const char* c = text; *c; ++c)
        if (*c < 32 || *c >= 127) return false;
    return true;
}
