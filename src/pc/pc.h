// SPDX-License-Identifier: MIT
#pragma once
// The PC the show was written for: BIOS video modes, the VGA DAC ports, the
// mode 0x13 display memory, the BIOS tick count, the console keyboard, Ctrl-C
// and the process exit. The rest of the program reaches the machine only
// through this header. The Linux build links pc_linux (an SDL2 window, the
// terminal, the real clock); the browser's, pc_web (a canvas and keys through
// the page's script); the tests, pc_fake (the same virtual clock without
// waiting, scripted keys, recorded writes).
#include <cstdint>
#include <ctime>
#include <string>

// Video.
void setVideoMode(int mode);                 // 0x13 opens the window, 0x03 closes it
void outPort(uint16_t port, uint8_t value);  // only the DAC's two ports do anything
// The VGA DAC's ports: the index of the entry written next, and its red,
// green and blue, one write each.
constexpr uint16_t dacIndexPort = 0x3C8;
constexpr uint16_t dacDataPort = 0x3C9;

// How the picture is shown, chosen on the command line before the first
// setVideoMode: its scaling into the 4:3 rectangle (sharp: each picture pixel
// its true share of the screen, only the lines its edges cross blended;
// integer: the largest whole multiple, black around it; nearest: each
// screen pixel the picture pixel it starts in), full screen from the
// start, and the monitor (counted from 0; -1 lets the system choose).
enum class PictureScale { sharp, integer, nearest };
struct ScreenChoice {
    PictureScale scale = PictureScale::sharp;
    bool fullScreen = false;
    int display = -1;
};
void chooseScreen(const ScreenChoice& choice);

// What the show's window is called (UTF-8): the platform shows it where it
// can, from the next frame on.
void setShowTitle(const char* title);

// The console: text goes to standard output at once and onto the text screen
// of mode 0x03, which the window shows when keys can only come from there.
void writeConsole(const char* text);

// Display memory of mode 0x13: 64,000 bytes, byte y * 320 + x is pixel (x, y).
// Reached through calls so the display thread can copy it safely.
constexpr int frameBufferSize = 64000;
uint8_t peekFrameBuffer(int offset);
void pokeFrameBuffer(int offset, uint8_t value);
void moveWordsToFrameBuffer(const uint16_t* words, int count);  // block move to offset 0
// A block move of count bytes to offset: the rows an animation's frame
// changed, written at the frame's moment.
void moveToFrameBuffer(int offset, const uint8_t* bytes, int count);

// Keyboard and Ctrl-C. Ctrl-C (SIGINT, Ctrl+C in the window, closing the
// window) is acted on in keyAvailable and readKey: the installed handler runs
// there, on the caller's thread; without one the program ends at once.
int keyAvailable();
int readKey();  // waits; an extended key gives 0, then its scan code
void installCtrlCHandler(void (*handler)(int));

// Terminal set up and display ready; called first thing by main. A standard
// stream that was closed is opened on /dev/null first, so that no file the
// program opens later takes its place.
void startPlatform();
// Flushes the streams, restores the terminal, closes the display and ends the
// process with the low 8 bits of status.
[[noreturn]] void exitProgram(int status);
// The running executable's absolute path through every symbolic link (the
// file that -a and -c rewrite, a link to it kept), resolved once at start;
// empty when the system does not tell it.
const std::string& ownExecutablePath();
// A failure that ends the program, a line or two: on standard error and,
// where nobody would read that (started from a desktop: no terminal to show
// errors or give keys), also in a message box until it is dismissed.
void tellFailure(const char* text);
// True where the show is a web page: its file is read only, and only mkshow
// puts pictures into it.
bool showIsPage();

// A number to seed the shuffle's order with, new at every start (the tests'
// platform gives one of the test's choosing).
uint64_t randomSeed();

// Files being written, removed should a signal end the program (only SIGKILL
// can leave one behind). A name is removed only while it still leads to the
// file it led to when registered. A few at a time.
void removeOnSignal(const char* path);
void keepOnSignal(const char* path);
// The signals that end the program wait between these two calls, so that
// creating a file and registering it, or renaming it and letting it go, is
// one step.
void holdSignals();
void releaseSignals();

// The timer bus. The machine is an emulated PC of fixed speed: every reading
// of the reference byte or of tickCount is one bus cycle of virtual time, and
// tickCount counts whole 65,536 / 1,193,182 s periods of that time. While the
// show only counts, virtual time runs ahead of the real clock as far as it
// goes; where the show does something a person can see or that depends on
// the outside, the platform waits until its clock has caught up: before a
// write to the screen (the DAC, the frame buffer, a mode, the console; the
// writes of the display frame that one begins go without a wait each,
// busCatchUp), at a key test (until the test's moment, or until a key comes)
// and at the end. So the
// design's counted busy waits last what they were calibrated to, however
// fast the CPU, and a held picture costs a sleep at each look at the
// keyboard. A reading is an add, inline, calling nothing of the program.
struct BusClock {
    int64_t virtualNs = 0;   // virtual time since start
    int64_t cycleNs = 1000;  // one bus cycle
    int64_t syncedNs = 0;    // virtual time the real clock has been seen to reach
    int64_t frameEndNs = 0;  // writes before it show in the frame of the last one waited for
};
extern BusClock busClock;
extern uint8_t referenceByte;  // the IVT's first byte; read, never written

// Before a write the user sees, where the real clock has not yet reached it
// and it begins a display frame: the platform waits for its moment there
// (the web platform yields to the browser), and the frame runs from it. Only
// Ctrl-C cuts the wait short, and it is acted on here too.
void busSync();

inline void busCycle() { busClock.virtualNs += busClock.cycleNs; }

inline int64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The machine's time since start, as its bus has counted it. Reading it is
// no bus cycle: for the show's own bookkeeping, not for its waits.
inline int64_t virtualTimeNs() { return busClock.virtualNs; }

inline uint16_t tickCountAt(int64_t virtualNs) {
    return uint16_t(static_cast<unsigned __int128>(virtualNs) * 1'193'182u / 65'536'000'000'000u);
}
inline uint16_t readTickCount() {
    busCycle();
    return tickCountAt(busClock.virtualNs);
}
inline uint8_t readTickCountLow() {
    busCycle();
    return uint8_t(tickCountAt(busClock.virtualNs));
}
inline uint8_t readReferenceByte() {
    busCycle();
    return referenceByte;
}
