// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <cstdio>

namespace {

bool progressShown = false;

void wipeProgress() {
    if (progressShown) std::fputs("\r\033[K", stderr);
    progressShown = false;
}

}  // namespace

void tell(Line kind, const std::string& text) {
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
