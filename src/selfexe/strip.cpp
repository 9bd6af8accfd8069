// SPDX-License-Identifier: MIT
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "copy.h"
#include "pc.h"
#include "replace.h"
#include "say.h"
#include "selfexe.h"

static const char tmpName[] = "view.tmp";

// "view.tmp" in the current directory: a link planted under that name is not
// followed, nor is anything but a regular file written (a FIFO would hang us).
static FILE* openViewTmp() {
    int fd = open(tmpName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* stream = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) == 0 && fcntl(fd, F_SETFL, 0) == 0)
        stream = fdopen(fd, "wb");
    if (!stream) close(fd);
    return stream;
}

// Where "view.tmp" lies on another file system than the executable, its
// bytes go to a fresh file beside the executable first.
static bool moveViewTmpOver(const std::string& exe, const struct stat& exeStat) {
    if (renameOver(tmpName, exe)) return true;
    if (errno != EXDEV) return false;
    int fd = open(tmpName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* source = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!source) {
        if (fd >= 0) close(fd);
        return false;
    }
    NewFile beside;
    bool ok = createBeside(exe, beside) && copyAll(source, beside.stream);
    std::fclose(source);
    if (ok) {
        ok = finishFileLike(beside.stream, exeStat);
        beside.stream = nullptr;
    }
    if (ok) ok = renameOver(beside.path, exe);
    if (!ok) {
        discard(beside);
        return false;
    }
    unlink(tmpName);
    return true;
}

// Everything between the first two messages and "Done".
static void strip(const char* exePath, int32_t coreLength) {
    const std::string exe = realTarget(exePath);
    struct stat exeStat;
    FILE* source = std::fopen(exe.c_str(), "rb");
    if (!source || fstat(fileno(source), &exeStat) != 0) {
        if (source) std::fclose(source);
        say(stderr, "Cannot read %s\n", exePath);
        return;
    }
    FILE* target = openViewTmp();
    if (!target) {
        say(stderr, "Cannot write view.tmp\n");
        std::fclose(source);
        return;
    }
    // The executable is replaced only by a whole copy of its core, on disk.
    bool written = copyCore(source, target, coreLength);
    written = finishFileLike(target, exeStat) && written;
    bool read = !std::ferror(source);
    std::fclose(source);
    if (!read || !written) {
        unlink(tmpName);
        if (!read)
            say(stderr, "Cannot read %s\n", exePath);
        else
            say(stderr, "Cannot write view.tmp\n");
        return;
    }
    // The old executable goes only in the step that puts the new one in place.
    say(stdout, "Removing old executable...\n");
    if (!canReplace(exe)) {
        say(stderr, "Cannot remove %s\n", exePath);
        return;
    }
    say(stdout, "Renaming temporary file as new executable...\n");
    if (!moveViewTmpOver(exe, exeStat)) say(stderr, "Cannot rename view.tmp to %s\n", exePath);
}

void stripMode(const char* exePath, int32_t coreLength) {
    say(stdout, "Executable size=%ld\n", long(coreLength));
    say(stdout, "Copying executable core %s to temporary file view.tmp...\n", exePath);
    strip(exePath, coreLength);
    say(stdout, "Done               \n");
    exitProgram(0);
}
