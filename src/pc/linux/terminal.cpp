// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "keyqueue.h"
#include "pc.h"
#include "termpicture.h"
#include "termkeys.h"

static termios savedTermios;
static volatile sig_atomic_t termiosSaved = 0;
static volatile sig_atomic_t termiosChanged = 0;  // ours are in force, to be undone
static bool isTerminal = false;
static bool inputOpen = true;
static TerminalDecoder decoder;

static bool inForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// tcsetattr from the background would stop the process (SIGTTOU) until
// someone brings it to the foreground: with the signal blocked, it simply
// goes through.
static void setTerminal(const termios& settings) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void resumeTerminal() {
    retakeTerminalScreen();
    // In the background the keys are not ours to take: the settings wait
    // for the shell's fg, which sends SIGCONT again, and we come back here.
    if (!termiosSaved || !inForeground()) return;
    termios raw = savedTermios;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    setTerminal(raw);
    termiosChanged = 1;
}

void startTerminal() {
    isTerminal = isatty(STDIN_FILENO);
    if (isTerminal && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        termiosSaved = 1;
        resumeTerminal();
    }
}

// Only what we changed is put back: a show that never had the terminal (one
// started in the background) leaves it alone.
void restoreTerminal() {
    releaseTerminalScreen();
    if (!termiosChanged) return;
    int savedErrno = errno;
    setTerminal(savedTermios);
    termiosChanged = 0;
    errno = savedErrno;
}

static void readInput() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready <= 0) return;
    if (p.revents & POLLNVAL) {
        inputOpen = false;
        return;
    }
    // Only as much as the decoder has room for; the rest waits in the
    // terminal (or pipe) for the next key test.
    uint8_t bytes[sizeof decoder.pending];
    int room = terminalDecoderRoom(decoder);
    if (room == 0) return;
    ssize_t n = read(STDIN_FILENO, bytes, size_t(room));
    if (n > 0) {
        feedTerminalBytes(decoder, bytes, int(n), monotonicNs());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input: no more keys will come from here.
        inputOpen = false;
    }
}

bool terminalMayGiveKeys() { return inputOpen; }

static void takeKeys() {
    PcKey key;
    while (nextTerminalKey(decoder, monotonicNs(), !inputOpen, &key)) pushKey(key);
}

TerminalAnswers askTerminal(const std::string& questions, int attributesWanted, int64_t graceNs, int64_t timeoutNs) {
    if (!isTerminal || !inputOpen || !isatty(STDOUT_FILENO) || !inForeground()) return {};
    decoder.answers = TerminalAnswers{};
    for (size_t at = 0; at < questions.size();) {
        ssize_t n = write(STDOUT_FILENO, questions.data() + at, questions.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        at += size_t(n);
    }
    int64_t start = monotonicNs(), end = start + timeoutNs;
    bool graced = false;
    while (decoder.answers.attributes < attributesWanted && inputOpen) {
        int64_t now = monotonicNs();
        if (decoder.answers.attributes > 0 && !graced) {
            end = std::min(end, now + graceNs);
            graced = true;
        }
        if (now >= end) break;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&p, 1, int((end - now + 999'999) / 1'000'000));
        if (ready > 0) readInput();
        takeKeys();
    }
    return decoder.answers;
}

// A background job reading the terminal would be stopped (SIGTTIN); its
// keys come from the window alone until it is brought back.
static bool inputUsable() { return inputOpen && (!isTerminal || inForeground()); }

int terminalInputFd() { return inputUsable() ? STDIN_FILENO : -1; }

int64_t terminalKeyDueNs() { return decoder.count > 0 ? decoder.sinceNs + escapeTimeoutNs : INT64_MAX; }

void pollTerminal() {
    if (inputUsable()) readInput();
    takeKeys();
}
