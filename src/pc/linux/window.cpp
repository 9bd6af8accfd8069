// SPDX-License-Identifier: MIT
// The pixel pipeline: the show writes palette indices into the frame buffer
// and 6-bit colours into the DAC, or text onto the text screen (vga.cpp). When
// something changed (the show's write wakes it), at most 70 times a second,
// the display thread copies the screen under the lock and draws what changed
// into its canvas (canvas.cpp):
// in mode 0x13 each index in its DAC colour widened to 8 bits
// ((v << 2) | (v >> 4)), in mode 0x03 the 80 x 25 cells in the VGA font,
// scaled into the largest 4:3 rectangle of the window with black bars around
// it, as a monitor shows both modes (the picture sharply unless the command
// line says otherwise, the text nearest neighbour). The canvas goes to
// SDL's window surface (no renderer, no GPU where the system draws in
// software) and only the rectangle drawn is sent to the screen: a new palette
// redraws the picture, the pause indicator a few window pixels. Every SDL
// call is made on this thread; the show's thread never waits for it. Between
// draws the thread sleeps on the display server's connection (its events)
// and on its wake-ups (framewake.h: the end at once, a change of the screen
// for the frame it is drawn in): a still picture costs it nothing, text
// mode the cursor's blink.
#include "window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "canvas.h"
#include "ctrlc.h"
#include "framewake.h"
#include "keyqueue.h"
#include "sdlapi.h"
#include "signalfree.h"
#include "signals.h"
#include "title.h"
#include "windowfd.h"
#include "vga.h"
#include "windowicon.h"
#include "windowkeys.h"
#include "x11title.h"

static constexpr int64_t framePeriodNs = 1'000'000'000 / 70;
static constexpr int64_t frameSlackNs = framePeriodNs / 2;
// The text cursor blinks every 8 frames, as the VGA's does.
static constexpr int64_t cursorBlinkNs = 8 * framePeriodNs;

// Set before the window's thread starts, read by it only.
static ScreenChoice screenChoice;

void chooseScreen(const ScreenChoice& choice) { screenChoice = choice; }

static std::thread displayThread;
static bool threadRunning = false;  // show thread only
static std::atomic<bool> stopRequested{false};
static FrameWake wake;  // the display thread's sleep
static std::atomic<int> framesDrawn{0};

// The thread's answer to "is the window up?", and later "has it ended?".
static std::mutex stateMutex;
static std::condition_variable stateChanged;
static bool startAnswered = false;
static const char* startFailure = nullptr;
static char startFailureText[256];
static bool threadFinished = false;
static std::atomic<bool> displayLost{false};  // written under stateMutex

static void answerStart(const char* failure) {
    std::lock_guard lock(stateMutex);
    startAnswered = true;
    startFailure = failure;
    stateChanged.notify_all();
}

// Ctrl+C, closing the window and losing the display end the show as Ctrl-C
// does: through the installed handler, or at once without one.
static void ctrlCFromWindow() {
    if (!noteCtrlC()) dieOf(SIGINT);
}

// The largest 4:3 size within w x h (at least the smallest window).
static void fitFourByThree(int w, int h, int* width, int* height) {
    w = std::max(w, 320);
    h = std::max(h, 240);
    if (w * 3 >= h * 4) {
        *height = h;
        *width = h * 4 / 3;
    } else {
        *width = w;
        *height = w * 3 / 4;
    }
}

struct Window {
    const SdlApi* sdl;
    SDL_Window* window;
    bool redraw;  // the whole window: it was exposed, resized, or went full screen
    Canvas canvas;
    SDL_Rect area{};       // the desktop's work area, where known
    int64_t framedBy = 0;  // until then, the window manager's frame is waited for
};

// The window manager's frame, known once it has taken the window in, fits
// in the work area too: the window shrinks (4:3 kept) and moves inside.
static void fitFrame(Window& w) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (w.sdl->GetWindowBordersSize(w.window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
        if (monotonicNs() > w.framedBy) w.framedBy = 0;  // no frame comes
        return;
    }
    w.framedBy = 0;
    const SDL_Rect& a = w.area;
    int width, height;
    w.sdl->GetWindowSize(w.window, &width, &height);
    if (a.w == 0 || (width + left + right <= a.w && height + top + bottom <= a.h)) return;
    fitFourByThree(std::min(a.w - left - right, 960), std::min(a.h - top - bottom, 720), &width, &height);
    w.sdl->SetWindowSize(w.window, width, height);
    w.sdl->SetWindowPosition(w.window, a.x + left + (a.w - left - right - width) / 2,
                             a.y + top + (a.h - top - bottom - height) / 2);
}

// Xlib calls this when the X server has gone (it ended, or xkill took the
// window) and then ends the process from this thread, in the middle of the
// show. Instead the show ends as closing the window ends it, on the show's
// thread; this one stays here, since it must not return into Xlib.
static int onDisplayLost(void*) {
    {
        std::lock_guard lock(stateMutex);
        displayLost = true;
        stateChanged.notify_all();
    }
    ctrlCFromWindow();
    for (;;) pause();
}

static void watchForLostDisplay(const SdlApi* sdl) {
    const char* driver = sdl->GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0) return;
    // SDL has loaded Xlib; the handler is one for the whole process.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using IoErrorHandler = int (*)(void*);
    auto setHandler = reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
    if (setHandler) setHandler(onDisplayLost);
    dlclose(x11);
}

static void toggleFullScreen(Window& w) {
    bool full = w.sdl->GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN;
    w.sdl->SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.sdl->ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    w.redraw = true;
}

static void handleEvent(Window& w, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: ctrlCFromWindow(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) ctrlCFromWindow();
        w.redraw = true;
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        Uint16 mod = e.key.keysym.mod;
        bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
        if (sym == SDLK_F11 || (enter && (mod & KMOD_ALT))) {
            if (!e.key.repeat) toggleFullScreen(w);
            break;
        }
        if ((mod & KMOD_CTRL) && sym == SDLK_c) {
            ctrlCFromWindow();
            break;
        }
        pushKey(windowKey(sym, mod));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // A click pauses and resumes, as a key does (and begins the show).
        if (e.button.button == SDL_BUTTON_LEFT) pushKey(plainKey(' '));
        break;
    case SDL_MOUSEWHEEL: pushKey(wheelKey(e.wheel.y, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)); break;
    case SDL_TEXTINPUT: {
        // Ctrl and Alt chords came as key presses.
        if (plainAsciiText(e.text.text))
            for (const char* c = e.text.text; *c; ++c) pushKey(plainKey(uint8_t(*c)));
        break;
    }
    default: break;
    }
}

static bool envSet(const char* name) {
    const char* value = getenv(name);
    return value && *value;
}

// SDL asked for its dummy or offscreen driver by name is a test; SDL falling
// back to one by itself means there is no screen to show anything on.
static bool invisibleDriver(const char* name) {
    return !envSet("SDL_VIDEODRIVER") && name && (!strcmp(name, "offscreen") || !strcmp(name, "dummy"));
}

static void setIcon(Window& w) {
    static uint32_t pixels[iconSize * iconSize];
    drawWindowIcon(pixels);
    SDL_Surface* icon =
        w.sdl->CreateRGBSurfaceWithFormatFrom(pixels, iconSize, iconSize, 32, iconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    w.sdl->SetWindowIcon(w.window, icon);
    w.sdl->FreeSurface(icon);
}

static const char* openWindow(Window& w) {
    w.sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Each asked for alone where only its variable is set: asking Wayland
    // first on X only prints a complaint about XDG_RUNTIME_DIR where that is
    // unset. SDL_VIDEODRIVER still wins.
    if (envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) w.sdl->SetHint("SDL_VIDEODRIVER", "x11");
    if (envSet("WAYLAND_DISPLAY") && !envSet("DISPLAY")) w.sdl->SetHint("SDL_VIDEODRIVER", "wayland");
    if (w.sdl->Init(SDL_INIT_VIDEO) != 0) {
        const char* display = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && !(display && *display))
            snprintf(startFailureText, sizeof startFailureText, "%s (WAYLAND_DISPLAY is \"%s\")", w.sdl->GetError(),
                     wayland);
        else
            snprintf(startFailureText, sizeof startFailureText, "%s (DISPLAY is \"%s\")", w.sdl->GetError(),
                     display ? display : "");
        return startFailureText;
    }
    const char* driver = w.sdl->GetCurrentVideoDriver();
    if (invisibleDriver(driver)) return "no display server answered";
    // The window surface in the system's own memory: through a texture, the
    // OpenGL path spawns a dozen rasteriser threads where there is no GPU.
    // Wayland has no such surface: there SDL draws it with OpenGL ES.
    if (!driver || strcmp(driver, "wayland") != 0) w.sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    watchForLostDisplay(w.sdl);
    int display = 0;
    if (screenChoice.display >= 0) {
        int displays = w.sdl->GetNumVideoDisplays();
        if (screenChoice.display < displays)
            display = screenChoice.display;
        else
            fprintf(stderr, "vgashow: there is no display %d (the displays are 0 to %d)\n", screenChoice.display,
                    displays - 1);
    }
    // 960 x 720 where the monitor's work area (less its panels) has room,
    // else the largest 4:3 that fits, centred in it.
    SDL_Rect area{0, 0, 960, 720};
    bool knowArea = w.sdl->GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0;
    int width, height;
    fitFourByThree(std::min(area.w, 960), std::min(area.h, 720), &width, &height);
    int centred = int(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    w.window = w.sdl->CreateWindow("vgashow", knowArea ? area.x + (area.w - width) / 2 : centred,
                                   knowArea ? area.y + (area.h - height) / 2 : centred, width, height,
                                   SDL_WINDOW_RESIZABLE);
    if (!w.window || !w.sdl->GetWindowSurface(w.window)) {
        snprintf(startFailureText, sizeof startFailureText, "%s", w.sdl->GetError());
        return startFailureText;
    }
    if (knowArea) w.area = area;
    w.framedBy = monotonicNs() + 2'000'000'000;
    // Full screen once the window is there: asked for at its making, Wayland
    // leaves it a window on the first monitor. No frame to fit then.
    if (screenChoice.fullScreen) {
        toggleFullScreen(w);
        w.framedBy = 0;
    }
    setIcon(w);
    w.sdl->SetWindowMinimumSize(w.window, 320, 240);
    w.sdl->StartTextInput();
    return nullptr;
}

static void closeWindow(Window& w) {
    if (w.window) w.sdl->DestroyWindow(w.window);
    w.sdl->Quit();
}

// Copies a rectangle of the canvas to the window surface and shows it.
static void present(Window& w, SDL_Surface* surface, ScreenRect r) {
    if (r.w <= 0 || r.h <= 0) return;
    const Canvas& c = w.canvas;
    const uint32_t* from = c.pixels.data() + size_t(r.y) * size_t(c.width) + r.x;
    auto* to = static_cast<uint8_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch) +
               size_t(r.x) * surface->format->BytesPerPixel;
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        for (int y = 0; y < r.h; ++y)
            std::memcpy(to + size_t(y) * size_t(surface->pitch), from + size_t(y) * size_t(c.width), size_t(r.w) * 4);
    } else {
        w.sdl->ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, c.width * 4, format, to, surface->pitch);
    }
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    w.sdl->UpdateWindowSurfaceRects(w.window, &rect, 1);
    framesDrawn.fetch_add(1, std::memory_order_relaxed);
}

// Draws what changed since the screen shown last: in mode 0x13 the pixels
// that differ, or the whole picture for a new palette; the whole window when
// it needs it.
static void draw(Window& w, const Screen& s, bool cursorShown) {
    static Screen shown;
    static uint32_t graphics[frameBufferSize];
    static uint32_t text[textWidth * textHeight];
    // The surface is made again after a resize: ask for it every time.
    SDL_Surface* surface = w.sdl->GetWindowSurface(w.window);
    if (!surface) return;
    bool graphicsMode = s.mode == 0x13;
    int sourceWidth = graphicsMode ? 320 : textWidth, sourceHeight = graphicsMode ? 200 : textHeight;
    Canvas& c = w.canvas;
    bool all = w.redraw || s.mode != shown.mode || surface->w != c.width || surface->h != c.height;
    if (surface->w != c.width || surface->h != c.height || sourceWidth != c.sourceWidth)
        // Text is read, not measured: its glyphs stay whole pixels.
        resizeCanvas(c, surface->w, surface->h, sourceWidth, sourceHeight,
                     graphicsMode ? screenChoice.scale : PictureScale::nearest);
    PictureRect part{0, 0, sourceWidth, sourceHeight};
    if (graphicsMode) {
        if (!all && std::memcmp(s.rgb, shown.rgb, sizeof s.rgb) == 0) part = changedPixels(shown.frame, s.frame);
        frameColours(s.frame, s.rgb, part, graphics);
    } else {
        drawTextScreen(s.text, cursorShown, text);
    }
    shown = s;
    ScreenRect drawn = drawPicture(c, graphicsMode ? graphics : text, part);
    if (all) drawn = {0, 0, c.width, c.height};  // the bars too
    present(w, surface, drawn);
}

// The show's thread: the end, at once; a change, for its frame.
static void wakeDisplayThread() { wakeNow(wake); }
static void wakeForFrame() { wakeAtFrame(wake); }

static void runDisplay(const SdlApi* sdl) {
    Window w{sdl, nullptr, true, {}};
    if (const char* failure = openWindow(w)) {
        closeWindow(w);
        answerStart(failure);
        return;
    }
    answerStart(nullptr);
    // Without a connection to wait on (SDL's offscreen and dummy drivers,
    // which have no events), the wake-ups alone.
    int connectionFd = windowConnectionFd(sdl, w.window);
    static Screen screen;
    uint64_t seen = 0;
    bool cursorShown = false;
    unsigned titleSeen = 1;  // the window was made with the first one
    std::string title;
    int64_t nextDrawNs = 0;  // at most one frame each 1/70 s
    while (!stopRequested.load(std::memory_order_acquire)) {
        SDL_Event e;
        while (sdl->PollEvent(&e)) handleEvent(w, e);
        if (w.framedBy) fitFrame(w);
        if (takeShowTitle(&titleSeen, &title)) setWindowTitleUtf8(sdl, w.window, title.c_str());
        int64_t now = monotonicNs();
        bool textMode = screen.mode != 0x13;
        bool blink = now / cursorBlinkNs % 2 == 0;
        bool pending = w.redraw || screenChanged(seen) || (textMode && blink != cursorShown);
        // The show's changes come once a 1/70 s frame at most, in its own
        // rhythm: one that comes up to half a frame before this thread's next
        // frame is drawn at once (and the frame after keeps its place).
        if (pending && now >= nextDrawNs - frameSlackNs) {
            copyScreenIfChanged(&seen, &screen);
            cursorShown = blink;
            draw(w, screen, cursorShown);
            w.redraw = false;
            nextDrawNs = std::max(now, nextDrawNs) + framePeriodNs;
            continue;  // the events that came meanwhile, then the wait
        }
        int64_t untilNs = INT64_MAX;
        if (pending) {
            untilNs = nextDrawNs - frameSlackNs;
        } else {
            wake.dueNs.store(nextDrawNs - frameSlackNs, std::memory_order_relaxed);
            if (!wakeOnScreenChange(seen, wakeForFrame)) continue;
            if (textMode) untilNs = (now / cursorBlinkNs + 1) * cursorBlinkNs;
        }
        sleepUntilWoken(wake, untilNs, connectionFd);
    }
    closeWindow(w);
    std::lock_guard lock(stateMutex);
    threadFinished = true;
    stateChanged.notify_all();
}

const char* startWindow() {
    if (threadRunning) return nullptr;
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER"))
        return "no DISPLAY or WAYLAND_DISPLAY is set";
    const char* failure = nullptr;
    const SdlApi* sdl = loadSdl(&failure);
    if (!sdl) return failure;
    openFrameWake(wake);
    startAnswered = threadFinished = false;
    displayLost.store(false);
    stopRequested.store(false);
    framesDrawn.store(0);
    displayThread = startSignalFreeThread(runDisplay, sdl);
    std::unique_lock lock(stateMutex);
    stateChanged.wait(lock, [] { return startAnswered; });
    if (startFailure) {
        lock.unlock();
        displayThread.join();
        return startFailure;
    }
    threadRunning = true;
    return nullptr;
}

void stopWindow() {
    if (!threadRunning) return;
    threadRunning = false;
    stopRequested.store(true, std::memory_order_release);
    wakeDisplayThread();
    std::unique_lock lock(stateMutex);
    stateChanged.wait(lock, [] { return threadFinished || displayLost; });
    bool finished = threadFinished;
    lock.unlock();
    // A thread held in Xlib after the display went cannot be joined; the
    // process ends without it.
    if (finished)
        displayThread.join();
    else
        displayThread.detach();
}

bool windowShown() { return threadRunning && !displayLost; }
int windowFramesDrawn() { return framesDrawn.load(std::memory_order_relaxed); }
