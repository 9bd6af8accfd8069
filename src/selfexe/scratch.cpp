// SPDX-License-Identifier: MIT
#include "scratch.h"

#include <cerrno>
#include <unistd.h>

#include "pc.h"

bool createScratchBeside(const std::string& target, NewFile& file) {
    holdSignals();
    bool created = createBeside(target, file);
    if (created) removeOnSignal(file.path.c_str());
    releaseSignals();
    return created;
}

bool putScratchInPlace(const std::string& from, const std::string& target) {
    holdSignals();
    bool moved = renameOver(from, target);
    // Saved because the calls below may change errno, and moveViewTmpOver tests it for EXDEV.
    int why = errno;
    // After a failed rename the file stays registered until the caller drops or keeps it.
    if (moved) keepOnSignal(from.c_str());
    releaseSignals();
    errno = why;
    return moved;
}

void dropScratch(NewFile& file) {
    int why = errno;
    holdSignals();
    // Copied first, since the name is still needed after discard.
    std::string path = file.path;
    discard(file);
    // The path is empty when no file was made, as when append fails before createScratchBeside.
    if (!path.empty()) keepOnSignal(path.c_str());
    releaseSignals();
    errno = why;
}

void dropScratch(const char* path) {
    int why = errno;
    holdSignals();
    unlink(path);
    keepOnSignal(path);
    releaseSignals();
    errno = why;
}
