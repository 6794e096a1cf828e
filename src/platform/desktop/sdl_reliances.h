// What the desktop relies on in SDL's behaviour beyond what SDL promises, in one place: the hints
// and environment variables set before SDL starts, the rule of SDL's wait that the pads' reading
// answers, the drivers SDL falls back to without a display, and the window's connection (sdl_reliances.cpp names the
// versions each was checked on).
#pragma once

struct SDL_Window;

// Before the first SDL_InitSubSystem: the hints and variables, as the SDL in use needs them.
void setSdlReliances();
// Whether `driver`, the video driver SDL picked, shows nothing: SDL falls back to one where no
// display is reachable, and that is no display unless SDL_VIDEODRIVER asked for it.
bool invisibleVideoDriver(const char* driver);
// The descriptor of the window's connection to its X server, for the quiet waits' cheap wait
// (window_wait.h); -1 where the window is not on X.
int windowConnection(SDL_Window* window);
