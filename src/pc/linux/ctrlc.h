// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-C from any source (SIGINT, Ctrl+C in the window, closing the window)
// waits here for the handler the program installed (pc.h), which runs on
// the show's thread.

// Notes a Ctrl-C for the handler; false when none is installed, and the
// caller ends the program as SIGINT ends any Unix program. Safe from any
// thread and from a signal handler.
bool noteCtrlC();
// A Ctrl-C noted and not yet acted on (it also wakes the show's thread).
bool ctrlCPending();
// Show's thread: runs the handler for a Ctrl-C noted since the last call.
void actOnCtrlC();
