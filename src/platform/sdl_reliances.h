// What the desktop relies on in SDL's behaviour beyond what SDL promises, in one place: the hints
// and environment variables set before SDL starts, the rule of SDL's wait that the pads' reading
// answers, and the drivers SDL falls back to without a display (sdl_reliances.cpp names the
// versions each was checked on).
#pragma once

// Before the first SDL_InitSubSystem: the hints and variables, as the SDL in use needs them.
void setSdlReliances();
// Whether the game reads the pads itself, at its waits and passes, rather than SDL's wait, which
// would wake every millisecond while a pad is open.
bool padsReadByHand();
// Whether `driver`, the video driver SDL picked, shows nothing: SDL falls back to one where no
// display is reachable, and that is no display unless SDL_VIDEODRIVER asked for it.
bool invisibleVideoDriver(const char* driver);
