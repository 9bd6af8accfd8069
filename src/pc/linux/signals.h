// SPDX-License-Identifier: MIT
#pragma once
// The signals the program takes: SIGINT as Ctrl-C (ctrlc.h), a stop and a
// continue with the terminal given back and taken again, and the signals
// that end it with the files being written removed (files/doomed.h) and the
// terminal restored first. pc.h's removeOnSignal and holdSignals are here.

// The handlers, once at start (the terminal set up first).
void installSignals();
// Ends the process as the signal's default action would, the files being
// written removed and the terminal restored first. Async-signal-safe.
[[noreturn]] void dieOf(int sig);
