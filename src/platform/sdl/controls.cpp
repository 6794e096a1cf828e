// Gamepads and the page's controls: each holds one of the game's keys for as long as it is held,
// steps the name entry's picker, or presses Start; a pad that goes lets go of what it held.
#include "platform/sdl/controls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace {

// What a gamepad's button or stick and the page's touch controls do: hold a key for as long as
// they are held, so that every screen behaves as with the keys; make a step of the name entry's
// picker when pressed; or press Start. The page names them by these numbers (web/touch.js).
enum class Control {
    Left,
    Right,
    Turn,
    Drop,
    Music,
    Sound,
    Back,
    Start,
    Next,
    Previous,
    Delete,
    Space,
    Enter,
    Backspace
};
constexpr int CONTROL_COUNT = 14;

struct ControlAction {
    int scancode;  // 0: none
    PickerStep step;
};
constexpr ControlAction CONTROL_ACTIONS[CONTROL_COUNT] = {
    {KEY_LEFT, PickerStep::None},   {KEY_RIGHT, PickerStep::None},
    {KEY_UP, PickerStep::Take},     {KEY_DOWN, PickerStep::Previous},
    {KEY_M, PickerStep::None},      {KEY_S, PickerStep::None},
    {KEY_ESCAPE, PickerStep::None}, {0, PickerStep::None},
    {0, PickerStep::Next},          {0, PickerStep::Previous},
    {0, PickerStep::Delete},        {KEY_SPACE, PickerStep::None},
    {KEY_ENTER, PickerStep::None},  {KEY_BACKSPACE, PickerStep::None},
};
static_assert(static_cast<int>(Control::Backspace) == CONTROL_COUNT - 1);

struct PadButton {
    SDL_GameControllerButton button;
    Control control;
};
// Up steps the picker on (A, B, C ...), as a joystick does on an arcade's name entry; south takes
// the candidate, east deletes.
constexpr PadButton PAD_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Control::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Control::Right},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Control::Next},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Control::Drop},
    {SDL_CONTROLLER_BUTTON_A, Control::Turn},                                                     // south
    {SDL_CONTROLLER_BUTTON_B, Control::Delete},                                                   // east
    {SDL_CONTROLLER_BUTTON_Y, Control::Music},        {SDL_CONTROLLER_BUTTON_X, Control::Sound},  // north, west
    {SDL_CONTROLLER_BUTTON_BACK, Control::Back},      {SDL_CONTROLLER_BUTTON_START, Control::Start},
};
// The left stick holds a direction beyond the first threshold and lets go inside the second.
constexpr Sint16 STICK_PRESS = 16000, STICK_RELEASE = 8000;

enum ControlSource : unsigned { BUTTON = 1, STICK = 2 };

// Which of its sources hold each control: a pad's buttons and stick, or the page's controls.
struct Holder {
    std::array<unsigned, CONTROL_COUNT> holding{};
};

struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    Holder holder;
};

std::vector<Pad> pads;
Holder touch;

Pad* padWithId(SDL_JoystickID id) {
    for (Pad& pad : pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

void holdControl(Holder& holder, Control control, ControlSource source, bool down) {
    const auto c = static_cast<std::size_t>(control);
    const unsigned before = holder.holding[c];
    holder.holding[c] = down ? before | source : before & ~source;
    const ControlAction& action = CONTROL_ACTIONS[c];
    if (!before && holder.holding[c]) {
        if (control == Control::Start) keyboardStart();
        if (action.scancode) keyboardPress(action.scancode, false);
        keyboardPickerStep(action.step);
    }
    if (before && !holder.holding[c]) {
        if (action.scancode) keyboardRelease(action.scancode);
        keyboardPickerStep(action.step, false);
    }
}

bool holds(const Holder& holder, Control control, ControlSource source) {
    return holder.holding[static_cast<std::size_t>(control)] & source;
}

// A holder that goes away (an unplugged pad) lets go of everything it held.
void releaseAll(Holder& holder) {
    for (int c = 0; c < CONTROL_COUNT; ++c)
        if (holder.holding[c]) {
            if (CONTROL_ACTIONS[c].scancode) keyboardRelease(CONTROL_ACTIONS[c].scancode);
            keyboardPickerStep(CONTROL_ACTIONS[c].step, false);
        }
    holder = Holder{};
}

void padButton(const SDL_ControllerButtonEvent& event, bool down) {
    Pad* pad = padWithId(event.which);
    if (!pad) return;
    for (const PadButton& b : PAD_BUTTONS)
        if (b.button == event.button) holdControl(pad->holder, b.control, BUTTON, down);
}

void padStick(const SDL_ControllerAxisEvent& event) {
    Pad* pad = padWithId(event.which);
    if (!pad) return;
    auto direction = [&](Control control, bool beyond, bool inside) {
        const bool held = holds(pad->holder, control, STICK);
        if (!held && beyond) holdControl(pad->holder, control, STICK, true);
        if (held && inside) holdControl(pad->holder, control, STICK, false);
    };
    const Sint16 v = event.value;
    if (event.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        direction(Control::Left, v<-STICK_PRESS, v> - STICK_RELEASE);
        direction(Control::Right, v > STICK_PRESS, v < STICK_RELEASE);
    } else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        direction(Control::Drop, v > STICK_PRESS, v < STICK_RELEASE);
        direction(Control::Next, v<-STICK_PRESS, v> - STICK_RELEASE);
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
    for (const PadButton& b : PAD_BUTTONS)
        if (b.control != Control::Start && SDL_GameControllerGetButton(controller, b.button))
            holdControl(pad.holder, b.control, BUTTON, true);
    for (const auto axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
        SDL_ControllerAxisEvent event{};
        event.which = id;
        event.axis = static_cast<Uint8>(axis);
        event.value = SDL_GameControllerGetAxis(controller, axis);
        padStick(event);
    }
}

void padRemoved(SDL_JoystickID id) {
    Pad* pad = padWithId(id);
    if (!pad) return;
    releaseAll(pad->holder);
    SDL_GameControllerClose(pad->controller);
    std::erase_if(pads, [&](const Pad& p) { return p.id == id; });
}

// The page's controls and its text field arrive as events of their own, in order with the rest.
enum PageEvent : Sint32 { PAGE_CONTROL, PAGE_TEXT };
Uint32 pageEventType = 0;

void pageEvent(const SDL_UserEvent& event) {
    const auto value = static_cast<int>(reinterpret_cast<std::intptr_t>(event.data1));
    if (event.code == PAGE_TEXT) {
        keyboardText(windows1252Of(static_cast<char32_t>(value)));
        return;
    }
    if (value < 0 || value >= CONTROL_COUNT) return;
    holdControl(touch, static_cast<Control>(value), BUTTON, event.data2 != nullptr);
}

void pushPageEvent(Sint32 code, int value, bool down) {
    if (pageEventType == 0) return;
    SDL_Event event{};
    event.type = pageEventType;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(value));
    event.user.data2 = down ? &touch : nullptr;
    SDL_PushEvent(&event);
}

}  // namespace

bool takeControlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: padAdded(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: padRemoved(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN: padButton(event.cbutton, true); return true;
    case SDL_CONTROLLERBUTTONUP: padButton(event.cbutton, false); return true;
    case SDL_CONTROLLERAXISMOTION: padStick(event.caxis); return true;
    default: break;
    }
    if (pageEventType == 0 || event.type != pageEventType) return false;
    pageEvent(event.user);
    return true;
}

bool padsOpen() { return !pads.empty(); }

void registerPageEvents() {
    const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) pageEventType = registered;
}

void pushPageControl(int control, bool down) { pushPageEvent(PAGE_CONTROL, control, down); }
void pushPageText(int codePoint) { pushPageEvent(PAGE_TEXT, codePoint, false); }
