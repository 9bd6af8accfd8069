// SPDX-License-Identifier: MIT
// The pixel pipeline: the show writes palette indices into the frame buffer
// and 6-bit colours into the DAC (vga.cpp). Up to 70 times a second, when
// either changed, the display thread copies both under the lock and draws
// what changed into its canvas (canvas.cpp): each index in its DAC colour
// widened to 8 bits ((v << 2) | (v >> 4)), scaled nearest neighbour into the
// largest 4:3 rectangle of the window with black bars around it, each VGA
// pixel 1.2 times as tall as wide, as on a monitor. The canvas goes to SDL's
// window surface (no renderer, no GPU) and only the rectangle drawn is sent
// to the screen: a new palette redraws everything, the pause indicator a few
// window pixels. Every SDL call is made on this thread; the show's thread
// never waits for it.
#include "window.h"

#include <atomic>
#include <condition_variable>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "canvas.h"
#include "ctrlc.h"
#include "keyqueue.h"
#include "sdlapi.h"
#include "title.h"
#include "vga.h"
#include "windowkeys.h"

static constexpr int64_t framePeriodNs = 1'000'000'000 / 70;

static std::thread displayThread;
static bool threadRunning = false;  // show thread only
static bool displayFailed = false;  // show thread only: said so, stay invisible
static std::atomic<bool> stopRequested{false};
static std::atomic<int> framesDrawn{0};

// The thread's answer to "is the window up?".
static std::mutex startMutex;
static std::condition_variable startDone;
static bool startAnswered = false;
static const char* startFailure = nullptr;
static char startFailureText[256];

static void answerStart(const char* failure) {
    std::lock_guard lock(startMutex);
    startAnswered = true;
    startFailure = failure;
    startDone.notify_all();
}

struct Window {
    const SdlApi* sdl;
    SDL_Window* window;
    bool redraw;  // the whole window: it was exposed, resized, or went full screen
    Canvas canvas;
};

static void toggleFullScreen(Window& w) {
    bool full = w.sdl->GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN;
    w.sdl->SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.sdl->ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    w.redraw = true;
}

static void handleEvent(Window& w, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: noteCtrlC(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) noteCtrlC();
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
            noteCtrlC();
            break;
        }
        pushKey(windowKey(sym, mod));
        break;
    }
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

static const char* openWindow(Window& w) {
    w.sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface, not a texture behind it: the OpenGL path spawns a
    // dozen rasteriser threads where there is no GPU.
    w.sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // On X alone, asking Wayland first only prints a complaint about
    // XDG_RUNTIME_DIR where that is unset; SDL_VIDEODRIVER still wins.
    if (envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) w.sdl->SetHint("SDL_VIDEODRIVER", "x11");
    if (w.sdl->Init(SDL_INIT_VIDEO) != 0) {
        const char* display = getenv("DISPLAY");
        snprintf(startFailureText, sizeof startFailureText, "%s (DISPLAY is \"%s\")", w.sdl->GetError(),
                 display ? display : "");
        return startFailureText;
    }
    if (invisibleDriver(w.sdl->GetCurrentVideoDriver())) return "no display server answered";
    w.window =
        w.sdl->CreateWindow("vgashow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, SDL_WINDOW_RESIZABLE);
    if (!w.window || !w.sdl->GetWindowSurface(w.window)) {
        snprintf(startFailureText, sizeof startFailureText, "%s", w.sdl->GetError());
        return startFailureText;
    }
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

// Draws what changed since the frame and colours shown last; the whole
// window when it needs it.
static void draw(Window& w, const uint8_t* frame, const uint8_t* rgb) {
    static uint8_t shownFrame[frameBufferSize];
    static uint8_t shownRgb[768];
    static uint32_t colours[256];
    // The surface is made again after a resize: ask for it every time.
    SDL_Surface* surface = w.sdl->GetWindowSurface(w.window);
    if (!surface) return;
    PictureRect part;
    if (w.redraw || surface->w != w.canvas.width || surface->h != w.canvas.height ||
        std::memcmp(rgb, shownRgb, sizeof shownRgb) != 0) {
        if (surface->w != w.canvas.width || surface->h != w.canvas.height)
            resizeCanvas(w.canvas, surface->w, surface->h);
        dacColours(rgb, colours);
        part = wholePicture;
    } else {
        part = changedPixels(shownFrame, frame);
    }
    std::memcpy(shownFrame, frame, sizeof shownFrame);
    std::memcpy(shownRgb, rgb, sizeof shownRgb);
    ScreenRect drawn = drawPicture(w.canvas, frame, colours, part);
    if (w.redraw) drawn = {0, 0, w.canvas.width, w.canvas.height};  // the bars too
    present(w, surface, drawn);
}

static void runDisplay(const SdlApi* sdl) {
    Window w{sdl, nullptr, true, {}};
    if (const char* failure = openWindow(w)) {
        closeWindow(w);
        answerStart(failure);
        return;
    }
    answerStart(nullptr);
    static uint8_t frame[frameBufferSize];
    static uint8_t rgb[768];
    uint64_t seen = 0;
    unsigned titleSeen = 0;
    std::string title;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stopRequested.load(std::memory_order_acquire)) {
        SDL_Event e;
        while (sdl->PollEvent(&e)) handleEvent(w, e);
        if (takeShowTitle(&titleSeen, &title)) sdl->SetWindowTitle(w.window, title.c_str());
        if (copyScreenIfChanged(&seen, frame, rgb) || w.redraw) draw(w, frame, rgb);
        w.redraw = false;
        next.tv_nsec += framePeriodNs;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec + 1) next = now;  // held up long: do not race to catch up
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    closeWindow(w);
}

void openDisplay() {
    if (threadRunning || displayFailed) return;
    const char* failure = nullptr;
    const SdlApi* sdl = nullptr;
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER"))
        failure = "no DISPLAY or WAYLAND_DISPLAY is set";
    else
        sdl = loadSdl(&failure);
    if (sdl) {
        // Xlib turns window titles into the window manager's UTF-8 through
        // the C library's character type: in the C locale a name with an
        // accent or the title's dash arrives mangled. Set before the display
        // thread exists; messages, and the folding of options, stay as in C.
        setlocale(LC_CTYPE, "C.UTF-8");
        startAnswered = false;
        stopRequested.store(false);
        framesDrawn.store(0);
        // Signals are for the show's thread, where Ctrl-C and stops are
        // handled; the display thread is born with them blocked.
        sigset_t blocked, old;
        sigemptyset(&blocked);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) sigaddset(&blocked, sig);
        pthread_sigmask(SIG_BLOCK, &blocked, &old);
        displayThread = std::thread(runDisplay, sdl);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        std::unique_lock lock(startMutex);
        startDone.wait(lock, [] { return startAnswered; });
        failure = startFailure;
    }
    if (!failure) {
        threadRunning = true;
        return;
    }
    if (displayThread.joinable()) displayThread.join();
    displayFailed = true;
    fprintf(stderr, "Cannot open display: %s\n", failure);
}

void closeDisplay() {
    if (!threadRunning) return;
    stopRequested.store(true, std::memory_order_release);
    displayThread.join();
    threadRunning = false;
}

bool displayOpen() { return threadRunning; }
int displayFramesDrawn() { return framesDrawn.load(std::memory_order_relaxed); }
