// The real window on SDL2: the in-memory Screen presented through the window's own surface (no GL,
// no renderer) where the video driver has one, else through SDL's renderer (present_renderer.cpp);
// scaled with its aspect kept, nearest-neighbour, sending only what changed; window and fullscreen
// handling, the window's events into the keyboard, the timer.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/frame_pacing.h"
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
    double answering = -1.0;  // when an input acted whose picture is not yet shown; -1: none
};

Display display;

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

[[maybe_unused]] void pushPageEvent(Sint32 code, int value, bool down) {
    if (pageEventType == 0) return;
    SDL_Event event{};
    event.type = pageEventType;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(value));
    event.user.data2 = down ? &touch : nullptr;
    SDL_PushEvent(&event);
}

// The passes follow the display's frames (platform/frame_pacing.h): the game's clock runs on by
// its pauses, and the process waits only when that clock is ahead of real time: the page for an
// animation frame, the desktop for its next refresh or the next input. So it wakes once per frame
// or key, not once per 1 ms pause.
FramePacing pacing;
bool pacingStarted = false;

#ifdef __EMSCRIPTEN__
double realSeconds() { return emscripten_get_now() / 1000.0; }
#else
double realSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
#endif

FramePacing& pacedClock() {
    if (!pacingStarted) pacing = startPacing(realSeconds());
    pacingStarted = true;
    return pacing;
}

#ifdef __EMSCRIPTEN__
// Hands the page back until its next animation frame (none come while the tab is hidden);
// returns the frame's time in seconds.
// clang-format off
EM_ASYNC_JS(double, nextAnimationFrame, (), {
    return await new Promise(function(resume) { requestAnimationFrame(resume); }) / 1000;
});
// clang-format on
#endif

double now() { return realSeconds(); }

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
    display.answering = -1.0;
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

// Through SDL's renderer a present draws the whole window (on the processor, where there is no
// GPU): it comes at most once per refresh. The window's own surface sends only what changed, at once.
bool presentThrottled() { return display.rendered.renderer && now() - display.lastShown < display.refreshSeconds; }

// Shows what was drawn, never in the middle of a batch: the window's own surface at once, the
// renderer at most once per refresh, unless forced (before a long pause, and in the browser as the
// page waits for its next frame).
void showIfDue(bool force) {
    if (!pending() || display.locked) return;
    if (force || !presentThrottled()) show();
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

// The window's own events act when they are read: a resize must detach the picture before the
// next present, whenever that comes.
bool windowEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    // SDL has let go of the surface on a resize; its memory lasts until the next is made.
    if (event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        detachScreen();
    if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        display.wholeWindow = true;
    return true;
}

// An input event into the keyboard, the pads and the page's controls.
void actOn(const SDL_Event& event) {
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
    default:
        if (pageEventType != 0 && event.type == pageEventType) pageEvent(event.user);
        break;
    }
}

// Input read from SDL at a real time, acting once the game's clock has reached that time: the
// passes before it see the keys as they were, so a key acts at its own game time.
struct Arrived {
    double at;
    SDL_Event event;
};
std::deque<Arrived> arrived;

// Whether actOn does anything with the event: the rest (the pointer, the clipboard, devices of
// other kinds) is dropped as it is read.
bool inputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: return true;
    default: return pageEventType != 0 && event.type == pageEventType;
    }
}

void take(const SDL_Event& event, double at) {
    if (!inputEvent(event)) {
        windowEvent(event);
        return;
    }
#ifdef __EMSCRIPTEN__
    (void)at;  // the page's passes take what arrived at the first pass of a frame
    actOn(event);
#else
    arrived.push_back({at, event});
#endif
}

// Reads what has arrived. The pads are read here, as SDL's own reading of them would turn every
// wait into polling every millisecond (initGraphics); their events follow.
void readArrived(double at) {
#ifndef __EMSCRIPTEN__
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerUpdate();
#endif
    SDL_Event event;
    while (SDL_PollEvent(&event)) take(event, at);
}

// Between two waits the passes run back to back for a moment only: what arrives meanwhile is read
// at the next wait, which then returns at once, rather than by a look at the window per pass. The
// pads are read per pass as before, since a virtual pad keeps only its state: a release and a new
// press between two reads would be lost.
void pumpEvents() {
#ifdef __EMSCRIPTEN__
    readArrived(now());
#else
    if (!pads.empty()) {
        SDL_GameControllerUpdate();
        std::array<SDL_Event, 16> events;
        const double at = now();
        int count = 0;
        while ((count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_GETEVENT,
                                       SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED)) > 0)
            for (int i = 0; i < count; ++i) take(events[static_cast<std::size_t>(i)], at);
    }
#endif
    while (!arrived.empty() && arrived.front().at <= pacedClock().clock) {
        display.answering = arrived.front().at;
        actOn(arrived.front().event);
        arrived.pop_front();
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
#ifndef __EMSCRIPTEN__  // the canvas always has its surface
    // A driver without a framebuffer of its own (Wayland, the console's KMSDRM) has no surface:
    // SDL's renderer shows the picture there, on a window it makes anew for its GL if need be.
    if (openRendererPresentation(display.window, width, height, display.rendered)) return true;
#endif
    SDL_DestroyWindow(display.window);
    display.window = nullptr;
    return false;
}

#ifdef __EMSCRIPTEN__
// Tells the page whether a name is being entered (web/touch.js).
// clang-format off
EM_JS(void, tellPageOfTextEntry, (int on), {
    if (Module.stapeloTextEntry) Module.stapeloTextEntry(!!on);
});
// clang-format on
#endif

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
    // Where SDL's renderer shows the picture (Wayland) without a GPU, its GL is drawn by the
    // processor, by default on a thread per core, which one texture copy per present does not
    // need: their wake-ups cost more than they save. Only Mesa's software rasterizer reads this,
    // as it starts; a player's own setting stays.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    // In the browser the keys go to the game while its canvas has the focus (the page gives it).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    // The game's own pauses hand the page back to the browser; SDL need not yield again when it
    // presents, which would also mean unwinding through its drivers' function pointers.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
#ifndef __EMSCRIPTEN__
    // With a joystick open SDL would poll its wait every millisecond to read it; the pads are read
    // with the other input instead (readArrived), and every wait comes to an end by the next refresh.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
#endif
    keyboardReset();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        noteFailure(SDL_GetError(), std::getenv("SDL_VIDEODRIVER"));
        return;
    }
    const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) pageEventType = registered;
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
    display.batchShowing = true;  // shown once the passes have caught up with real time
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

void beginTextEntry() {
    keyboardTextEntry(true);
#ifdef __EMSCRIPTEN__
    tellPageOfTextEntry(1);
#endif
}

void endTextEntry() {
    keyboardTextEntry(false);
#ifdef __EMSCRIPTEN__
    tellPageOfTextEntry(0);
#endif
}

#ifdef __EMSCRIPTEN__
// The page's controls (web/touch.js): control is a number of Control, held while down is 1.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloControl(int control, int down) {
    pushPageEvent(PAGE_CONTROL, control, down != 0);
}
// A character from the page's text field, as a soft keyboard types it: text without a key.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloText(int codePoint) { pushPageEvent(PAGE_TEXT, codePoint, false); }
#endif

#ifdef __EMSCRIPTEN__
void sleepFor(int milliseconds) {
    if (pauseNeedsFrame(pacedClock(), milliseconds, realSeconds())) {
        // The picture of this frame's passes goes to the canvas before the browser paints.
        do showIfDue(true);
        while (!frameResumes(pacing, nextAnimationFrame()));
    }
    keyboardPaused(milliseconds);
}

double timerSeconds() { return pacedClock().clock; }
#else
namespace {
// How far the passes may run ahead of real time now: a little while an input waits to act or its
// picture to be shown.
double answerLead() {
    const bool answering = display.answering >= 0 && now() < display.answering + display.refreshSeconds;
    return answering || !arrived.empty() ? ANSWER_LEAD_SECONDS : 0;
}

// Blocks until the real time `deadline` or the first event, whichever comes first; what arrived
// is read, stamped with the time of the wake. Returns that time.
double waitForInput(double deadline) {
    const double left = deadline - now();
    const int milliseconds = left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0;
    SDL_Event event;
    const bool woken = SDL_WaitEventTimeout(&event, milliseconds) == 1;
    const double woke = now();
    if (!woken) {
        // The window was quiet: only the pads are left to read; what they report ends the next wait.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerUpdate();
        return woke;
    }
    take(event, woke);
    readArrived(woke);
    return woke;
}
}  // namespace

void sleepFor(int milliseconds) {
    const bool longPause = milliseconds >= LONG_PAUSE_MS;
    // A longer pause shows the picture first, so that it is seen for the whole pause.
    if (longPause) showIfDue(true);
    FramePacing& clock = pacedClock();
    if (pauseNeedsFrame(clock, milliseconds, now() + answerLead())) {
        // Caught up with real time (or busy for too long): the picture if it changed, then a wait
        // for the next refresh or input; during a long pause, or while an input that arrived waits
        // for the clock, until the clock. The keys of a long pause wait in the queue until its end.
        double woke = 0;
        do {
            showIfDue(false);
            double deadline = wakeDeadline(clock, longPause || answerLead() > 0, now(), display.refreshSeconds);
            if (pending() && presentThrottled())
                deadline = std::min(deadline, display.lastShown + display.refreshSeconds);
            woke = waitForInput(deadline);
        } while (!frameResumes(clock, woke + answerLead()));
    }
    keyboardPaused(milliseconds);
}

double timerSeconds() { return pacedClock().clock; }
#endif

// The passes wait in their own pauses, once ahead of real time, for the next refresh or input; the
// loop only runs them one after the other.
void runPasses(bool (*pass)()) {
    while (pass()) {}
}

std::string displayFailure() { return failure; }
std::string programFolder() { return executableFolder(); }
