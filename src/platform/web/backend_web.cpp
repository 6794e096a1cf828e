// The page in a browser (emscripten): the passes run from the browser's animation frames, paced by
// them (platform/core/pacer.h); the Screen shown on the page's 800 x 600 canvas, which the page
// scales; the canvas's events, pads and the page's controls into the keyboard; what the page and
// the game tell each other (web/touch.js, web/loading.js).
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core/graphics.h"
#include "platform/core/pacer.h"
#include "platform/core/picture.h"
#include "platform/sdl/controls.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/window.h"
#include "platform/sound/arrivals.h"

namespace {

struct Canvas {
    SdlWindow sdl;
    PlatformImage screen;  // the canvas's surface keeps its own byte order
    bool locked = false;
    PixelRect drawn;  // changed on the Screen since the last picture shown
    bool whole = false;
    std::string failure;
};

Canvas canvas;

// Game time runs on by the game's pauses; the page hands the browser back only when it is ahead of
// real time, so the browser wakes the page once per frame, not once per 1 ms pause.
struct Passes {
    bool (*pass)() = nullptr;
    bool waiting = false;  // for a frame that lets the game go on
};

Passes passes;

double realSeconds() { return emscripten_get_now() / 1000.0; }

// Sends what changed to the canvas, once per frame, as the page hands the browser back.
void show() {
    if (canvas.locked || !canvas.sdl.window || !canvas.screen) return;
    const Image& picture = *canvas.screen;
    const PixelRect area = canvas.whole ? PixelRect{0, 0, picture.width - 1, picture.height - 1} : canvas.drawn;
    if (area.empty()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(canvas.sdl.window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    canvas.whole = false;
    canvas.drawn = {};
    const bool swapRedBlue = surface->format->Rmask == 0x000000FFu;
    const WindowPixels pixels{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch,
                              swapRedBlue};
    const PixelRect sent =
        copyScaled(picture, area, placePicture(surface->w, surface->h, picture.width, picture.height), pixels);
    if (sent.empty()) return;
    const SDL_Rect rect{sent.left, sent.top, sent.right - sent.left + 1, sent.bottom - sent.top + 1};
    SDL_UpdateWindowSurfaceRects(canvas.sdl.window, &rect, 1);
}

void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The page answers Alt+Enter itself (web/shell.html): a browser grants fullscreen only inside
        // the key's own event, and the canvas keeps its 800 x 600 pixels, scaled by the page.
        if (isAltEnter(event)) continue;
        if (!takeKeyEvent(event)) takeControlEvent(event);
    }
}

// One animation frame: once real time has reached game time, the passes due run back to back until
// game time is ahead again; then the frame's picture is shown and the browser handed back.
void runFrame() {
    Pacer& pacer = thePacer();
    if (passes.waiting) {
        if (!wakeResumes(pacer, realSeconds())) return;
        passes.waiting = false;
        passWaited(pacer);
    }
    for (;;) {
        if (!passes.pass()) {
            emscripten_cancel_main_loop();
            std::exit(0);  // the program's end, as main's return would be elsewhere
        }
        if (passesWait(pacer, realSeconds())) {
            passes.waiting = true;
            show();
            return;
        }
        passWaited(pacer);
    }
}

// Whether the browser's storage has settled every file handed to it (web/storage.js).
// clang-format off
EM_JS(int, storageSettled, (), {
    return stapeloStorage.saving === 0;
});
// clang-format on

// The player's folder is kept in the browser's storage (IndexedDB) by web/storage.js, which filled
// it before the game started. The storage is handed every file the game writes; the flow waits
// for it after a name entry (userFilesSettled). A refused or silent storage leaves the file in
// memory and the game going.
constexpr char USER_FOLDER[] = "/stapelo";
// clang-format off
EM_JS(void, storeFile, (const char* path), {
    stapeloKeepFile(UTF8ToString(path));
});
// clang-format on

// The changes updateFile made to the game's files in memory, waiting for the browser's storage to
// make them again on the files it keeps (web/storage.js), by number: the storage may hold what
// another tab saved since this one loaded.
struct StoredChange {
    std::size_t limit;
    FileChange change;
};
struct StoredChanges {
    std::map<int, StoredChange> waiting;
    int last = 0;
    std::string bytes;  // the storage's bytes going in, the change's coming out
};
StoredChanges storedChanges;

// clang-format off
EM_JS(void, storeChange, (const char* path, int change), {
    stapeloUpdateFile(UTF8ToString(path), change);
});
// clang-format on

// Tells the page whether a name is being entered (web/touch.js).
// clang-format off
EM_JS(void, tellPageOfTextEntry, (int on), {
    if (Module.stapeloTextEntry) Module.stapeloTextEntry(!!on);
});
// clang-format on

void shutDown() {
    closeScreen();
    SDL_Quit();
}

}  // namespace

void initGraphics() {
    startPacer(realSeconds(), true);
    // The picture is made in memory and goes to the canvas through its own surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The keys go to the game while its canvas has the focus (the page gives it).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    keyboardReset();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        canvas.failure = sdlFailure(SDL_GetError(), "emscripten");
        return;
    }
    registerPageEvents();
    std::atexit(shutDown);
}

Desktop queryDesktop() { return desktopMode(); }

void setWindowTitle(std::string_view title) { titleWindow(canvas.sdl, title); }

// The canvas keeps its size whether fullscreen was asked for or not: the page scales it and takes
// it fullscreen on the player's word.
void openScreen(int width, int height, bool) {
    if (canvas.sdl.window || !canvas.failure.empty()) return;
    if (!openWindow(canvas.sdl, width, height, 0) || !SDL_GetWindowSurface(canvas.sdl.window)) {
        canvas.failure = sdlFailure(SDL_GetError(), "emscripten");
        closeWindow(canvas.sdl);
        return;
    }
    canvas.screen = allocateImage(width, height, BLACK);
    SDL_StartTextInput();
    canvas.whole = true;
    show();
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool screenReady() { return canvas.screen != nullptr; }
Image* Screen() { return canvas.screen.get(); }

void closeScreen() {
    closeWindow(canvas.sdl);
    canvas.screen.reset();
}

std::string displayFailure() { return canvas.failure; }
// The page's files lie in the root of its own file system, which the working directory finds.
std::string programFolder() { return {}; }

void lockScreen() { canvas.locked = true; }
void unlockScreen() { canvas.locked = false; }
void screenDrawn(const PixelRect& area) { canvas.drawn = unite(canvas.drawn, area); }
void imageCountChanged(int) {}
bool userFilesSettled() { return storageSettled() != 0; }

void pumpKeyEvents() { pumpEvents(); }

void beginTextEntry() {
    keyboardTextEntry(true);
    tellPageOfTextEntry(1);
}

void endTextEntry() {
    keyboardTextEntry(false);
    tellPageOfTextEntry(0);
}

// The page's controls (web/touch.js): control is a number of its, held while down is 1.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloControl(int control, int down) { pushPageControl(control, down != 0); }
// A character from the page's text field.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloText(int codePoint) { pushPageText(codePoint); }
// The page's music, fetched once the game runs (web/loading.js): named before main, and again once
// the file is written whole into the file system or its fetch gave up.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloSoundExpected(const char* name) { soundFileExpected(name); }
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloSoundArrived(const char* name) { soundFileArrived(name); }

std::string userFolder() { return USER_FOLDER; }
void keepSavedFile(const std::string& path) { storeFile(path.c_str()); }

void keepUpdatedFile(const std::string& path, std::size_t limit, const FileChange& change) {
    storedChanges.waiting[++storedChanges.last] = {limit, change};
    storeChange(path.c_str(), storedChanges.last);
}

// The storage's side of a change (web/storage.js), inside its transaction: it writes the bytes it
// keeps for the file into the room it asked for, then asks for the change, which leaves its bytes
// in the same room: their length, or -1 to leave the stored file as it is.
extern "C" EMSCRIPTEN_KEEPALIVE char* stapeloFileRoom(int size) {
    storedChanges.bytes.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
    return storedChanges.bytes.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int stapeloChangeFile(int number, int found) {
    const auto waiting = storedChanges.waiting.find(number);
    if (waiting == storedChanges.waiting.end()) return -1;
    FileStart now;
    now.found = found ? FileFound::Read : FileFound::Missing;
    if (found) now.bytes = storedChanges.bytes.substr(0, waiting->second.limit);
    std::optional<std::string> changed = waiting->second.change(now);
    if (!changed) return -1;
    storedChanges.bytes = std::move(*changed);
    return static_cast<int>(storedChanges.bytes.size());
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* stapeloChangedBytes() { return storedChanges.bytes.data(); }
// The storage is done with a change: made, refused or given up.
extern "C" EMSCRIPTEN_KEEPALIVE void stapeloForgetChange(int number) { storedChanges.waiting.erase(number); }

// The page waits for the browser's frames alone: a long pause's picture is shown with its frame.
void pauseBegins(int) {}

// The browser calls runFrame at each animation frame from here on; main goes no further.
void runPasses(bool (*pass)()) {
    passes.pass = pass;
    emscripten_set_main_loop(runFrame, 0, true);
}
