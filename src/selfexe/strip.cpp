// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy.h"
#include "lock.h"
#include "pc.h"
#include "replace.h"
#include "safetext.h"
#include "say.h"
#include "scratch.h"
#include "selfexe.h"

static const char tmpName[] = "view.tmp";
static const char keptNote[] = "view.tmp keeps the stripped program";

static bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why an existing "view.tmp" must not be written; nullptr when it may. What
// is written there becomes the executable: not through a second name, nor
// into a file of a third user's (who may hold it open).
static const char* refusalOf(const struct stat& st, const struct stat& exeStat) {
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (sameFile(st, exeStat)) return "it is this program's own file";
    if (st.st_nlink > 1) return "it has other names (hard links)";
    if (st.st_uid != geteuid() && st.st_uid != exeStat.st_uid) return "it belongs to another user";
    return nullptr;
}

// "view.tmp" in the current directory, emptied, for this run alone: another
// run using it holds a lock on it, which is waited for. A symbolic link
// planted under that name is not followed. Once it is ours, a signal that
// ends the program removes it. nullptr with the reason in why.
static FILE* openViewTmp(const struct stat& exeStat, std::string& why) {
    for (;;) {
        holdSignals();
        int fd = createExclusive(tmpName, 0600);
        const bool created = fd >= 0;
        if (created) removeOnSignal(tmpName);
        releaseSignals();
        if (!created && errno == EEXIST) {
            // A FIFO must not hang the open.
            fd = open(tmpName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // gone again meanwhile
        }
        if (fd < 0) {
            why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
            return nullptr;
        }
        struct stat st;
        const char* refusal = fstat(fd, &st) != 0 ? std::strerror(errno) : refusalOf(st, exeStat);
        if (!refusal) {
            if (!lockStill(fd, tmpName, false)) {
                if (errno == 0) {  // the other run took it away: a fresh one
                    if (created) keepOnSignal(tmpName);
                    close(fd);
                    continue;
                }
                refusal = std::strerror(errno);
            } else if (fstat(fd, &st) != 0) {
                refusal = std::strerror(errno);
            } else {
                refusal = refusalOf(st, exeStat);  // links made while we waited
            }
        }
        FILE* stream = nullptr;
        if (!refusal) {
            if (!created) removeOnSignal(tmpName);  // emptied now: ours
            if (ftruncate(fd, 0) != 0 || !(stream = fdopen(fd, "w+b"))) refusal = std::strerror(errno);
        }
        if (stream) return stream;
        why = refusal;
        if (created)
            dropScratch(tmpName);
        else
            keepOnSignal(tmpName);
        close(fd);
        return nullptr;
    }
}

// Where "view.tmp" lies on another file system than the executable, its
// bytes go to a fresh file beside the executable first. view is still open,
// so the lock on "view.tmp" is held until it is gone.
static bool moveViewTmpOver(const std::string& exe, const struct stat& exeStat, FILE* view) {
    if (putScratchInPlace(tmpName, exe)) return true;
    if (errno != EXDEV) return false;
    NewFile beside;
    bool ok = fseeko(view, 0, SEEK_SET) == 0 && createScratchBeside(exe, beside) && copyAll(view, beside.stream);
    if (ok) {
        ok = finishFileLike(beside.stream, exeStat);
        beside.stream = nullptr;
    }
    if (ok) ok = putScratchInPlace(beside.path, exe);
    if (!ok) {
        dropScratch(beside);
        return false;
    }
    dropScratch(tmpName);
    return true;
}

// Everything between the first two messages and "Done"; the exit status.
static int strip(const char* exePath, int32_t coreLength) {
    const std::string exe = exePath;
    // Held until the new executable is in place: a second run waits for it
    // and then reads the new file.
    int exeFd = openLocked(exe.c_str(), O_RDONLY);
    FILE* source = exeFd >= 0 ? fdopen(exeFd, "rb") : nullptr;
    struct stat exeStat;
    if (!source || fstat(exeFd, &exeStat) != 0) {
        const char* why = std::strerror(errno);
        if (source)
            std::fclose(source);
        else if (exeFd >= 0)
            close(exeFd);
        say(stderr, "Cannot read %s: %s\n", safeText(exePath).c_str(), why);
        return 1;
    }
    std::string why;
    FILE* target = openViewTmp(exeStat, why);
    if (!target) {
        say(stderr, "Cannot write view.tmp: %s\n", why.c_str());
        std::fclose(source);
        return 1;
    }
    // The executable is replaced only by a whole copy of its core, on disk.
    Copied copied = copyCore(source, target, coreLength);
    if (copied == Copied::whole && !settleFileLike(target, exeStat)) copied = Copied::writeFailed;
    if (copied != Copied::whole) {
        const char* reason = std::strerror(errno);
        std::fclose(target);
        dropScratch(tmpName);
        std::fclose(source);
        if (copied == Copied::readFailed)
            say(stderr, "Cannot read %s: %s\n", safeText(exePath).c_str(), reason);
        else
            say(stderr, "Cannot write view.tmp: %s\n", reason);
        return 1;
    }
    // The old executable goes only in the step that puts the new one in place.
    int status = 0;
    say(stdout, "Removing old executable...\n");
    if (!canReplace(exe)) {
        keepOnSignal(tmpName);
        say(stderr, "Cannot remove %s: %s; %s\n", safeText(exePath).c_str(), std::strerror(errno), keptNote);
        status = 1;
    } else {
        say(stdout, "Renaming temporary file as new executable...\n");
        if (!moveViewTmpOver(exe, exeStat, target)) {
            keepOnSignal(tmpName);
            say(stderr, "Cannot rename view.tmp to %s: %s; %s\n", safeText(exePath).c_str(), std::strerror(errno),
                keptNote);
            status = 1;
        }
    }
    std::fclose(target);
    std::fclose(source);
    return status;
}

void stripMode(const char* exePath, int32_t coreLength) {
    say(stdout, "Executable size=%ld\n", long(coreLength));
    say(stdout, "Copying executable core %s to temporary file view.tmp...\n", safeText(exePath).c_str());
    int status = strip(exePath, coreLength);
    say(stdout, "Done               \n");
    exitProgram(status);
}
