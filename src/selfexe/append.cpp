// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy.h"
#include "formcheck.h"
#include "lock.h"
#include "pc.h"
#include "safetext.h"
#include "say.h"
#include "scratch.h"
#include "selfexe.h"

// Takes the bytes of a file that failed part way back off the new content.
static bool cutBackTo(FILE* stream, off_t mark) {
    return std::fflush(stream) == 0 && ftruncate(fileno(stream), mark) == 0 && fseeko(stream, mark, SEEK_SET) == 0;
}

// Appends one file, or names why not. False when the new content can no
// longer be trusted (a write failed): the whole mode then fails.
static bool appendOne(const char* path, FILE* target, bool& appended) {
    appended = false;
    FILE* source = std::fopen(path, "rb");
    if (!source) {
        say(stderr, "Cannot read %s: %s\n", safeText(path).c_str(), std::strerror(errno));
        return true;
    }
    bool wrap = false;
    switch (holdsPicture(source)) {
    case Holds::picture: break;
    case Holds::largePage: wrap = true; break;
    case Holds::noPicture:
        say(stderr, "Cannot append %s: not an IFF picture (mkshow converts photos)\n", safeText(path).c_str());
        std::fclose(source);
        return true;
    case Holds::unreadable:
        say(stderr, "Cannot read %s: %s\n", safeText(path).c_str(), std::strerror(errno));
        std::fclose(source);
        return true;
    }
    const off_t mark = ftello(target);
    // A Large Page file goes in as a FORM of its bytes (its "LPF " the
    // FORM's type), so the show walks over it as over any FORM.
    struct stat st;
    if (wrap && (fstat(fileno(source), &st) != 0 || st.st_size > off_t(UINT32_MAX))) {
        say(stderr, "Cannot read %s: %s\n", safeText(path).c_str(), std::strerror(errno ? errno : EFBIG));
        std::fclose(source);
        return true;
    }
    if (wrap) {
        uint8_t header[8] = {'F', 'O', 'R', 'M'};
        for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(uint64_t(st.st_size) >> (24 - 8 * i));
        if (std::fwrite(header, 1, sizeof header, target) != sizeof header) {
            std::fclose(source);
            return false;
        }
    }
    Copied copied = appendFile(source, target);
    const int why = errno;
    if (copied == Copied::whole && wrap && (st.st_size & 1) && std::fputc(0, target) == EOF) {
        std::fclose(source);
        return false;
    }
    std::fclose(source);
    if (copied == Copied::writeFailed) {
        errno = why;
        return false;
    }
    if (copied == Copied::readFailed) {
        say(stderr, "Cannot read %s: %s\n", safeText(path).c_str(), std::strerror(why));
        return cutBackTo(target, mark);
    }
    appended = true;
    return true;
}

// The executable's new content (its old bytes, then each picture file) is
// built in a fresh file beside it, which replaces it whole at the end; until
// then the executable is exactly as it was. The exit status; *changed when
// the executable took any picture.
static int append(const char* exePath, int fileCount, char** files, bool* changed) {
    *changed = false;
    const std::string exe = exePath;
    // Held until the new executable is in place: a second run waits for it
    // and then appends to the new file, not to a stale copy.
    int exeFd = openLocked(exe.c_str(), O_RDONLY);
    FILE* old = exeFd >= 0 ? fdopen(exeFd, "rb") : nullptr;
    if (!old && exeFd >= 0) close(exeFd);
    struct stat exeStat;
    NewFile next;
    bool ok = old && fstat(exeFd, &exeStat) == 0 && createScratchBeside(exe, next) && copyAll(old, next.stream);
    const off_t oldSize = ok ? ftello(next.stream) : 0;
    bool allAppended = true;
    for (int i = 0; i < fileCount && ok; i++) {
        say(stdout, "Appending File %s to %s\n", safeText(files[i]).c_str(), safeText(exePath).c_str());
        bool appended;
        ok = appendOne(files[i], next.stream, appended);
        allAppended = allAppended && appended;
    }
    if (ok && ftello(next.stream) == oldSize) {
        dropScratch(next);  // nothing added: the executable stays as it is
        std::fclose(old);
        return allAppended ? 0 : 1;
    }
    if (ok) {
        ok = finishFileLike(next.stream, exeStat);
        next.stream = nullptr;
    }
    if (ok) ok = putScratchInPlace(next.path, exe);
    *changed = ok;
    if (!ok) {
        const char* why = std::strerror(errno);
        dropScratch(next);
        say(stderr, "Cannot append to %s: %s\n", safeText(exePath).c_str(), why);
    }
    if (old) std::fclose(old);
    return ok && allAppended ? 0 : 1;
}

// "Done" says that the pictures went in: it follows a run that appended
// any, or that was asked nothing it could not do, and no other.
void appendMode(const char* exePath, int32_t coreLength, int fileCount, char** files) {
    say(stdout, "Executable size=%ld\n", long(coreLength));
    bool changed;
    int status = append(exePath, fileCount, files, &changed);
    if (changed || status == 0) say(stdout, "Done              \n");
    exitProgram(status);
}
