// Each reliance on how SDL behaves, with the versions it was checked on: SDL 2.26 (Debian 12),
// SDL 2.32 (Debian 13) and SDL 3.2 through sdl2-compat 2.32 (Debian 13's libsdl2-compat, and the
// SDL2 of Fedora, Arch and openSUSE), and a guard where they differ.
#include "platform/desktop/sdl_reliances.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

// Virtual pads (the tests' and tools/with_pad.cpp) and the DPI hint came with 2.24.
#if !SDL_VERSION_ATLEAST(2, 24, 0)
#error "SDL 2.24 or newer is needed"
#endif

void setSdlReliances() {
    // 2.26, 2.32, 3.2: Ctrl+C, kill and a logout end the game at once; SDL would turn them into a
    // quit event, which the game leaves to the close button. SDL installs its handlers in its first
    // SDL_InitSubSystem (the sound layer's comes later).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // 2.26, 2.32, 3.2 (no GL library loaded on X with any): the picture is made in memory, and the
    // window's own surface shows it, without a GL stack (an accelerated framebuffer would mean a
    // renderer, a texture and a whole upload per frame).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // 2.26 (the Windows build's): on a scaled Windows desktop the window would otherwise be
    // stretched and blurred.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#ifndef _WIN32
    // 2.26; 2.32 and 3.2 talk through the same libdbus, SDL 3 for more (portals, the desktop's
    // theme): without a session bus (a bare X server, a console login) it would start one with
    // dbus-launch, which outlives the game. There is nobody to talk to, so it asks nobody; a
    // player's own bus stays.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    // Where SDL's renderer shows the picture (Wayland) without a GPU, its GL is drawn by the
    // processor, by default on a thread per core, which one texture copy per present does not
    // need: their wake-ups cost more than they save. Only Mesa's software rasterizer reads this,
    // as it starts; a player's own setting stays.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    // 2.26, 2.32, 3.2: with a pad open and SDL reading it, SDL's wait polls it every millisecond
    // or so (its wait on the window's connection is only taken without one): 450 to 520 wake-ups a
    // second on the idle title. The pads are read with the other input instead (backend_desktop.cpp),
    // and every quiet wait reads them by the next refresh: some 80 (docs/performance.md).
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

// 2.26 and 2.32 fall back to the offscreen or dummy driver where no display is reachable, and
// make an invisible window; SDL 3 takes those only when asked for, and fails.
bool invisibleVideoDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// 2.26 and 2.32 name the X display of a window on X11; sdl2-compat does so only where SDL 3 chose
// its X11 driver (on Wayland: -1). On all three SDL's wait, once it has come to its time, has read
// all the connection held, so a poll() on it after that sees what comes next: on the idle title
// with a pad, the main thread took 0.67 % of a core against 0.87 % through SDL's wait on 2.32, and
// 0.77 % against 0.87 % under sdl2-compat (0.67 % against 0.80 % on 2.26).
int windowConnection([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}
