// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "bus.h"
#include "page.h"

// The show's writes land here and the script draws them at the browser's next
// frame; both run on the page's one thread, so no lock is needed. Before each
// the clock catches up, so that it shows at its moment.
PageScreen pageScreen = {0, 0x03, {}, {}, 0, {}};

void setVideoMode(int mode) {
    busCatchUp();
    if (mode == 0x13) std::memset(pageScreen.frame, 0, sizeof pageScreen.frame);
    pageScreen.mode = uint32_t(mode);
    ++pageScreen.changes;
}

// Standard output is the page's text (vgashow.js), which mode 0x03 shows.
void writeConsole(const char* text) {
    busCatchUp();
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// A page has no command line: it always scales sharply, and full screen is
// the person's to choose.
void chooseScreen(const ScreenChoice&) {}

// The window's title is the page's, while the show runs.
void setShowTitle(const char* title) {
    std::snprintf(pageScreen.title, sizeof pageScreen.title, "%s", title);
    // A long caption is cut between characters, not in one.
    size_t n = std::strlen(pageScreen.title), lead = n;
    while (lead > 0 && (uint8_t(pageScreen.title[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
        uint8_t c = uint8_t(pageScreen.title[lead - 1]);
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (lead - 1 + length > n) pageScreen.title[lead - 1] = '\0';
    }
    ++pageScreen.titleChanges;
}

void outPort(uint16_t port, uint8_t value) {
    busCatchUp();
    if (writeDacPort(pageScreen.dac, port, value)) ++pageScreen.changes;
}

uint8_t peekFrameBuffer(int offset) { return pageScreen.frame[offset]; }

void pokeFrameBuffer(int offset, uint8_t value) {
    busCatchUp();
    pageScreen.frame[offset] = value;
    ++pageScreen.changes;
}

void moveWordsToFrameBuffer(const uint16_t* words, int count) {
    busCatchUp();
    std::memcpy(pageScreen.frame, words, size_t(count) * 2);
    ++pageScreen.changes;
}

void moveToFrameBuffer(int offset, const uint8_t* bytes, int count) {
    busCatchUp();
    std::memcpy(pageScreen.frame + offset, bytes, size_t(count));
    ++pageScreen.changes;
}
