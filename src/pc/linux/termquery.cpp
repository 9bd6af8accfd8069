// SPDX-License-Identifier: MIT
#include "termquery.h"

#include <cstdlib>
#include <cstring>

// Builds the escape sequences that ask a terminal which images it can draw, and turns the parsed
// answers into a choice of kitty, sixel or none. terminalPlace reads the environment first, and
// its result shapes both the first questions and the final choice. Each batch ends with the
// attributes question, so the wanted count of those answers marks when the batch is done.
static const char kittyQuestion[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
static const char sizeQuestions[] = "\x1b[16t\x1b[14t";
static const char attributesQuestion[] = "\x1b[c";
static const char registersQuestion[] = "\x1b[?1;3;256S";

TerminalPlace terminalPlace() {
    TerminalPlace p;
    const char* tmux = getenv("TMUX");
    p.inTmux = tmux && *tmux;
    const char* term = getenv("TERM");
    const char* sty = getenv("STY");
    p.noKittyQuestion = (sty && *sty) || (term && (!strcmp(term, "linux") || !strncmp(term, "screen", 6)));
    return p;
}

void appendPassThrough(std::string& out, const char* data, size_t length) {
    out += "\x1bPtmux;";
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\x1b') out += '\x1b';
        out += data[i];
    }
    out += "\x1b\\";
}

std::string firstQuestions(const TerminalPlace& place, int* attributesWanted) {
    std::string q;
    if (place.inTmux) {
        // tmux answers the last question itself at once; the terminal's
        // answers to the wrapped ones come after it, where tmux passed them.
        std::string inner;
        if (!place.noKittyQuestion) inner += kittyQuestion;
        inner += attributesQuestion;
        appendPassThrough(q, inner.data(), inner.size());
        q += attributesQuestion;
        *attributesWanted = 2;
        return q;
    }
    if (!place.noKittyQuestion) q += kittyQuestion;
    q += sizeQuestions;
    q += attributesQuestion;
    *attributesWanted = 1;
    return q;
}

std::string registerQuestions(bool passThrough, int* attributesWanted) {
    std::string q;
    if (passThrough) {
        std::string inner = std::string(registersQuestion) + attributesQuestion;
        appendPassThrough(q, inner.data(), inner.size());
        q += attributesQuestion;
        *attributesWanted = 2;
    } else {
        q = std::string(registersQuestion) + attributesQuestion;
        *attributesWanted = 1;
    }
    return q;
}

TerminalGraphics graphicsFrom(const TerminalAnswers& a, const TerminalPlace& place) {
    TerminalGraphics g;
    g.cellWidth = a.cellWidth;
    g.cellHeight = a.cellHeight;
    // Kitty wins where both are answered. Inside tmux, bit 0 is tmux's own answer and bit 1 the
    // outer terminal's: sixelIn 3 passes through, as bit 1 is tested first, while 1 goes
    // unwrapped.
    if (a.kitty) {
        g.images = TerminalImages::kitty;
        g.passThrough = place.inTmux;
    } else if (place.inTmux && (a.sixelIn & 2)) {
        g.images = TerminalImages::sixel;
        g.passThrough = true;
    } else if (a.sixelIn & 1) {
        // The terminal itself, or a tmux that draws sixel itself.
        g.images = TerminalImages::sixel;
    }
    return g;
}
