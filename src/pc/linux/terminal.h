// SPDX-License-Identifier: MIT
#pragma once
// Standard input as the keyboard: a terminal in non-canonical mode without
// echo, so type-ahead is neither echoed nor held back until Enter; any other
// input read as it comes. Signals are still made by the terminal (Ctrl-C is
// SIGINT).
#include <cstdint>
#include <string>

#include "termkeys.h"

void startTerminal();
// Puts the terminal back as it was (its settings, and its screen where the
// picture is drawn there), as far as we changed it and without being stopped
// for it in the background. Async-signal-safe; may be called often.
void restoreTerminal();
// Non-canonical mode again (after a stop), and the picture's screen, when we
// are in the foreground.
void resumeTerminal();
// Moves what standard input has to the key queue, without waiting.
void pollTerminal();
// Standard input while keys may come from it and reading it would not stop
// the program (in the background), for a sleep to watch; else -1.
int terminalInputFd();
// When the bytes the terminal sent so far become a key by themselves (a lone
// Escape), on the monotonic clock; INT64_MAX when none wait.
int64_t terminalKeyDueNs();
// False once standard input has shown that no key will come from it: at
// its end (/dev/null, an empty file, a closed pipe) or closed.
bool terminalMayGiveKeys();

// Asks the terminal (standard output, answering on standard input) and reads
// until `attributesWanted` primary device attributes have come, or for
// graceNs after the first, or timeoutNs in all; keys typed meanwhile go to
// the key queue as ever. Nothing is asked where standard input and output
// are not the terminal in the foreground: no answers then.
TerminalAnswers askTerminal(const std::string& questions, int attributesWanted, int64_t graceNs, int64_t timeoutNs);
