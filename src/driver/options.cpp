// SPDX-License-Identifier: MIT
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// As in fade, the flag is set before the value is judged. A refused value makes parseViewerOptions
// return -1, and vgashowMain then exits before the choices are used.
bool hold(ViewerOptions& o, const char* value) {
    o.choices.holdGiven = true;
    return secondsToMs(value, maxHoldSeconds, o.choices.holdMs);
}
bool fade(ViewerOptions& o, const char* value) {
    o.choices.fadeGiven = true;
    return secondsToMs(value, maxFadeSeconds, o.choices.fadeMs);
}
bool shuffle(ViewerOptions& o, const char*) {
    o.choices.shuffle = true;
    return true;
}

bool fullScreen(ViewerOptions& o, const char*) {
    o.screen.fullScreen = true;
    return true;
}
bool display(ViewerOptions& o, const char* value) {
    char* end;
    long n = std::strtol(value, &end, 10);
    // strtol skips leading blanks and accepts a sign, so the first character must be a digit; this
    // refuses an empty value too. *end refuses "2x", and the limit also catches numbers too big
    // for a long.
    if (*value < '0' || *value > '9' || *end || n > 99) return false;
    o.screen.display = int(n);
    return true;
}
bool scale(ViewerOptions& o, const char* value) {
    for (auto [name, scale] : {std::pair{"sharp", PictureScale::sharp},
                               {"integer", PictureScale::integer},
                               {"nearest", PictureScale::nearest}})
        if (std::strcmp(value, name) == 0) {
            o.screen.scale = scale;
            return true;
        }
    return false;
}

struct Option {
    const char* name;
    // It also decides whether parseViewerOptions takes the next argument as the value.
    const char* value;  // what the value is, for the message; none: it takes none
    bool (*take)(ViewerOptions&, const char* value);
};

const Option options[] = {
    {"--hold", "a number of seconds from 0 to 86400, as 2.5", hold},
    {"--fade", "a number of seconds from 0 to 60, as 0.5 (0: a cut)", fade},
    {"--shuffle", nullptr, shuffle},
    {"--fullscreen", nullptr, fullScreen},
    {"--display", "a monitor's number, 0 for the first", display},
    {"--scale", "sharp, integer or nearest", scale},
};

const Option* optionNamed(const char* arg) {
    for (const Option& o : options)
        if (std::strcmp(arg, o.name) == 0) return &o;
    return nullptr;
}

}  // namespace

int parseViewerOptions(int argc, char** argv, ViewerOptions& o) {
    int i = 1;
    for (; i < argc; ++i) {
        const Option* option = optionNamed(argv[i]);
        // Not an error here: it may be a file, and answerConventions judges one that begins with a
        // hyphen.
        if (!option) break;
        const char* value = nullptr;
        if (option->value) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "vgashow: %s needs a value (vgashow --help lists the options)\n", option->name);
                return -1;
            }
            value = argv[++i];
        }
        // An option without a value must return true from its function, since this message prints
        // both value strings, which are null for it.
        if (!option->take(o, value)) {
            std::fprintf(stderr, "vgashow: %s takes %s: %s\n", option->name, option->value, value);
            return -1;
        }
    }
    // "--" ends them, so that a file may be called --hold.
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    // "vgashow --hold 2 a.lbm" gives 3. A result equal to argc means that no files follow, which
    // vgashowMain takes as a call for the program's own pictures.
    return i;
}
