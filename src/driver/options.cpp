// SPDX-License-Identifier: MIT
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Null when the value is taken, or what the option takes.
using Apply = const char* (*)(ViewerOptions&, const char* value);

struct Option {
    const char* name;
    bool takesValue;
    Apply apply;
};

const char* fullScreen(ViewerOptions& o, const char*) {
    o.screen.fullScreen = true;
    return nullptr;
}

const char* display(ViewerOptions& o, const char* value) {
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    if (*value < '0' || *value > '9' || *end || n > 99) return "a monitor's number, 0 for the first";
    o.screen.display = int(n);
    return nullptr;
}

const char* scale(ViewerOptions& o, const char* value) {
    if (!std::strcmp(value, "sharp"))
        o.screen.scale = PictureScale::sharp;
    else if (!std::strcmp(value, "integer"))
        o.screen.scale = PictureScale::integer;
    else if (!std::strcmp(value, "nearest"))
        o.screen.scale = PictureScale::nearest;
    else
        return "sharp, integer or nearest";
    return nullptr;
}

const Option options[] = {
    {"--fullscreen", false, fullScreen},
    {"--display", true, display},
    {"--scale", true, scale},
};

}  // namespace

int readViewerOptions(int argc, char** argv, ViewerOptions* o) {
    int i = 1;
    while (i < argc) {
        const char* arg = argv[i];
        // --name=value is --name value.
        const char* equals = std::strchr(arg, '=');
        size_t nameLength = equals ? size_t(equals - arg) : std::strlen(arg);
        const Option* option = nullptr;
        for (const Option& candidate : options)
            if (std::strlen(candidate.name) == nameLength && !std::strncmp(arg, candidate.name, nameLength))
                option = &candidate;
        if (!option) break;
        const char* value = nullptr;
        if (option->takesValue) {
            value = equals ? equals + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value) {
                std::fprintf(stderr, "vgashow: %s needs a value (vgashow --help lists the options)\n", option->name);
                return -1;
            }
        } else if (equals) {
            std::fprintf(stderr, "vgashow: %s takes no value (vgashow --help lists the options)\n", option->name);
            return -1;
        }
        if (const char* wanted = option->apply(*o, value)) {
            std::fprintf(stderr, "vgashow: %s takes %s, not \"%s\"\n", option->name, wanted, value);
            return -1;
        }
        ++i;
    }
    return i - 1;
}
