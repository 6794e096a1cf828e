// The real window on SDL2: the in-memory Screen presented through the window's own surface (no GL,
// no renderer), scaled with its aspect kept, nearest-neighbour, sending only what changed; window
// and fullscreen handling, the window's events into the keyboard, the timer.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/picture.h"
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
    bool locked = false;
    PixelRect drawn;            // changed on the Screen since the last present
    bool wholeWindow = false;   // exposed, resized or new: everything goes, bars included
    bool batchShowing = false;  // a batch was unlocked and waits to be shown
    double refreshSeconds = 1.0 / 60;
    double lastShown = -1.0;
};

Display display;

// Gamepads, plugged in and out while the game runs, feed the keyboard's key states: each button
// or direction holds a key as long as it is held, so every screen behaves as with the keys.
struct PadKey {
    SDL_GameControllerButton button;
    int scancode;
};
constexpr PadKey PAD_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DOWN},
    {SDL_CONTROLLER_BUTTON_A, KEY_UP},  // south: turn
    {SDL_CONTROLLER_BUTTON_Y, KEY_M},
    {SDL_CONTROLLER_BUTTON_X, KEY_S},  // north, west
    {SDL_CONTROLLER_BUTTON_BACK, KEY_ESCAPE},
};
// Start plays, pauses and resumes, and ends the name entry: a tap of Space, P and Enter together,
// which acts on the screen that takes it and is gone on the next.
constexpr int START_KEYS[] = {KEY_SPACE, KEY_P, KEY_ENTER};
// The left stick holds a direction beyond the first threshold and lets go inside the second.
constexpr Sint16 STICK_PRESS = 16000, STICK_RELEASE = 8000;

enum PadSource : unsigned { BUTTON = 1, STICK = 2 };

struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    std::array<unsigned, 128> holding{};  // which of the pad's sources hold each key
};

std::vector<Pad> pads;

Pad* padWithId(SDL_JoystickID id) {
    for (Pad& pad : pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

void holdKey(Pad& pad, int scancode, PadSource source, bool down) {
    const unsigned before = pad.holding[scancode];
    pad.holding[scancode] = down ? before | source : before & ~source;
    if (!before && pad.holding[scancode]) keyboardPress(scancode, false);
    if (before && !pad.holding[scancode]) keyboardRelease(scancode);
}

void padButton(const SDL_ControllerButtonEvent& event, bool down) {
    Pad* pad = padWithId(event.which);
    if (!pad) return;
    if (event.button == SDL_CONTROLLER_BUTTON_START) {
        if (!down) return;
        for (const int scancode : START_KEYS) keyboardPress(scancode, false);
        for (const int scancode : START_KEYS) keyboardRelease(scancode);
        return;
    }
    for (const PadKey& key : PAD_KEYS)
        if (key.button == event.button) holdKey(*pad, key.scancode, BUTTON, down);
}

void padStick(const SDL_ControllerAxisEvent& event) {
    Pad* pad = padWithId(event.which);
    if (!pad) return;
    auto direction = [&](int scancode, bool beyond, bool inside) {
        const bool held = pad->holding[scancode] & STICK;
        if (!held && beyond) holdKey(*pad, scancode, STICK, true);
        if (held && inside) holdKey(*pad, scancode, STICK, false);
    };
    const Sint16 v = event.value;
    if (event.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        direction(KEY_LEFT, v<-STICK_PRESS, v> - STICK_RELEASE);
        direction(KEY_RIGHT, v > STICK_PRESS, v < STICK_RELEASE);
    } else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        direction(KEY_DOWN, v > STICK_PRESS, v < STICK_RELEASE);
    }
}

void padAdded(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (padWithId(id)) {
        SDL_GameControllerClose(controller);  // already open: SDL tells of pads present at start twice
        return;
    }
    pads.push_back({id, controller, {}});
    // What is held as the pad comes counts at once (Start only when pressed again).
    Pad& pad = pads.back();
    for (const PadKey& key : PAD_KEYS)
        if (SDL_GameControllerGetButton(controller, key.button)) holdKey(pad, key.scancode, BUTTON, true);
    for (const auto axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
        SDL_ControllerAxisEvent event{};
        event.which = id;
        event.axis = static_cast<Uint8>(axis);
        event.value = SDL_GameControllerGetAxis(controller, axis);
        padStick(event);
    }
}

// An unplugged pad lets go of everything it held.
void padRemoved(SDL_JoystickID id) {
    Pad* pad = padWithId(id);
    if (!pad) return;
    for (int scancode = 0; scancode < 128; ++scancode)
        if (pad->holding[scancode]) keyboardRelease(scancode);
    SDL_GameControllerClose(pad->controller);
    std::erase_if(pads, [&](const Pad& p) { return p.id == id; });
}

#ifdef __EMSCRIPTEN__
// A pause hands the page back to the browser until its time is up. A browser stretches a timer set
// inside another timer's callback to 4 ms once five such timers nest, as the game's 1 ms passes
// would, four times too slow; woken through a message instead, each pause starts afresh.
// clang-format off
EM_ASYNC_JS(void, pauseInBrowser, (int milliseconds), {
    if (!Module.stapeloWake) {
        var channel = new MessageChannel();
        var waiting = [];
        channel.port1.onmessage = function() { waiting.shift()(); };
        Module.stapeloWake = function(resume) { waiting.push(resume); channel.port2.postMessage(0); };
    }
    await new Promise(function(resume) { setTimeout(function() { Module.stapeloWake(resume); }, milliseconds); });
});
// clang-format on
#endif

void delayFor(Uint32 milliseconds) {
#ifdef __EMSCRIPTEN__
    pauseInBrowser(static_cast<int>(milliseconds));
#else
    SDL_Delay(milliseconds);
#endif
}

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

// Through SDL's own scaled blit, for surfaces of another format: the same placement, SDL's rounding.
PixelRect blitThroughSdl(SDL_Surface* surface, const Placement& placement, bool whole, const PixelRect& area) {
    const Image& picture = *display.screen;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.width, picture.height, 32,
                                                             picture.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return {};
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect to{placement.x, placement.y, placement.width, placement.height};
    SDL_BlitScaled(source, nullptr, surface, &to);
    SDL_FreeSurface(source);
    return whole ? PixelRect{0, 0, surface->w - 1, surface->h - 1}
                 : windowArea(placement, area, picture.width, picture.height);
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

// Sends what changed since the last present, scaled into the window surface.
void show() {
    display.batchShowing = false;
    if (!display.window || !display.screen) return;
    SDL_Surface* surface = SDL_GetWindowSurface(display.window);  // made anew after a resize
    if (!surface) return;
    attachScreen(surface);
    const Image& picture = *display.screen;
    const Placement placement = placePicture(surface->w, surface->h, picture.width, picture.height);
    const bool whole = display.wholeWindow;
    const PixelRect area = whole ? PixelRect{0, 0, picture.width - 1, picture.height - 1} : display.drawn;
    display.wholeWindow = false;
    display.drawn = {};
    display.lastShown = now();
    if (area.empty()) return;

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
#ifdef __EMSCRIPTEN__
    // The page answers Alt+Enter itself (web/shell.html): a browser grants fullscreen only inside
    // the key's own event, and the canvas keeps its 800 x 600 pixels, scaled by the page.
#else
    detachScreen();
    const bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    display.wholeWindow = true;
#endif
}

void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: keyboardClose(); break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
                if (!event.key.repeat) toggleFullscreen();
                break;  // Alt+Enter belongs to the window, not to the game
            }
            keyboardPress(SDL_TO_SET1[key.scancode], producesText(key), event.key.repeat != 0);
            break;
        }
        case SDL_KEYUP: keyboardRelease(SDL_TO_SET1[event.key.keysym.scancode]); break;
        case SDL_TEXTINPUT: keyboardText(utf8ToWindows1252(event.text.text)); break;
        case SDL_CONTROLLERDEVICEADDED: padAdded(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: padRemoved(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN: padButton(event.cbutton, true); break;
        case SDL_CONTROLLERBUTTONUP: padButton(event.cbutton, false); break;
        case SDL_CONTROLLERAXISMOTION: padStick(event.caxis); break;
        case SDL_WINDOWEVENT:
            // SDL has let go of the surface on a resize; its memory lasts until the next is made.
            if (event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                detachScreen();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                display.wholeWindow = true;
            break;
        default: break;
        }
    }
}

bool requestedDriver(const char* driver) {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

bool createWindow(int width, int height, bool fullscreen) {
#ifdef __EMSCRIPTEN__
    // The canvas keeps its size: the page scales it and takes it fullscreen on the player's word.
    const Uint32 flags = 0;
    (void)fullscreen;
#else
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
#endif
    display.window =
        SDL_CreateWindow(display.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!display.window) return false;
    if (SDL_GetWindowSurface(display.window)) return true;
    SDL_DestroyWindow(display.window);
    display.window = nullptr;
    return false;
}

void shutDown() {
    closeScreen();
    SDL_Quit();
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
    // In the browser the keys go to the game while its canvas has the focus (the page gives it).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    // The game's own pauses hand the page back to the browser; SDL need not yield again when it
    // presents, which would also mean unwinding through its drivers' function pointers.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    keyboardReset();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return;
    std::atexit(shutDown);
    // SDL falls back to an invisible window when no display is reachable: that is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    display.videoUsable = !invisible || requestedDriver(driver);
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
    if (!createWindow(width, height, fullscreen) && !createWindow(width, height, !fullscreen)) return;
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
std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file);
}
std::optional<std::size_t> readFromDisk(std::FILE* file, void* bytes, std::size_t size) {
    const std::size_t count = std::fread(bytes, 1, size, file);
    if (std::ferror(file)) return std::nullopt;
    return count;
}

void pumpKeyEvents() { pumpEvents(); }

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
