// SPDX-License-Identifier: MIT
#include "termpicture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "canvas.h"
#include "framewake.h"
#include "halfblocks.h"
#include "kitty.h"
#include "sixel.h"
#include "signalfree.h"
#include "vga.h"

static constexpr int64_t framePeriodNs = 1'000'000'000 / 30;
static const char enterScreen[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
// What gives the terminal back, by what the picture used: the images taken
// away (kitty keeps them), the sixel cursor mode put back.
enum Leave { plainLeave, sixelLeave, sixelPassedLeave, kittyLeave, kittyPassedLeave };
static const char* const leaveScreen[] = {
    "\x1b[0m\x1b[?25h\x1b[?1049l",
    "\x1b[?8452l\x1b[0m\x1b[?25h\x1b[?1049l",
    "\x1bPtmux;\x1b\x1b[?8452l\x1b\\\x1b[0m\x1b[?25h\x1b[?1049l",
    "\x1b_Ga=d,d=A,q=2\x1b\\\x1b[0m\x1b[?25h\x1b[?1049l",
    "\x1bPtmux;\x1b\x1b_Ga=d,d=A,q=2\x1b\x1b\\\x1b\\\x1b[0m\x1b[?25h\x1b[?1049l",
};
static std::atomic<int> leave{plainLeave};
static TerminalGraphics graphics;

static std::thread drawThread;
static std::atomic<bool> running{false};  // between start and stop
static std::atomic<bool> stopRequested{false};
static std::atomic<bool> screenTaken{false};  // the alternate screen is ours
static std::atomic<bool> writing{false};      // a frame is going out
static std::atomic<bool> redrawAll{false};
static std::atomic<bool> resized{false};
static FrameWake wake;  // the drawing thread's sleep
static struct sigaction oldWinch;
static TerminalColours colours = TerminalColours::direct;

// Without job control on this terminal (not our controlling one) there is no
// background to keep out of.
static bool inForeground() {
    pid_t group = tcgetpgrp(STDOUT_FILENO);
    return group < 0 || group == getpgrp();
}

static void writeAll(const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= size_t(n);
    }
}

// From the show's thread and signal handlers: a new size, the screen back,
// the end, at once; a change of the screen, for the frame it is sent in.
static void wakeDrawing() { wakeNow(wake); }
static void wakeForFrame() { wakeAtFrame(wake); }

void releaseTerminalScreen() {
    if (!screenTaken.exchange(false)) return;
    int savedErrno = errno;
    // A frame going out is let finish, so this does not land in the middle of
    // one; a writer stuck for half a second is not waited for.
    for (int i = 0; i < 500 && writing.load(); ++i) {
        timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    const char* text = leaveScreen[leave.load()];
    writeAll(text, strlen(text));
    errno = savedErrno;
}

void retakeTerminalScreen() {
    if (!running.load() || screenTaken.load() || !inForeground()) return;
    int savedErrno = errno;
    writeAll(enterScreen, sizeof enterScreen - 1);
    redrawAll.store(true);
    screenTaken.store(true);
    wakeDrawing();
    errno = savedErrno;
}

static void onWinch(int) {
    resized.store(true);
    wakeDrawing();
}

static winsize terminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size = winsize{};
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

static CellRect placeInTerminal() {
    winsize size = terminalSize();
    return placePicture(size.ws_col, size.ws_row, size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row);
}

// Where an image goes: the largest 4:3 rectangle of the cells' pixels, from
// the cell its corner is in and that far into it.
struct ImagePlace {
    bool known;
    int row, column, offsetX, offsetY, w, h;
};

static ImagePlace placeImage() {
    winsize size = terminalSize();
    int cellWidth = size.ws_xpixel ? size.ws_xpixel / size.ws_col : graphics.cellWidth;
    int cellHeight = size.ws_ypixel ? size.ws_ypixel / size.ws_row : graphics.cellHeight;
    if (cellWidth <= 0 || cellHeight <= 0) return {false, 0, 0, 0, 0, 0, 0};
    ScreenRect box = letterbox(size.ws_col * cellWidth, size.ws_row * cellHeight);
    ImagePlace p{true, box.y / cellHeight, box.x / cellWidth, 0, 0, box.w, box.h};
    p.offsetX = box.x - p.column * cellWidth;
    p.offsetY = box.y - p.row * cellHeight;
    return p;
}

// The picture as an image where the place says; the one shown before, in
// kitty, taken away after the new one is up.
static void encodeImage(const Screen& screen, const ImagePlace& place, std::string& out) {
    static int kittyId = 1;
    std::string move = "\x1b[" + std::to_string(place.row + 1) + ";" + std::to_string(place.column + 1) + "H";
    if (graphics.passThrough)
        appendPassThrough(out, move.data(), move.size());
    else
        out += move;
    if (graphics.images == TerminalImages::sixel) {
        std::string image;
        encodeSixel(screen.frame, screen.rgb, place.offsetX, place.offsetY, place.w, place.h, image);
        if (graphics.passThrough)
            appendPassThrough(out, image.data(), image.size());
        else
            out += image;
        return;
    }
    static uint32_t picture[frameBufferSize];
    frameColours(screen.frame, screen.rgb, {0, 0, 320, 200}, picture);
    int shown = kittyId;
    kittyId = 3 - kittyId;
    encodeKitty(picture, place.offsetX, place.offsetY, place.w, place.h, kittyId, graphics.passThrough, out);
    appendKittyDelete(shown, graphics.passThrough, out);
}

// Sends what changed as it changes, at most 30 times a second, and sleeps
// in between until the show's next change, a new size or the end.
static void runDrawing() {
    static Screen screen;
    std::vector<uint32_t> next, shown;
    std::string out;
    CellRect rect{};
    ImagePlace image{};
    uint64_t seen = 0;
    bool placed = false;
    int64_t nextDrawNs = 0;
    while (!stopRequested.load()) {
        // Away from the screen (stopped, in the background) changes wait:
        // taking the screen back redraws it all.
        bool taken = screenTaken.load();
        bool pending = taken && (screenChanged(seen) || redrawAll.load() || resized.load() || !placed);
        int64_t now = monotonicNs();
        if (pending && now >= nextDrawNs) {
            bool changed = copyScreenIfChanged(&seen, &screen);
            bool full = redrawAll.exchange(false);
            if (resized.exchange(false) || !placed) {
                rect = placeInTerminal();
                next.assign(size_t(rect.columns) * rect.rows * 2, 0);
                shown.resize(next.size());
                if (graphics.images != TerminalImages::none) image = placeImage();
                placed = full = true;
            }
            if ((changed || full) && screen.mode == 0x13 && image.known) {
                out.clear();
                if (full) out += "\x1b[0;48;2;0;0;0m\x1b[2J";
                if (full && graphics.images == TerminalImages::sixel) {
                    // The cursor stays on the image's last line: no scroll
                    // when it reaches the bottom row.
                    if (graphics.passThrough)
                        appendPassThrough(out, "\x1b[?8452h", 8);
                    else
                        out += "\x1b[?8452h";
                }
                encodeImage(screen, image, out);
                writing.store(true);
                if (screenTaken.load()) writeAll(out.data(), out.size());
                writing.store(false);
                nextDrawNs = now + framePeriodNs;
            } else if ((changed || full) && screen.mode == 0x13) {
                out.clear();
                if (full) {
                    // The bars black, as the monitor's are.
                    out += colours == TerminalColours::direct ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;48;5;16m\x1b[2J";
                    std::fill(shown.begin(), shown.end(), unknownColour);
                }
                shrinkPicture(screen.frame, screen.rgb, rect, next.data());
                toTerminalColours(next.data(), int(next.size()), colours);
                encodeChanges(rect, next.data(), shown.data(), colours, out);
                writing.store(true);
                if (screenTaken.load()) writeAll(out.data(), out.size());
                writing.store(false);
                nextDrawNs = now + framePeriodNs;
            }
            continue;
        }
        // Within a frame of the last one sent, a change (the show's come up
        // to 70 times a second) wakes this thread at the frame's end.
        if (pending) {
            sleepUntilWoken(wake, nextDrawNs, -1);
        } else if (taken) {
            wake.dueNs.store(nextDrawNs, std::memory_order_relaxed);
            if (wakeOnScreenChange(seen, wakeForFrame)) sleepUntilWoken(wake, INT64_MAX, -1);
        } else {
            sleepUntilWoken(wake, INT64_MAX, -1);
        }
    }
}

// Only a terminal that says it has 24-bit colour gets it.
static TerminalColours terminalColours() {
    const char* colorterm = getenv("COLORTERM");
    if (colorterm && (!strcmp(colorterm, "truecolor") || !strcmp(colorterm, "24bit"))) return TerminalColours::direct;
    return TerminalColours::palette256;
}

void startTerminalPicture(const TerminalGraphics& chosen) {
    if (running.load()) return;
    graphics = chosen;
    bool passed = graphics.passThrough;
    leave.store(graphics.images == TerminalImages::sixel   ? passed ? sixelPassedLeave : sixelLeave
                : graphics.images == TerminalImages::kitty ? passed ? kittyPassedLeave : kittyLeave
                                                           : plainLeave);
    colours = terminalColours();
    openFrameWake(wake);
    struct sigaction sa {};
    sa.sa_handler = onWinch;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &oldWinch);
    stopRequested.store(false);
    resized.store(false);
    running.store(true);
    retakeTerminalScreen();  // from the background, once brought to the foreground
    drawThread = startSignalFreeThread(runDrawing);
}

void stopTerminalPicture() {
    if (!running.exchange(false)) return;
    stopRequested.store(true);
    wakeDrawing();
    drawThread.join();
    releaseTerminalScreen();
    sigaction(SIGWINCH, &oldWinch, nullptr);
}
