// The real window on SDL2: presentation of the in-memory Screen (scaled with its aspect kept,
// nearest-neighbour), window and fullscreen handling, keys mapped to set-1 scancodes, the timer.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/sdl_keys.h"

namespace {

struct Display {
    bool videoUsable = false;
    std::string title;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Image* screen = nullptr;
    bool locked = false;
    bool dirty = false;
    double refreshSeconds = 1.0 / 60;
    double lastShown = -1.0;
};

Display display;

double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void show() {
    if (!display.renderer || !display.screen) return;
    SDL_UpdateTexture(display.texture, nullptr, display.screen->pixels, display.screen->width * 4);
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr);
    SDL_RenderPresent(display.renderer);
    display.dirty = false;
    display.lastShown = now();
}

// Shows what was drawn, at most once per display refresh, never in the middle of a batch.
void showIfDue(bool force) {
    if (!display.dirty || display.locked) return;
    if (force || now() - display.lastShown >= display.refreshSeconds) show();
}

void toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    display.dirty = true;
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
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                display.dirty = true;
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
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    display.window =
        SDL_CreateWindow(display.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!display.window) return false;
    display.renderer = SDL_CreateRenderer(display.window, -1, 0);
    if (!display.renderer) display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
    if (display.renderer) {
        SDL_RenderSetLogicalSize(display.renderer, width, height);
        display.texture =
            SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (display.texture) return true;
    if (display.renderer) SDL_DestroyRenderer(display.renderer);
    SDL_DestroyWindow(display.window);
    display.window = nullptr;
    display.renderer = nullptr;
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On a scaled Windows desktop the window would otherwise be stretched and blurred.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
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
    display.screen = allocateImage(width, height, 0);
    SDL_StartTextInput();
    display.dirty = true;
    show();
}

bool screenReady() { return display.screen != nullptr; }
Image* Screen() { return display.screen; }

void closeScreen() {
    if (display.texture) SDL_DestroyTexture(display.texture);
    if (display.renderer) SDL_DestroyRenderer(display.renderer);
    if (display.window) SDL_DestroyWindow(display.window);
    freeImage(display.screen);
    display.texture = nullptr;
    display.renderer = nullptr;
    display.window = nullptr;
    display.screen = nullptr;
}

void lockScreen() { display.locked = true; }
void unlockScreen() {
    display.locked = false;
    display.dirty = true;
    showIfDue(false);
}

void screenDrawn() { display.dirty = true; }
void imageCountChanged(int) {}
std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file);
}

void pumpKeyEvents() { pumpEvents(); }

void sleepFor(int milliseconds) {
    // A longer pause shows the picture first, so that it is seen for the whole pause.
    showIfDue(milliseconds >= LONG_PAUSE_MS);
    const double until = now() + milliseconds / 1000.0;
    for (;;) {
        const double left = until - now();
        if (left <= 0) break;
        SDL_Delay(static_cast<Uint32>(std::max(1.0, left * 1000.0)));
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
