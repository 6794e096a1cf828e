// The window on SDL, the desktop's and the page's alike: its title, kept until it opens; the window
// itself, centred; the desktop's mode; and how a failure of SDL's is told.
#pragma once
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/core/graphics.h"

struct SdlWindow {
    std::string title;
    SDL_Window* window = nullptr;
};

// Keeps the title and gives it to the window, when it is open.
void titleWindow(SdlWindow& window, std::string_view title);
// Opens the window, centred, with SDL's `flags`; false when SDL cannot (SDL_GetError says why).
bool openWindow(SdlWindow& window, int width, int height, Uint32 flags);
void closeWindow(SdlWindow& window);
// The desktop's mode as SDL gives it; none where it gives none.
Desktop desktopMode();
// "SDL: <reason> (video driver: <driver>)", "none" for a driver not known.
std::string sdlFailure(const std::string& reason, const char* driver);
