// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything mkshow says to its user passes through tell, one line at a
// time: a problem on standard error, what it wrote on standard output (at
// once, so that the two keep their order), and on a terminal the progress
// line "12/40 photo.jpg", rewritten in place and wiped before any other line.
// Names and the bytes of files in the text are made safe for a terminal
// here: control characters escaped, so that each line stays one line.
#include <string>

enum class Line {
    problem,
    wrote,
    progress,  // empty: only wipes the progress line
};

void tell(Line kind, const std::string& text);
