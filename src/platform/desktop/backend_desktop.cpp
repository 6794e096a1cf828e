// The real window on SDL2: the in-memory Screen presented through the window's own surface (no GL,
// no renderer) where the video driver has one, else through SDL's renderer (present_renderer.cpp);
// scaled with its aspect kept as picture.cpp does, sending only what changed; window and fullscreen
// handling, the window's events into the keyboard (a pad's by platform/controls.h), the timer.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core/graphics.h"
#include "platform/core/pacer.h"
#include "platform/core/picture.h"
#include "platform/desktop/device_watch.h"
#include "platform/desktop/present_renderer.h"
#include "platform/desktop/sdl_reliances.h"
#include "platform/desktop/window_wait.h"
#include "platform/sdl/controls.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/window.h"
#include "platform/sound/sound.h"

namespace {

struct Display {
    bool videoUsable = false;
    SdlWindow sdl;
    // The Screen: the game's own pixels, copied into the window surface by a present. SDL may
    // make that surface anew whenever it reads the window's events (a resize, fullscreen), and
    // SDL 3 under sdl2-compat rewrites it in place, so nothing of ours ever points into it.
    PlatformImage screen;
    // The surface the last present wrote to, as it was then: one that changed gets the whole picture.
    const void* surfacePixels = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
    // A surface of another format gets the scaled picture in 32-bit pixels of its size first.
    std::vector<std::uint32_t> staging;
    RendererPresentation rendered;  // in use where the driver has no window surface
    bool locked = false;
    PixelRect drawn;            // changed on the Screen since the last present
    bool wholeWindow = false;   // exposed, resized or new: everything goes, bars included
    bool batchShowing = false;  // a batch was unlocked and waits to be shown
    double refreshSeconds = 1.0 / 60;
    double lastShown = -1.0;
    double answered = -1.0;   // when an input acted whose picture is not yet shown; -1: none
    bool windowWait = false;  // the waits between pad reads may be on the window's connection (window_wait.h)
};

Display display;

// An event of our own that only ends a wait: a sound played to its end, for the music rule.
Uint32 wakeEvent = static_cast<Uint32>(-1);

double realSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

double now() { return realSeconds(); }

bool pending() { return display.wholeWindow || !display.drawn.empty() || display.batchShowing; }

// The window surface in the form the scaling code writes: 32-bit pixels with red, green and blue in
// either byte order. Anything else goes through an SDL blit instead.
bool directPixels(const SDL_Surface* surface, WindowPixels& pixels) {
    const SDL_PixelFormat* f = surface->format;
    if (f->BytesPerPixel != 4 || f->Gmask != 0x0000FF00u) return false;
    const bool rgb = f->Rmask == 0x00FF0000u && f->Bmask == 0x000000FFu;
    const bool bgr = f->Rmask == 0x000000FFu && f->Bmask == 0x00FF0000u;
    if (!rgb && !bgr) return false;
    pixels = {static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch, bgr};
    return true;
}

// For surfaces of another format (a 16-bit desktop): the picture scaled by the same rule as
// everywhere into 32-bit pixels (at 1:1 the picture itself), then SDL converts exactly the pixels
// written, so that what is sent is what changed.
PixelRect blitThroughSdl(SDL_Surface* surface, const Placement& placement, bool whole, const PixelRect& area) {
    const Image& picture = *display.screen;
    PixelRect written;
    SDL_Surface* source = nullptr;
    SDL_Rect from{};
    if (placement.width == picture.width && placement.height == picture.height) {
        written = windowArea(placement, area, picture.width, picture.height);
        from = {area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
        source = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.width, picture.height, 32,
                                                    picture.width * 4, SDL_PIXELFORMAT_RGB888);
    } else {
        display.staging.resize(static_cast<std::size_t>(surface->w) * surface->h);
        const WindowPixels staged{reinterpret_cast<std::uint8_t*>(display.staging.data()), surface->w, surface->h,
                                  surface->w * 4, false};
        written = copyScaled(picture, area, placement, staged);
        from = {written.left, written.top, written.right - written.left + 1, written.bottom - written.top + 1};
        source = SDL_CreateRGBSurfaceWithFormatFrom(display.staging.data(), surface->w, surface->h, 32, surface->w * 4,
                                                    SDL_PIXELFORMAT_RGB888);
    }
    if (!source) return {};
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (!written.empty()) {
        SDL_Rect to{written.left, written.top, from.w, from.h};
        SDL_BlitSurface(source, &from, surface, &to);
    }
    SDL_FreeSurface(source);
    return whole ? PixelRect{0, 0, surface->w - 1, surface->h - 1} : written;
}

// Sends what changed since the last present, scaled into the window surface or the renderer's
// texture.
void show() {
    display.batchShowing = false;
    if (!display.sdl.window || !display.screen) return;
    SDL_Surface* surface = nullptr;
    if (!display.rendered.renderer) {
        surface = SDL_GetWindowSurface(display.sdl.window);  // taken at each present: it may be new
        if (!surface) return;
        if (surface->pixels != display.surfacePixels || surface->w != display.surfaceWidth ||
            surface->h != display.surfaceHeight)
            display.wholeWindow = true;  // whatever it holds is not the picture
        display.surfacePixels = surface->pixels;
        display.surfaceWidth = surface->w;
        display.surfaceHeight = surface->h;
    }
    const Image& picture = *display.screen;
    const bool whole = display.wholeWindow;
    const PixelRect area = whole ? PixelRect{0, 0, picture.width - 1, picture.height - 1} : display.drawn;
    display.wholeWindow = false;
    display.drawn = {};
    display.lastShown = now();
    display.answered = -1.0;
    if (area.empty()) return;
    if (!surface) {
        presentWithRenderer(display.rendered, picture, area);
        return;
    }

    const Placement placement = placePicture(surface->w, surface->h, picture.width, picture.height);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    WindowPixels pixels;
    PixelRect sent;
    if (directPixels(surface, pixels)) {
        if (whole) fillBars(placement, pixels);
        sent = copyScaled(picture, area, placement, pixels);
        if (whole) sent = {0, 0, surface->w - 1, surface->h - 1};
    } else {
        sent = blitThroughSdl(surface, placement, whole, area);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (sent.empty()) return;
    const SDL_Rect rect{sent.left, sent.top, sent.right - sent.left + 1, sent.bottom - sent.top + 1};
    SDL_UpdateWindowSurfaceRects(display.sdl.window, &rect, 1);
}

// Through SDL's renderer a present draws the whole window (on the processor, where there is no
// GPU): it comes at most once per refresh. The window's own surface sends only what changed, at once.
bool presentThrottled() { return display.rendered.renderer && now() - display.lastShown < display.refreshSeconds; }

// Shows what was drawn, never in the middle of a batch: the window's own surface at once, the
// renderer at most once per refresh, unless forced (before a long pause).
void showIfDue(bool force) {
    if (!pending() || display.locked) return;
    if (force || !presentThrottled()) show();
}

void toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(display.sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(display.sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    display.wholeWindow = true;
}

// The display's refresh as SDL gives it, in whole Hz (SDL 3's fraction rounded by sdl2-compat):
// the quiet waits' grid of refreshes, which only paces the wake-ups, as the window's surface is shown
// when sent and not at the display's refresh. Read again when the window moves to another display.
void readRefreshRate() {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(display.sdl.window), &mode) == 0 && mode.refresh_rate > 0)
        display.refreshSeconds = 1.0 / mode.refresh_rate;
}

// The window's own events act when they are read.
bool windowEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        display.wholeWindow = true;
    if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) readRefreshRate();
    return true;
}

// An input event into the keyboard or the pads.
void actOn(const SDL_Event& event) {
    if (isAltEnter(event)) {
        if (!event.key.repeat) toggleFullscreen();  // Alt+Enter belongs to the window, not to the game
    } else if (!takeKeyEvent(event)) {
        takeControlEvent(event);
    }
}

// Input read from SDL at a real time, acting once the game's clock has reached that time: the
// passes before it see the keys as they were, so a key acts at its own game time.
struct Arrived {
    double at;
    SDL_Event event;
};
std::deque<Arrived> arrived;

// Whether actOn does anything with the event: the rest (the pointer, the clipboard, devices of
// other kinds) is dropped as it is read.
bool inputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: return true;
    default: return false;
    }
}

void take(const SDL_Event& event, double at) {
    if (!inputEvent(event)) {
        windowEvent(event);
        return;
    }
    arrived.push_back({at, event});
}

// The pads are read by hand, as SDL's own reading of them would turn every wait into polling
// every millisecond (sdl_reliances.cpp): their state now, as events taken at once.
double padsReadAt = -1.0;   // the game's time of the last reading
double padsMovedAt = -1e9;  // real time of the last reading in which a button or stick moved
void readPads(double at) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    padsReadAt = thePacer().clock;
    SDL_GameControllerUpdate();
    std::array<SDL_Event, 16> events;
    int count = 0;
    while ((count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_GETEVENT,
                                   SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED)) > 0)
        for (int i = 0; i < count; ++i) {
            const SDL_Event& event = events[static_cast<std::size_t>(i)];
            if (event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERBUTTONUP) padsMovedAt = at;
            take(event, at);
        }
}

// Reads what has arrived, the pads first.
void readArrived(double at) {
    readPads(at);
    SDL_Event event;
    while (SDL_PollEvent(&event)) take(event, at);
}

// Between two waits the passes run back to back for a moment only: what arrives meanwhile is read
// at the next wait, which then returns at once, rather than by a read of the window per pass. The
// pads are read at every wait and every pass, since a virtual pad keeps only its state: a release
// and a new press between two reads would be lost. Passes that catch up with real time run within
// microseconds, in which no real pad moves: there they are read once per refresh of game time, as
// a quiet wait reads them once per refresh of real time, since a reading costs more than the pass (the
// pads' hot-plug sockets are polled each time).
void pumpEvents() {
    if (padsOpen()) {
        const double real = now(), clock = thePacer().clock;
        const bool catchingUp = clock < real - 0.001;
        if (!catchingUp || clock - padsReadAt >= display.refreshSeconds) readPads(real);
    }
    while (!arrived.empty() && arrived.front().at <= thePacer().clock) {
        display.answered = arrived.front().at;
        actOn(arrived.front().event);
        arrived.pop_front();
    }
}

// Ends a wait under way, from any thread: the mixing thread's at a sound's end (for the music
// rule), the device watch's at a device plugged in. SDL's event queue may be written from any
// thread.
void wakeTheWait() {
    SDL_Event event{};
    event.type = wakeEvent;
    SDL_PushEvent(&event);
    wakeWindowWait();
}

bool requestedDriver(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

// A device plugged in, said by the device watch's thread: the quiet waits read the pads at every
// refresh for a while (nextPadRead), as SDL may hear of it from udev a little later.
std::atomic<double> devicesChangedAt{-1e9};
void devicesChanged() {
    devicesChangedAt = realSeconds();
    wakeTheWait();
}

bool createWindow(int width, int height, bool fullscreen) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!openWindow(display.sdl, width, height, flags)) return false;
    if (SDL_GetWindowSurface(display.sdl.window)) return true;
    // A driver without a framebuffer of its own (Wayland, the console's KMSDRM) has no surface:
    // SDL's renderer shows the picture there, on a window it makes anew for its GL if need be.
    if (openRendererPresentation(display.sdl.window, width, height, display.rendered)) return true;
    closeWindow(display.sdl);
    return false;
}

void shutDown() {
    soundOnStreamEnd(nullptr);
    closeScreen();
    SDL_Quit();
}

}  // namespace

namespace {
// Why the display failed, for the message that says so; read SDL's error first, as any later SDL
// call may replace it.
std::string failure;
void noteFailure(const std::string& reason, const char* driver) { failure = sdlFailure(reason, driver); }
// SDL's own error is stale when it fell back to an invisible driver: what helps is which drivers
// it tried before, and where it looked for a display.
std::string noDisplayReached(const char* fallback) {
    std::string tried;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || std::strcmp(driver, fallback) == 0) break;
        tried += (tried.empty() ? "" : ", ") + std::string(driver);
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        tried += "; ";
        tried += value && *value ? std::string(variable) + "=" + value : std::string(variable) + " not set";
    }
    return "no display reachable, only an invisible one (tried " + tried + ")";
}
}  // namespace

void initGraphics() {
    startPacer(realSeconds(), true);
    setSdlReliances();
    keyboardReset();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        noteFailure(SDL_GetError(), std::getenv("SDL_VIDEODRIVER"));
        return;
    }
    std::atexit(shutDown);
    wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent != static_cast<Uint32>(-1)) soundOnStreamEnd(wakeTheWait);
    const char* driver = SDL_GetCurrentVideoDriver();
    display.videoUsable = !invisibleVideoDriver(driver) || requestedDriver(driver);
    if (!display.videoUsable) noteFailure(noDisplayReached(driver), driver);
}

Desktop queryDesktop() { return display.videoUsable ? desktopMode() : Desktop{}; }

void setWindowTitle(std::string_view title) { titleWindow(display.sdl, title); }

void openScreen(int width, int height, bool fullscreen) {
    if (!display.videoUsable || display.sdl.window) return;
    if (!createWindow(width, height, fullscreen) && !createWindow(width, height, !fullscreen)) {
        noteFailure(SDL_GetError(), SDL_GetCurrentVideoDriver());
        return;
    }
    readRefreshRate();
    display.screen = allocateImage(width, height, BLACK);
    SDL_StartTextInput();
    display.windowWait = openWindowWait(windowConnection(display.sdl.window));
    display.wholeWindow = true;
    show();
    // Gamepads after the first picture, which they would only delay (looking for them reads every
    // input device). Without them the keyboard still plays the whole game; pads present now
    // announce themselves with the first events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // A pad plugged in during a quiet wait, as the system tells of it (device_watch.h); one watch for the
    // process.
    [[maybe_unused]] static const bool watching = watchDevices("/dev/input", devicesChanged);
}

bool screenReady() { return display.screen != nullptr; }
Image* Screen() { return display.screen.get(); }

void closeScreen() {
    closeWindowWait();
    display.windowWait = false;
    display.surfacePixels = nullptr;
    closeRendererPresentation(display.rendered);
    std::vector<std::uint32_t>().swap(display.staging);
    closeWindow(display.sdl);
    display.screen.reset();
}

void lockScreen() { display.locked = true; }
void unlockScreen() {
    display.locked = false;
    display.batchShowing = true;  // shown once the passes have caught up with real time
}

void screenDrawn(const PixelRect& area) { display.drawn = unite(display.drawn, area); }
void imageCountChanged(int) {}
bool userFilesSettled() { return true; }

void pumpKeyEvents() { pumpEvents(); }

// The picker starts from the pads as they are now: a virtual pad keeps only its state, and a button
// let go of just before must count as let go of, however few passes ran since.
void beginTextEntry() {
    if (padsOpen()) readPads(now());
    keyboardTextEntry(true);
}
void endTextEntry() { keyboardTextEntry(false); }

namespace {
// What the wait knows of the input now (pacer.h): whether an input that arrived waits for game
// time to act, and when one acted whose picture is not yet shown.
InputNow inputNow() { return {!arrived.empty(), display.answered}; }
double lead() { return answerLead(inputNow(), now(), display.refreshSeconds); }

struct Wake {
    double at;   // real seconds
    bool moved;  // an event came, or the pads moved
};

int millisecondsUntil(double deadline) {
    const double left = deadline - now();
    return left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0;
}

// What a wait that ended at `woke` leaves to read, stamped with that time: all that arrived if
// something ended it, else (the window was quiet) only the pads.
Wake readAfterWait(bool woken, double woke) {
    if (!woken) {
        readPads(woke);
        return {woke, !arrived.empty()};
    }
    readArrived(woke);
    return {woke, true};
}

// Blocks until the real time `deadline` or the first event, whichever comes first.
Wake waitForInput(double deadline) {
    SDL_Event event;
    const bool woken = SDL_WaitEventTimeout(&event, millisecondsUntil(deadline)) == 1;
    const double woke = now();
    if (woken) take(event, woke);
    return readAfterWait(woken, woke);
}

// SDL's wait does not watch the pads (sdl_reliances.cpp): with one open, a quiet wait reads them at
// each of the display's refreshes, and sleeps on where they did not move. A pad nobody has touched
// for PAD_ASLEEP_SECONDS (one lying on the desk, plugged in) is read every other refresh: each read
// is a wake of the process, and only the first press after the quiet may come a refresh later,
// which no player notices on a menu or in a pause.
// For DEVICE_SETTLING_SECONDS after the system made a new device, they are read at every refresh
// (SDL hears of it from udev only once udev has set it up), so a pad plugged in is found within a
// refresh of that, not at the end of the quiet wait.
constexpr double PAD_ASLEEP_SECONDS = 10;
constexpr double DEVICE_SETTLING_SECONDS = 2;
double nextPadRead(double deadline, double refreshSeconds) {
    const double real = now();
    const bool settling = real - devicesChangedAt < DEVICE_SETTLING_SECONDS;
    if (!padsOpen()) padsMovedAt = -1e9;  // the next pad plugged in starts untouched
    if (!padsOpen() && !settling) return deadline;
    const double every = settling || real - padsMovedAt < PAD_ASLEEP_SECONDS ? refreshSeconds : 2 * refreshSeconds;
    return std::min(deadline, (std::floor(real / every) + 1) * every);
}

// The same wait again after one that came to its time: on the window's connection where it can be
// (window_wait.h), as nothing is left unread then.
Wake waitAgain(double deadline) {
    if (!display.windowWait) return waitForInput(deadline);
    const bool woken = waitOnWindow(millisecondsUntil(deadline));
    return readAfterWait(woken, now());
}
}  // namespace

namespace {
// The wait after a pass, once game time is ahead of real time (or the passes kept the processor too
// long): the picture if it changed, then a wait until the next refresh or input, or past a quiet
// stretch; after a long pause, or while an input that arrived waits for game time, until game time.
// The pads are read meanwhile where SDL's wait does not watch them.
void waitAfterPass() {
    Pacer& pacer = thePacer();
    if (!passesWait(pacer, now() + lead())) return;
    for (;;) {
        showIfDue(false);
        const InputNow input = inputNow();
        const double real = now();
        const bool quietly = mayWaitQuietly(pacer, input, real, display.refreshSeconds);
        double deadline = waitDeadline(pacer, input, real, display.refreshSeconds);
        if (pending() && presentThrottled()) deadline = std::min(deadline, display.lastShown + display.refreshSeconds);
        const auto until = [&] { return quietly ? nextPadRead(deadline, display.refreshSeconds) : deadline; };
        Wake wake = waitForInput(until());
        while (!wake.moved && wake.at < deadline) wake = waitAgain(until());  // the pads did not move
        // Without the wait's deadline: a wake in a quiet stretch skips all but its last
        // CATCH_UP_SECONDS of passes, for running all of them (up to a second's) before a key's pass
        // would delay its picture by some 3 ms (docs/performance.md).
        if (wakeResumes(pacer, wake.at + lead())) return;
    }
}
}  // namespace

// A longer pause shows the picture first, so that it is seen for the whole pause.
void pauseBegins(int milliseconds) {
    if (milliseconds >= LONG_PAUSE_MS) showIfDue(true);
}

// The passes one after the other, each followed by the wait the pacer asks for.
void runPasses(bool (*pass)()) {
    while (pass()) {
        waitAfterPass();
        passWaited(thePacer());
    }
}

std::string displayFailure() { return failure; }
std::string programFolder() { return executableFolder(); }
std::string userFolder() { return installedUserFolder(); }
// The disk keeps what the game writes: nothing more to do.
void keepSavedFile(const std::string&) {}
void keepUpdatedFile(const std::string&, std::size_t, const FileChange&) {}
