// The game as build/stapelo runs it, with SDL's virtual gamepad plugged in from the start: what an
// open joystick costs the idle game, measured by tools/measure_window.sh without a real device.
#include <SDL.h>

#include "app/flow.h"
#include "app/startup.h"
#include "platform/core/graphics.h"

int main() {
    startUp();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Testpad";
    if (SDL_JoystickAttachVirtualEx(&desc) < 0) return 1;
    runPasses(stepProgram);
    return 0;
}
