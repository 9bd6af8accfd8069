// SPDX-License-Identifier: MIT
#pragma once
// The signals the program takes: SIGINT as Ctrl-C (ctrlc.h), a stop and a
// continue with the terminal given back and taken again, and every signal
// that ends it (files/endingsignals.h) with the files being written removed
// (files/doomed.h) and the terminal restored first; SIGXFSZ ignored. pc.h's removeOnSignal and holdSignals are here.

#include <csignal>

// The handlers, once at start (the terminal set up first).
void installSignals();
// The signals only the show's thread takes (every other thread blocks them):
// those that end the program, the stop, the continue and a new terminal size.
sigset_t showThreadSignals();
// Ends the process as the signal's default action would, the files being
// written removed and the terminal restored first. Async-signal-safe.
[[noreturn]] void dieOf(int sig);
