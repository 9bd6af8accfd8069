// SPDX-License-Identifier: MIT
#include "vga.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "bus.h"
#include "dac.h"

// Written only by the show's thread, always under screenMutex; the display
// thread copies under the same lock, so it sees a whole frame buffer and DAC
// (a palette may be half-written, as it would be on the hardware).
static std::mutex screenMutex;
static uint8_t frameBuffer[frameBufferSize];
static Dac dac;
static int mode = 0x03;
static TextScreen text = [] {
    TextScreen blank;
    clearTextScreen(blank);
    return blank;
}();
static uint64_t generation = 1;
static std::atomic<void (*)()> watcher{nullptr};
static bool unsent = false;  // a write the watcher has not been woken for (show thread)
static int64_t unsentSinceNs;
void sendScreenChanges();

// A write the watcher hears of when the show next sleeps, or, should it go
// on without sleeping (catching up after a stall), a display frame later.
static void noteWrite() {
    int64_t now = monotonicNs();
    if (!unsent) {
        unsent = true;
        unsentSinceNs = now;
    } else if (now - unsentSinceNs > busFrameNs) {
        sendScreenChanges();
    }
}

// After a change: the thread waiting for one is woken, once.
void wakeScreenWatcher() {
    if (!watcher.load(std::memory_order_relaxed)) return;
    if (void (*wake)() = watcher.exchange(nullptr)) wake();
}

void sendScreenChanges() {
    if (!unsent) return;
    unsent = false;
    wakeScreenWatcher();
}

bool wakeOnScreenChange(uint64_t seen, void (*wake)()) {
    watcher.store(wake);
    if (!screenChanged(seen)) return true;
    watcher.store(nullptr);
    return false;
}

bool screenChanged(uint64_t seen) {
    std::lock_guard lock(screenMutex);
    return seen != generation;
}

bool copyScreenIfChanged(uint64_t* seen, Screen* copy) {
    std::lock_guard lock(screenMutex);
    if (*seen == generation) return false;
    copy->mode = mode;
    std::memcpy(copy->frame, frameBuffer, frameBufferSize);
    std::memcpy(copy->rgb, dac.rgb, sizeof dac.rgb);
    copy->text = text;
    *seen = generation;
    return true;
}

int videoMode() { return mode; }

void setScreenMode(int newMode) {
    std::unique_lock lock(screenMutex);
    mode = newMode;
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    clearTextScreen(text);
    ++generation;
    lock.unlock();
    wakeScreenWatcher();
}

void writeConsole(const char* message) {
    busCatchUp();
    std::fputs(message, stdout);
    std::fflush(stdout);
    {
        std::lock_guard lock(screenMutex);
        writeTextScreen(text, message, std::strlen(message));
        ++generation;
    }
    wakeScreenWatcher();
}

void outPort(uint16_t port, uint8_t value) {
    busCatchUp();
    {
        std::lock_guard lock(screenMutex);
        if (!writeDacPort(dac, port, value)) return;
        ++generation;
    }
    noteWrite();
}

// Only this thread writes the frame buffer, so reading it needs no lock.
uint8_t peekFrameBuffer(int offset) { return frameBuffer[offset]; }

void pokeFrameBuffer(int offset, uint8_t value) {
    busCatchUp();
    {
        std::lock_guard lock(screenMutex);
        frameBuffer[offset] = value;
        ++generation;
    }
    noteWrite();
}

void moveWordsToFrameBuffer(const uint16_t* words, int count) {
    busCatchUp();
    {
        std::lock_guard lock(screenMutex);
        std::memcpy(frameBuffer, words, size_t(count) * 2);
        ++generation;
    }
    noteWrite();
}

void moveToFrameBuffer(int offset, const uint8_t* bytes, int count) {
    busCatchUp();
    {
        std::lock_guard lock(screenMutex);
        std::memcpy(frameBuffer + offset, bytes, size_t(count));
        ++generation;
    }
    noteWrite();
}
