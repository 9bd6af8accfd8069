// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <cstdint>
#include <cstdio>

#include "safetext.h"

namespace {

bool progressShown = false;

void wipeProgress() {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
}

}  // namespace

// Every line goes out as safeText makes it (names and bytes from files
// escaped as ls -b shows them), so that no name can move the cursor, set the
// terminal's title or break the line.
void tell(Line kind, const std::string& said) {
    const std::string text = safeText(said);
    // A progress line wipes the one before it by itself.
    if (kind != Line::progress || text.empty()) wipeProgress();
    switch (kind) {
    case Line::problem: std::fprintf(stderr, "%s\n", text.c_str()); break;
    case Line::wrote:
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
        break;
    case Line::progress:
        if (text.empty()) break;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        progressShown = true;
        break;
    }
}
