// SPDX-License-Identifier: MIT
#include "copy.h"
#include "pc.h"
#include "replace.h"
#include "say.h"
#include "selfexe.h"

// The executable's new content (its old bytes, then each readable file) is
// built in a fresh file beside it, which replaces it whole at the end; until
// then the executable is exactly as it was.
static void append(const char* exePath, int fileCount, char** files) {
    const std::string exe = realTarget(exePath);
    struct stat exeStat;
    NewFile next;
    FILE* old = std::fopen(exe.c_str(), "rb");
    bool ok = old && fstat(fileno(old), &exeStat) == 0 && createBeside(exe, next) && copyAll(old, next.stream);
    long oldSize = ok ? std::ftell(next.stream) : 0;
    if (old) std::fclose(old);
    if (!ok) {
        discard(next);
        say(stderr, "Cannot append to %s\n", exePath);
        return;
    }
    for (int i = 0; i < fileCount && ok; i++) {
        say(stdout, "Appending File %s to %s\n", files[i], exePath);
        FILE* source = std::fopen(files[i], "rb");
        if (!source) {
            say(stderr, "Cannot read %s\n", files[i]);
            continue;
        }
        ok = appendFile(source, next.stream);
        std::fclose(source);
    }
    if (ok && std::ftell(next.stream) == oldSize) {
        discard(next);  // nothing added: the executable stays as it is
        return;
    }
    if (ok) {
        ok = finishFileLike(next.stream, exeStat);
        next.stream = nullptr;
    }
    if (ok) ok = renameOver(next.path, exe);
    if (!ok) {
        discard(next);
        say(stderr, "Cannot append to %s\n", exePath);
    }
}

void appendMode(const char* exePath, int32_t coreLength, int fileCount, char** files) {
    say(stdout, "Executable size=%ld\n", long(coreLength));
    append(exePath, fileCount, files);
    say(stdout, "Done              \n");
    exitProgram(0);
}
