// The real window on SDL2: the in-memory Screen presented through the window's own surface (no GL,
// no renderer) where the video driver has one, else through SDL's renderer (present_renderer.cpp);
// scaled with its aspect kept as picture.cpp does, sending only what changed; window and fullscreen
// handling, the window's events into the keyboard (a pad's by platform/controls.h), the timer.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/picture.h"
#include "platform/present_renderer.h"
#include "platform/sdl_keys.h"

namespace {

struct Display {
    bool videoUsable = false;
    std::string title;
    SDL_Window* window = nullptr;
    Image* screen = nullptr;
    // At 1:1 the Screen's pixels are the window surface's own, so a present only sends them;
    // otherwise (scaled, or a surface of another layout) they live here.
    std::vector<Colour> ownPixels;
    SDL_Surface* sharedSurface = nullptr;
    // A surface of another format gets the scaled picture in 32-bit pixels of its size first.
    std::vector<std::uint32_t> staging;
    RendererPresentation rendered;  // in use where the driver has no window surface
    bool locked = false;
    PixelRect drawn;            // changed on the Screen since the last present
    bool wholeWindow = false;   // exposed, resized or new: everything goes, bars included
    bool batchShowing = false;  // a batch was unlocked and waits to be shown
    double refreshSeconds = 1.0 / 60;
    double lastShown = -1.0;
};

Display display;

void delayFor(Uint32 milliseconds) { SDL_Delay(milliseconds); }

double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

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

bool canShare(const SDL_Surface* surface) {
    const Image& screen = *display.screen;
    WindowPixels pixels;
    return surface->w == screen.width && surface->h == screen.height && surface->pitch == screen.width * 4 &&
           !SDL_MUSTLOCK(surface) && directPixels(surface, pixels) && !pixels.swapRedBlue;
}

// The window surface is about to be made anew (a resize, fullscreen): the picture moves out first.
void detachScreen() {
    if (!display.sharedSurface) return;
    Image& screen = *display.screen;
    display.ownPixels.assign(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) * screen.height);
    screen.pixels = display.ownPixels.data();
    display.sharedSurface = nullptr;
}

// A surface of the picture's own size and layout takes the picture in.
void attachScreen(SDL_Surface* surface) {
    if (display.sharedSurface || !canShare(surface)) return;
    Image& screen = *display.screen;
    auto* pixels = static_cast<Colour*>(surface->pixels);
    std::copy(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) * screen.height, pixels);
    screen.pixels = pixels;
    display.sharedSurface = surface;
    std::vector<Colour>().swap(display.ownPixels);  // gives the memory back
    display.wholeWindow = true;
}

// Sends what changed since the last present, scaled into the window surface or the renderer's
// texture.
void show() {
    display.batchShowing = false;
    if (!display.window || !display.screen) return;
    SDL_Surface* surface = nullptr;
    if (!display.rendered.renderer) {
        surface = SDL_GetWindowSurface(display.window);  // made anew after a resize
        if (!surface) return;
        attachScreen(surface);
    }
    const Image& picture = *display.screen;
    const bool whole = display.wholeWindow;
    const PixelRect area = whole ? PixelRect{0, 0, picture.width - 1, picture.height - 1} : display.drawn;
    display.wholeWindow = false;
    display.drawn = {};
    display.lastShown = now();
    if (area.empty()) return;
    if (!surface) {
        presentWithRenderer(display.rendered, picture, area);
        return;
    }

    const Placement placement = placePicture(surface->w, surface->h, picture.width, picture.height);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    WindowPixels pixels;
    PixelRect sent;
    if (display.sharedSurface == surface) {
        sent = area;  // drawn in place
    } else if (directPixels(surface, pixels)) {
        if (whole) fillBars(placement, pixels);
        sent = copyScaled(picture, area, placement, pixels);
        if (whole) sent = {0, 0, surface->w - 1, surface->h - 1};
    } else {
        sent = blitThroughSdl(surface, placement, whole, area);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (sent.empty()) return;
    const SDL_Rect rect{sent.left, sent.top, sent.right - sent.left + 1, sent.bottom - sent.top + 1};
    SDL_UpdateWindowSurfaceRects(display.window, &rect, 1);
}

// Shows what was drawn, at most once per display refresh, never in the middle of a batch.
void showIfDue(bool force) {
    if (!pending() || display.locked) return;
    if (force || now() - display.lastShown >= display.refreshSeconds) show();
}

void toggleFullscreen() {
    detachScreen();
    const bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    display.wholeWindow = true;
}

void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (isAltEnter(event)) {
            if (!event.key.repeat) toggleFullscreen();  // Alt+Enter belongs to the window, not to the game
        } else if (event.type == SDL_WINDOWEVENT) {
            // SDL has let go of the surface on a resize; its memory lasts until the next is made.
            if (event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                detachScreen();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                display.wholeWindow = true;
        } else if (!takeKeyEvent(event)) {
            takeControlEvent(event);
        }
    }
}

bool requestedDriver(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

bool createWindow(int width, int height, bool fullscreen) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    display.window =
        SDL_CreateWindow(display.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!display.window) return false;
    if (SDL_GetWindowSurface(display.window)) return true;
    // A driver without a framebuffer of its own (Wayland, the console's KMSDRM) has no surface:
    // SDL's renderer shows the picture there, on a window it makes anew for its GL if need be.
    if (openRendererPresentation(display.window, width, height, display.rendered)) return true;
    SDL_DestroyWindow(display.window);
    display.window = nullptr;
    return false;
}

void shutDown() {
    closeScreen();
    SDL_Quit();
}

}  // namespace

namespace {
// Why the display failed, for the message that says so; read SDL's error first, as any later SDL
// call may replace it.
std::string failure;
void noteFailure(const std::string& reason, const char* driver) {
    failure = "SDL: " + reason + " (video driver: " + (driver && *driver ? driver : "none") + ")";
}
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
    // Ctrl+C, kill and a logout end the game at once; SDL would turn them into a quit event, which
    // the game leaves to the close button. Set before the first SDL_InitSubSystem (the sound
    // layer's comes later), since SDL installs its handlers there.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is made in memory: the window's own surface shows it, without loading a GL stack
    // (an accelerated framebuffer would mean a renderer, a texture and a whole upload per frame).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On a scaled Windows desktop the window would otherwise be stretched and blurred.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#ifndef _WIN32
    // Without a session bus (a bare X server, a console login) SDL's D-Bus client would start one
    // with dbus-launch, which outlives the game; there is nobody to talk to, so it asks nobody.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
#endif
    keyboardReset();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        noteFailure(SDL_GetError(), std::getenv("SDL_VIDEODRIVER"));
        return;
    }
    std::atexit(shutDown);
    // SDL falls back to an invisible window when no display is reachable: that is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    display.videoUsable = !invisible || requestedDriver(driver);
    if (!display.videoUsable) noteFailure(noDisplayReached(driver), driver);
}

Desktop queryDesktop() {
    SDL_DisplayMode mode{};
    if (!display.videoUsable || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

void setWindowTitle(std::string_view title) {
    display.title = title;
    if (display.window) SDL_SetWindowTitle(display.window, display.title.c_str());
}

void openScreen(int width, int height, bool fullscreen) {
    if (!display.videoUsable || display.window) return;
    if (!createWindow(width, height, fullscreen) && !createWindow(width, height, !fullscreen)) {
        noteFailure(SDL_GetError(), SDL_GetCurrentVideoDriver());
        return;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(display.window), &mode) == 0 && mode.refresh_rate > 0)
        display.refreshSeconds = 1.0 / mode.refresh_rate;
    display.ownPixels.assign(static_cast<std::size_t>(width) * height, BLACK);
    display.screen = new Image{width, height, display.ownPixels.data()};
    SDL_StartTextInput();
    display.wholeWindow = true;
    show();
    // Gamepads after the first picture, which they would only delay (looking for them reads every
    // input device). Without them the keyboard still plays the whole game; pads present now
    // announce themselves with the first events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool screenReady() { return display.screen != nullptr; }
Image* Screen() { return display.screen; }

void closeScreen() {
    display.sharedSurface = nullptr;
    closeRendererPresentation(display.rendered);
    std::vector<std::uint32_t>().swap(display.staging);
    if (display.window) SDL_DestroyWindow(display.window);  // its surface goes with it
    delete display.screen;
    std::vector<Colour>().swap(display.ownPixels);  // gives the memory back
    display.window = nullptr;
    display.screen = nullptr;
}

void lockScreen() { display.locked = true; }
void unlockScreen() {
    display.locked = false;
    display.batchShowing = true;
    showIfDue(false);
}

void screenDrawn(const PixelRect& area) { display.drawn = unite(display.drawn, area); }
void imageCountChanged(int) {}
bool userFilesSettled() { return true; }

void pumpKeyEvents() { pumpEvents(); }

void beginTextEntry() { keyboardTextEntry(true); }
void endTextEntry() { keyboardTextEntry(false); }

void sleepFor(int milliseconds) {
    // A longer pause shows the picture first, so that it is seen for the whole pause.
    showIfDue(milliseconds >= LONG_PAUSE_MS);
    const double until = now() + milliseconds / 1000.0;
    for (;;) {
        const double left = until - now();
        if (left <= 0) break;
        delayFor(static_cast<Uint32>(std::max(1.0, left * 1000.0)));
        // A long pause keeps the window answering; the keys that arrive wait in the queue.
        if (milliseconds >= LONG_PAUSE_MS) {
            pumpEvents();
            showIfDue(false);
        }
    }
    showIfDue(false);
    keyboardPaused(milliseconds);
}

double timerSeconds() { return now(); }

// Each pass waits for real in its own pauses, so the loop only runs them one after the other.
void runPasses(bool (*pass)()) {
    while (pass()) {}
}

std::string displayFailure() { return failure; }
std::string programFolder() { return executableFolder(); }
