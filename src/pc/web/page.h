// SPDX-License-Identifier: MIT
#pragma once
// What the WebAssembly module and the page's script (vgashow.js) give each
// other. The script draws the screen below whenever `changes` has moved on,
// feeds keys in through the exports, and keeps time for the sleeps.
#include <cstddef>
#include <cstdint>

#include "dac.h"
#include "pc.h"

// The script reaches the module through its memory, as a PC's keyboard and
// display reach a program: these three are exported by address. (A command
// module's exported functions would run its constructors and destructors on
// every call.)

// The screen: the script draws it whenever `changes` has moved on.
struct PageScreen {
    uint32_t changes;  // moves on with every change that can be seen
    uint32_t mode;     // 0x03: the text page; 0x13: the picture
    Dac dac;
    uint8_t frame[frameBufferSize];
    uint8_t titleChanges;  // moves on with every new title
    char title[256];       // the page's title during the show, UTF-8, 0-terminated
};
// The keyboard buffer: the script puts codes in at tail, the module takes
// them out at head, both counting on for ever; ctrlC is set by Ctrl+C.
constexpr uint32_t pageKeyRingSize = 64;
struct PageKeys {
    uint32_t head, tail;
    uint32_t ctrlC;
    int32_t ring[pageKeyRingSize];
};
// vgashow.js reads these offsets.
static_assert(offsetof(PageScreen, mode) == 4 && offsetof(PageScreen, dac) == 8 && offsetof(Dac, rgb) == 0 &&
              offsetof(PageScreen, frame) == 778 && offsetof(PageScreen, titleChanges) == 64778 &&
              offsetof(PageScreen, title) == 64779);
static_assert(offsetof(PageKeys, tail) == 4 && offsetof(PageKeys, ctrlC) == 8 && offsetof(PageKeys, ring) == 12);

extern "C" {
extern PageScreen pageScreen;
extern PageKeys pageKeys;
// Where Asyncify keeps the unwound stack: two words (its start and end),
// then the room.
extern uint32_t pageAsyncifyData[2 + 4096];
}

// The one call that gives the browser its turn. Asyncify unwinds the show's
// stack here and rewinds it when the script calls back, so to the show it is
// a plain sleep: until the monotonic clock reaches untilMs, or earlier when a
// key, click or tap comes (the script may also sleep longer).
__attribute__((import_module("vgashow"), import_name("sleep"))) void pageSleep(double untilMs);
