// SPDX-License-Identifier: MIT
#pragma once
// The signals whose default action ends the process and that come from
// outside it (kill, a terminal, a closed pipe, a timer or a CPU limit, the
// real-time signals): a run they end first removes what it was writing. The
// faults the program causes itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT) are apart, as they cannot wait while blocked. SIGXFSZ is
// not among them either: both programs ignore it, so that a write past the
// file size limit fails with EFBIG and is reported as any failed write.
#include <csignal>

inline constexpr int fixedEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2,
                                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
inline constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

template <typename F>
void forEachEndingSignal(F f) {
    for (int sig : fixedEndingSignals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

inline sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    forEachEndingSignal([&](int sig) { sigaddset(&set, sig); });
    return set;
}
