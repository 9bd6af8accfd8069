// SPDX-License-Identifier: MIT
#pragma once
// Threads of the platform's own (the window's, the terminal picture's) are
// born with the asynchronous signals blocked: Ctrl-C, stops and the rest are
// handled on the show's thread.
#include <csignal>
#include <thread>
#include <utility>

#include "signals.h"

template <typename F, typename... Args>
std::thread startSignalFreeThread(F&& f, Args&&... args) {
    sigset_t blocked = showThreadSignals(), old;
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::thread thread(std::forward<F>(f), std::forward<Args>(args)...);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread;
}
