// SPDX-License-Identifier: MIT
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bus.h"
#include "ctrlc.h"
#include "display.h"
#include "keyqueue.h"
#include "pc.h"
#include "sdlapi.h"
#include "terminal.h"

BusClock busClock;
uint8_t referenceByte = 0;

static std::string exePath;
static bool paced = false;   // the bus waits for the clock from the start on
static int64_t epochNs = 0;  // monotonic time at virtual time 0
static std::atomic<void (*)(int)> ctrlCHandler{nullptr};
static volatile sig_atomic_t ctrlCPending = 0;

static void unblockSignal(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Files to remove before a signal ends the program, each with the file its
// name led to when registered, so that a name taken over since (by another
// run that waited for ours) is left alone.
struct Doomed {
    volatile sig_atomic_t used;
    dev_t dev;
    ino_t ino;
    char path[PATH_MAX];
};
static Doomed doomed[4];

void removeOnSignal(const char* path) {
    struct stat st;
    if (std::strlen(path) >= PATH_MAX || lstat(path, &st) != 0) return;
    for (Doomed& d : doomed) {
        if (d.used) continue;
        std::strcpy(d.path, path);
        d.dev = st.st_dev;
        d.ino = st.st_ino;
        std::atomic_signal_fence(std::memory_order_release);
        d.used = 1;
        return;
    }
}

void keepOnSignal(const char* path) {
    for (Doomed& d : doomed)
        if (d.used && std::strcmp(d.path, path) == 0) d.used = 0;
}

// Async-signal-safe: lstat and unlink only.
static void removeDoomed() {
    for (Doomed& d : doomed) {
        struct stat st;
        if (d.used && lstat(d.path, &st) == 0 && st.st_dev == d.dev && st.st_ino == d.ino) unlink(d.path);
        d.used = 0;
    }
}

static sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&set, sig);
    return set;
}

void holdSignals() {
    sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseSignals() {
    sigset_t set = endingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the process the way the signal's default action would, files being
// written removed and terminal restored first. Async-signal-safe.
[[noreturn]] static void dieOf(int sig) {
    removeDoomed();
    restoreTerminal();
    signal(sig, SIG_DFL);
    unblockSignal(sig);
    raise(sig);
    _exit(128 + sig);
}

void noteCtrlC() {
    // Without a handler Ctrl-C ends the program at once, as it ends any
    // Unix program; with one, the handler runs on the show's thread.
    if (!ctrlCHandler.load()) dieOf(SIGINT);
    ctrlCPending = 1;
}

static void onSigint(int) { noteCtrlC(); }
static void onFatal(int sig) { dieOf(sig); }

static void onSigtstp(int) {
    int savedErrno = errno;
    restoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    unblockSignal(SIGTSTP);
    raise(SIGTSTP);  // stopped here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = onSigtstp;
    sigaction(SIGTSTP, &sa, nullptr);
    resumeTerminal();
    errno = savedErrno;
}

static void onSigcont(int) {
    int savedErrno = errno;
    resumeTerminal();
    errno = savedErrno;
}

static void handle(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// A signal that whoever started the program ignores (nohup, a shell's
// background job) stays ignored: it would not have ended the program.
static bool ignoredAtStart(int sig) {
    struct sigaction old;
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

static void installSignals() {
    if (!ignoredAtStart(SIGINT)) handle(SIGINT, onSigint, SA_RESTART);
    handle(SIGTSTP, onSigtstp, SA_RESTART);
    handle(SIGCONT, onSigcont, SA_RESTART);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        if (!ignoredAtStart(sig)) handle(sig, onFatal);
    handle(SIGABRT, onFatal);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A crash must not leave the terminal without echo either (the sanitizers
    // keep these signals for their reports).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) handle(sig, onFatal);
#endif
}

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
    epochNs = monotonicNs();
    busSliceRule(0);
    paced = true;
}

void installCtrlCHandler(void (*handler)(int)) { ctrlCHandler.store(handler); }

static void noticeCtrlC() {
    if (!ctrlCPending) return;
    ctrlCPending = 0;
    if (void (*handler)(int) = ctrlCHandler.load()) handler(2);
}

void busSliceEnd() {
    if (paced) {
        int64_t now = monotonicNs();
        int64_t due = epochNs + busSliceRule(now - epochNs);
        if (due > now) {
            timespec at{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
            // A signal (Ctrl-C) cuts the wait short; the lead left is slept
            // off at the next slice end.
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
    }
    noticeCtrlC();
}

static int64_t lastKeyTestNs = -1;

int keyAvailable() {
    noticeCtrlC();
    busIdle(lastKeyTestNs);
    if (keyWaiting()) return 1;
    pollTerminal();
    // Nothing will ever come from standard input (a double-click: /dev/null
    // or closed): keys can only come from the window, so it opens now, in
    // text mode for the prompt.
    if (!terminalMayGiveKeys()) openDisplay();
    noticeCtrlC();
    return keyWaiting();
}

int readKey() {
    for (;;) {
        if (keyAvailable()) {
            int code = popKeyCode();
            // A key test after a read is no loop waiting idle.
            lastKeyTestNs = -1;
            if (code >= 0) return code;
        }
    }
}

void exitProgram(int status) {
    fflush(nullptr);
    restoreTerminal();
    closeDisplay();
    _exit(status & 0xFF);
}

const std::string& ownExecutablePath() { return exePath; }
bool showIsPage() { return false; }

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
