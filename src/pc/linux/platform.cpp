// SPDX-License-Identifier: MIT
// The platform's start and end, the keyboard, the program's own path and the
// message box; the clock, Ctrl-C, the signals and the display each have a
// file of their own.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <unistd.h>

#include "bus.h"
#include "busclock.h"
#include "ctrlc.h"
#include "display.h"
#include "keyqueue.h"
#include "pc.h"
#include "sdlapi.h"
#include "signals.h"
#include "terminal.h"
#include "vga.h"

static std::string exePath;

// A closed 0, 1 or 2 would be given to the next file opened: messages would
// be written into it, or keys read from it.
static void openStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number: fd itself, as those below it are open.
        // Without /dev/null no stream is safe to use: nothing is done.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) _exit(127);
    }
}

// Without /proc, the name the system executed: not argv[0], which the caller
// chooses freely, nor a search of PATH, which may find another file. It is
// resolved against the directory the program started in, which is still
// the current one.
static std::string findOwnExecutable() {
    char path[PATH_MAX];
    if (realpath("/proc/self/exe", path)) return path;
    const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (executed && realpath(executed, path)) return path;
    return "";
}

void startPlatform() {
    openStandardStreams();
    exePath = findOwnExecutable();
    // The window, up at the introduction when a show was double-clicked, is
    // called what the program is called (a show by its own name) until the
    // show names a picture.
    if (size_t slash = exePath.rfind('/'); slash != std::string::npos && slash + 1 < exePath.size())
        setShowTitle(exePath.c_str() + slash + 1);
    startTerminal();
    atexit(restoreTerminal);
    installSignals();
    setBusSleepHook(sendScreenChanges);
    startBusClock();
}

static BusKeyTests keyTests;

// A key that came by the test's moment is seen at once; else the test waits
// for its moment, or for a key, whichever comes first. A loop of tests
// waiting for a key sleeps longer and longer between them.
static bool keyCame() { return keyWaiting(busMonotonicNs(busClock.virtualNs)); }

int keyAvailable() {
    actOnCtrlC();
    int64_t idleStep = busIdleStepNs(keyTests);
    pollTerminal();
    // Nothing will ever come from standard input (a double-click: /dev/null
    // or closed): keys can only come from the window, so it opens now, in
    // text mode for the prompt.
    if (!terminalMayGiveKeys()) openDisplay();
    if (!keyCame()) {
        if (idleStep)
            busIdleForKeys(idleStep, terminalInputFd(), terminalKeyDueNs());
        else
            busSyncForKeys(terminalInputFd(), terminalKeyDueNs());
        pollTerminal();
        keyTests.lastNs = busClock.virtualNs;
    }
    actOnCtrlC();
    return keyCame();
}

int readKey() {
    for (;;) {
        if (keyAvailable()) {
            int code = popKeyCode();
            // A key test after a read is no loop waiting idle.
            keyTests.lastNs = -1;
            if (code >= 0) return code;
        }
    }
}

void exitProgram(int status) {
    busSyncForEnd();
    fflush(nullptr);
    restoreTerminal();
    closeDisplay();
    _exit(status & 0xFF);
}

const std::string& ownExecutablePath() { return exePath; }
bool showIsPage() { return false; }

uint64_t randomSeed() {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) seed = uint64_t(monotonicNs()) ^ uint64_t(getpid());
    return seed;
}

void tellFailure(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (isatty(STDERR_FILENO)) return;
    // One look at standard input tells /dev/null (or a closed one) from a
    // terminal or pipe that someone reads the program's words beside.
    pollTerminal();
    if (terminalMayGiveKeys()) return;
    const char* why;
    const SdlApi* sdl = loadSdl(&why);
    if (!sdl) return;
    std::string message(text);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    const char* name = std::strrchr(exePath.c_str(), '/');
    // Fails by itself where there is no desktop; standard error has it then.
    sdl->ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, name ? name + 1 : "vgashow", message.c_str(), nullptr);
}
