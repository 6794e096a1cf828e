// The window on SDL, as the desktop and the page both open it.
#include "platform/sdl/window.h"

void titleWindow(SdlWindow& window, std::string_view title) {
    // Stored first, because SDL needs a terminated string, which a string_view does not promise,
    // and openWindow reads it later.
    window.title = title;
    if (window.window) SDL_SetWindowTitle(window.window, window.title.c_str());
}

// Overwrites the handle, so a window already open must go through closeWindow first.
bool openWindow(SdlWindow& window, int width, int height, Uint32 flags) {
    window.window =
        SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    return window.window != nullptr;
}

void closeWindow(SdlWindow& window) {
    if (window.window) SDL_DestroyWindow(window.window);  // its surface goes with it
    // Makes a second close harmless and lets titleWindow merely store the title.
    window.window = nullptr;
}

// Asks about display 0 only.
Desktop desktopMode() {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

// A null or an empty driver name both read as "none".
std::string sdlFailure(const std::string& reason, const char* driver) {
    return "SDL: " + reason + " (video driver: " + (driver && *driver ? driver : "none") + ")";
}
