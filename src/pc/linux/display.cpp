// SPDX-License-Identifier: MIT
#include "display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bus.h"
#include "safetext.h"
#include "termpicture.h"
#include "vga.h"
#include "window.h"

// Show thread only.
enum class Shown { nothing, window, terminal };
static Shown shown = Shown::nothing;
static bool windowFailed = false;
static char windowFailure[300];
static bool saidInvisible = false, saidTerminal = false;

void openDisplay() {
    if (shown == Shown::window) return;
    if (!windowFailed) {
        const char* failure = startWindow();
        if (!failure) {
            shown = Shown::window;
            return;
        }
        windowFailed = true;
        // The library's words and the variables it names come from outside.
        snprintf(windowFailure, sizeof windowFailure, "%s", safeText(failure).c_str());
    }
    if (shown != Shown::nothing) return;
    // The terminal has its own text mode: only pictures are drawn there. The
    // line goes out before the picture takes the screen, so it is still
    // there when the show has given the terminal back.
    // A terminal that says it takes no escape sequences (TERM=dumb: an
    // editor's shell, a serial console) gets plain lines alone.
    const char* term = getenv("TERM");
    bool dumb = term && std::strcmp(term, "dumb") == 0;
    if (videoMode() == 0x13 && isatty(STDOUT_FILENO) && dumb) {
        if (!saidTerminal)
            fprintf(stderr, "no display, and a dumb terminal (TERM=dumb) shows no picture; %s\n", windowFailure);
        saidTerminal = true;
        return;
    }
    if (videoMode() == 0x13 && isatty(STDOUT_FILENO)) {
        if (!saidTerminal) fprintf(stderr, "no display: showing in the terminal; %s\n", windowFailure);
        saidTerminal = true;
        startTerminalPicture();
        shown = Shown::terminal;
        return;
    }
    if (!saidInvisible) fprintf(stderr, "Cannot open display: %s\n", windowFailure);
    saidInvisible = true;
}

void closeDisplay() {
    if (shown == Shown::window) stopWindow();
    if (shown == Shown::terminal) stopTerminalPicture();
    shown = Shown::nothing;
}

void setVideoMode(int mode) {
    busCatchUp();
    if (mode != 0x13 && mode != 0x03) return;
    setScreenMode(mode);
    if (mode == 0x13)
        openDisplay();
    else
        closeDisplay();
}
