// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "windowkeys.h"

// Only the first count codes are taken, so a key that gives nothing compares equal to an empty
// list.
static std::vector<int> codesOf(PcKey k) { return std::vector<int>(k.codes, k.codes + k.count); }

TEST(WindowKeys, KeyPressesGivePcCodes) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        std::vector<int> codes;
    };
    // An empty list means that the key press itself gives no code. Plain letters, and keypad
    // digits with num lock on, must stay empty here because they arrive as text; a code from both
    // ways would enter the character twice. With Ctrl held, a letter gives its place in the
    // alphabet, 1 for a and 26 for z, with either Ctrl key. Extended keys give 0 and then their
    // code.
    const Case cases[] = {
        {"enter", SDLK_RETURN, 0, {13}},
        {"keypad enter", SDLK_KP_ENTER, 0, {13}},
        {"backspace", SDLK_BACKSPACE, 0, {8}},
        {"tab", SDLK_TAB, 0, {9}},
        {"escape", SDLK_ESCAPE, 0, {27}},
        {"ctrl a", SDLK_a, KMOD_LCTRL, {1}},
        {"ctrl z", SDLK_z, KMOD_RCTRL, {26}},
        {"plain letters come as text", SDLK_a, 0, {}},
        {"up", SDLK_UP, 0, {0, 72}},
        {"down", SDLK_DOWN, 0, {0, 80}},
        {"left", SDLK_LEFT, 0, {0, 75}},
        {"right", SDLK_RIGHT, 0, {0, 77}},
        {"home end", SDLK_HOME, 0, {0, 71}},
        {"end", SDLK_END, 0, {0, 79}},
        {"page up", SDLK_PAGEUP, 0, {0, 73}},
        {"page down", SDLK_PAGEDOWN, 0, {0, 81}},
        {"insert", SDLK_INSERT, 0, {0, 82}},
        {"delete", SDLK_DELETE, 0, {0, 83}},
        {"F1", SDLK_F1, 0, {0, 59}},
        {"F10", SDLK_F10, 0, {0, 68}},
        {"F12", SDLK_F12, 0, {0, 134}},
        {"keypad 8 without num lock", SDLK_KP_8, 0, {0, 72}},
        {"keypad 3 without num lock", SDLK_KP_3, 0, {0, 81}},
        {"keypad . without num lock", SDLK_KP_PERIOD, 0, {0, 83}},
        {"keypad 8 with num lock comes as text", SDLK_KP_8, KMOD_NUM, {}},
        {"a key the PC lacks", SDLK_PRINTSCREEN, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(codesOf(windowKey(c.sym, c.mod)), c.codes) << c.name;
}

TEST(WindowKeys, OnlyPlainAsciiTextIsKeys) {
    EXPECT_TRUE(plainAsciiText("a"));
    EXPECT_TRUE(plainAsciiText("Z~ "));
    EXPECT_FALSE(plainAsciiText("\xc3\xa9"));  // é
    // DEL is within 7-bit ASCII but is still refused, so the accepted range ends at the tilde,
    // 0x7E.
    EXPECT_FALSE(plainAsciiText("\x7f"));
}
