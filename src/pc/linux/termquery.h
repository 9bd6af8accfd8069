// SPDX-License-Identifier: MIT
#pragma once
// What a terminal draws besides text, learnt by asking it: sixel images (its
// primary device attributes name 4, and it has the 256 colour registers a
// frame needs) or kitty's graphics (it answers the graphics query). Inside
// tmux the questions go through to the terminal tmux runs in, wrapped as tmux
// passes them on where allow-passthrough is on, and so do the pictures.
#include <string>

#include "termkeys.h"

enum class TerminalImages { none, sixel, kitty };

struct TerminalGraphics {
    TerminalImages images = TerminalImages::none;
    bool passThrough = false;           // wrapped for tmux
    int cellWidth = 0, cellHeight = 0;  // as the terminal said, for where TIOCGWINSZ has no pixels
};

// Where the questions and the pictures go: the terminal, or the one tmux runs
// in; and whether the terminal may show a kitty question as text (the Linux
// console, screen), so that it is not asked.
struct TerminalPlace {
    bool inTmux = false;
    bool noKittyQuestion = false;
};
TerminalPlace terminalPlace();

// The first questions, ending with the primary device attributes, and how
// many answers to those to wait for.
std::string firstQuestions(const TerminalPlace& place, int* attributesWanted);
// The question a sixel terminal is asked next: 256 colour registers.
std::string registerQuestions(bool passThrough, int* attributesWanted);
TerminalGraphics graphicsFrom(const TerminalAnswers& first, const TerminalPlace& place);

// Wraps escape sequences for tmux to pass on: DCS tmux; with each Escape
// doubled, then ST.
void appendPassThrough(std::string& out, const char* data, size_t length);
