// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-C from any source: SIGINT, Ctrl+C in the window, closing the window.
// Safe to call from any thread and from a signal handler.
void noteCtrlC();
