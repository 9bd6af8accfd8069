// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t creationMask() {
    // umask can only be read by setting it; done once, before any thread.
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string lbmPathFor(const std::string& input) {
    size_t slash = input.rfind('/');
    size_t dot = input.rfind('.');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot (".hidden") starts a name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return input + ".lbm";
    return input.substr(0, dot) + ".lbm";
}
