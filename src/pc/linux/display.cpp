// SPDX-License-Identifier: MIT
#include "display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bus.h"
#include "safetext.h"
#include "terminal.h"
#include "termquery.h"
#include "termpicture.h"
#include "vga.h"
#include "window.h"

// Show thread only.
enum class Shown { nothing, window, terminal };
static Shown shown = Shown::nothing;
static bool windowFailed = false;
static char windowFailure[300];
static bool saidInvisible = false, saidTerminal = false;

// What the terminal draws besides text. Every terminal answers its
// attributes at once, so the wait is short; one that answers nothing costs
// the timeout once.
static TerminalGraphics askForGraphics() {
    constexpr int64_t graceNs = 300'000'000, timeoutNs = 1'000'000'000;
    TerminalPlace place = terminalPlace();
    int wanted = 0;
    std::string questions = firstQuestions(place, &wanted);
    TerminalGraphics g = graphicsFrom(askTerminal(questions, wanted, graceNs, timeoutNs), place);
    if (g.images == TerminalImages::sixel) {
        // A frame needs 256 colour registers; a terminal that will not have
        // them draws half blocks.
        questions = registerQuestions(g.passThrough, &wanted);
        int registers = askTerminal(questions, wanted, graceNs, timeoutNs).registers;
        if (registers != 0 && registers < 256) g.images = TerminalImages::none;
    }
    return g;
}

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
        startTerminalPicture(askForGraphics());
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
