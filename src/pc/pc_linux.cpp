// Minimal Linux platform: invisible screen, keys from the terminal.
// To be replaced by the SDL2 window and the full console.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "dac.h"
#include "pc.h"

// Keeps the picture in plain memory and takes keys from standard input. startPlatform saves the
// terminal settings that exitProgram puts back. SIGINT only sets a flag, which keyAvailable acts
// on; readKey polls keyAvailable, so Ctrl-C also works while it waits.
BusClock busClock;
uint8_t referenceByte = 0;

static uint8_t frameBuffer[frameBufferSize];
static Dac dac;
static termios savedTermios;
static bool termiosSaved = false;
static volatile sig_atomic_t ctrlCPending = 0;
static void (*ctrlCHandler)(int) = nullptr;
static std::string exePath;

static void restoreTerminal() {
    if (termiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

static void onSigint(int) { ctrlCPending = 1; }

void startPlatform() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating zero, so the length comes from n; on failure the path stays
    // empty.
    if (n > 0) exePath.assign(buf, size_t(n));
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        termiosSaved = true;
        termios raw = savedTermios;
        // Without ICANON a key arrives before Enter is pressed; without ECHO it is not printed.
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::signal(SIGINT, onSigint);
    busClock.paced = true;
    busClock.epochNs = monotonicNs();
}

void setVideoMode(int mode) {
    if (mode == 0x13) std::memset(frameBuffer, 0, sizeof frameBuffer);
}
void outPort(uint16_t port, uint8_t value) { writeDacPort(dac, port, value); }
uint8_t peekFrameBuffer(int offset) { return frameBuffer[offset]; }
void pokeFrameBuffer(int offset, uint8_t value) { frameBuffer[offset] = value; }
// Each word is two bytes, so 32,000 words fill the whole frame.
void moveWordsToFrameBuffer(const uint16_t* words, int count) { std::memcpy(frameBuffer, words, size_t(count) * 2); }

static void noticeCtrlC() {
    if (!ctrlCPending) return;
    // Cleared before the handler runs, so a Ctrl-C arriving meanwhile is kept for the next call.
    ctrlCPending = 0;
    if (ctrlCHandler) {
        ctrlCHandler(2);
        return;
    }
    restoreTerminal();
    // With the default action back, raise ends the process by SIGINT itself, which a parent shell
    // can see.
    std::signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

static int pendingByte = -1;

int keyAvailable() {
    noticeCtrlC();
    // A byte already read waits here until readKey takes it, so repeated tests lose no key.
    if (pendingByte >= 0) return 1;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(STDIN_FILENO, &fds);
    timeval tv{0, 0};
    if (select(STDIN_FILENO + 1, &fds, nullptr, nullptr, &tv) > 0) {
        unsigned char c;
        if (read(STDIN_FILENO, &c, 1) == 1) pendingByte = c;
    }
    return pendingByte >= 0;
}

int readKey() {
    while (!keyAvailable()) usleep(1000);
    int c = pendingByte;
    pendingByte = -1;
    return c;
}

void installCtrlCHandler(void (*handler)(int)) { ctrlCHandler = handler; }

void exitProgram(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    restoreTerminal();
    // _Exit runs no exit handlers or static destructors, so the terminal must be restored before
    // it.
    std::_Exit(status & 0xFF);
}

const std::string& ownExecutablePath() { return exePath; }
