// SPDX-License-Identifier: MIT
#include "signals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "ctrlc.h"
#include "doomed.h"
#include "endingsignals.h"
#include "pc.h"
#include "terminal.h"

static void unblockSignal(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void removeOnSignal(const char* path) { doomFile(path); }
void keepOnSignal(const char* path) { spareFile(path); }

void holdSignals() {
    sigset_t set = endingSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseSignals() {
    sigset_t set = endingSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

sigset_t showThreadSignals() {
    sigset_t set = endingSignalSet();
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, sig);
    return set;
}

void dieOf(int sig) {
    removeDoomedFiles();
    restoreTerminal();
    signal(sig, SIG_DFL);
    unblockSignal(sig);
    raise(sig);
    _exit(128 + sig);
}

// Without a handler Ctrl-C ends the program at once, as it ends any Unix
// program; with one, the handler runs on the show's thread.
static void onSigint(int) {
    if (!noteCtrlC()) dieOf(SIGINT);
}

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

void installSignals() {
    handle(SIGTSTP, onSigtstp, SA_RESTART);
    handle(SIGCONT, onSigcont, SA_RESTART);
    forEachEndingSignal([](int sig) {
        if (!ignoredAtStart(sig)) handle(sig, sig == SIGINT ? onSigint : onFatal, sig == SIGINT ? SA_RESTART : 0);
    });
    // Past the file size limit a write fails (EFBIG), said as any failed
    // write is, and what it was writing is removed as after any failure.
    handle(SIGXFSZ, SIG_IGN);
    handle(SIGABRT, onFatal);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A crash must not leave the terminal without echo either (the sanitizers
    // keep these signals for their reports).
    for (int sig : faultSignals)
        if (sig != SIGABRT) handle(sig, onFatal);
#endif
}
