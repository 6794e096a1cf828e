// The headless backend: the Screen lives in memory only, time is virtual and advances only by the
// game's pauses, and keys come from a script, so whole games replay exactly and in milliseconds.
// Paced, it runs the page's or the desktop's waits (platform/core/pacer.h) on a scripted real clock.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core/pacer.h"
#include "platform/headless/headless.h"

namespace {

enum class KeyEventKind { Press, Release, Text, Close, Start, Picker, PickerRelease };

struct KeyEvent {
    long long at;  // microseconds of virtual time
    KeyEventKind kind;
    int scancode;      // for Picker: the step
    std::string text;  // for Text, and for a Press that types it
};

// A scripted key held down, repeating like a real keyboard until its release.
struct HeldKey {
    int scancode;
    std::string text;
    long long nextRepeat;
};

struct HeadlessState {
    Desktop desktop{1024, 768, 32};
    bool windowedFails = false;
    bool fullscreenFails = false;
    bool fullscreen = false;
    std::string failure;  // why openScreen failed
    std::string programFolder;
    std::string title;
    std::string windowTitle;
    PlatformImage screen;
    PlatformImage window;  // what a window shows: only the parts frames sent, when asked for
    bool locked = false;
    bool dirty = false;
    PixelRect drawn;      // changed since the last frame
    double drawnAt = -1;  // the game time of the latest drawing since the last frame
    PixelRect lastFrame;  // what the last frame sent
    int framesShown = 0;
    std::vector<KeyEvent> events;  // sorted by time, stable
    std::vector<HeldKey> heldKeys;
    long long repeatDelay = 660'000;  // the X server's default typematic delay and rate
    long long repeatInterval = 40'000;
    std::size_t diskRoom = SIZE_MAX;
    bool textEntry = false;
    bool readsFail = false;
    std::function<void(int)> onPause;
    // The browser's pacing by frames, or the desktop's by refreshes and input, on a scripted real
    // clock (headlessPaceByFrames, headlessPaceByInput).
    enum class Pacing { None, ByFrames, ByInput } pacing = Pacing::None;
    double real = 0;  // seconds
    double frameInterval = 0;
    double passSeconds = 0;
    std::vector<std::pair<double, double>> hidden;  // no frames from first to second
    int framesWaited = 0;
    bool userFilesSettled = true;
    // Paced by input: the time of an input that acted and whose picture is not yet shown.
    double answered = -1;
};

HeadlessState state;
int liveImages = 0;  // outlives a reset, like the images themselves

long long toMicros(double seconds) { return static_cast<long long>(seconds * 1e6 + (seconds < 0 ? -0.5 : 0.5)); }

void schedule(KeyEvent event) {
    const auto at = std::upper_bound(state.events.begin(), state.events.end(), event.at,
                                     [](long long t, const KeyEvent& e) { return t < e.at; });
    state.events.insert(at, std::move(event));
}

void deliver(const KeyEvent& e) {
    switch (e.kind) {
    case KeyEventKind::Press:
        keyboardPress(e.scancode, !e.text.empty());
        keyboardText(e.text);
        std::erase_if(state.heldKeys, [&](const HeldKey& k) { return k.scancode == e.scancode; });
        if (state.repeatDelay > 0) state.heldKeys.push_back({e.scancode, e.text, e.at + state.repeatDelay});
        break;
    case KeyEventKind::Release:
        keyboardRelease(e.scancode);
        std::erase_if(state.heldKeys, [&](const HeldKey& k) { return k.scancode == e.scancode; });
        break;
    case KeyEventKind::Text: keyboardText(e.text); break;
    case KeyEventKind::Close: keyboardClose(); break;
    case KeyEventKind::Start: keyboardStart(); break;
    case KeyEventKind::Picker: keyboardPickerStep(static_cast<PickerStep>(e.scancode)); break;
    case KeyEventKind::PickerRelease: keyboardPickerStep(static_cast<PickerStep>(e.scancode), false); break;
    }
}

// The earliest auto-repeat due at or before `until`, if any.
HeldKey* nextRepeat(long long until) {
    HeldKey* first = nullptr;
    for (HeldKey& k : state.heldKeys)
        if (k.nextRepeat <= until && (!first || k.nextRepeat < first->nextRepeat)) first = &k;
    return first;
}

void show() {
    if (!state.dirty || state.locked) return;
    state.dirty = false;
    state.answered = -1;
    state.lastFrame = state.drawn;
    state.drawn = {};
    state.drawnAt = -1;
    ++state.framesShown;
    const PixelRect& area = state.lastFrame;
    if (!state.window || area.empty()) return;
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(state.screen->width);
        std::copy(state.screen->pixels + row + area.left, state.screen->pixels + row + area.right + 1,
                  state.window->pixels + row + area.left);
    }
}

bool frameHidden(double at) {
    return std::any_of(state.hidden.begin(), state.hidden.end(),
                       [&](const auto& span) { return at >= span.first && at < span.second; });
}

// The page's wait after a pass: the picture of the frame's passes is shown, then frames come one by
// one until one lets the game go on.
void waitForFrame() {
    show();
    for (;;) {
        auto frame = static_cast<long long>(state.real / state.frameInterval);
        while (static_cast<double>(frame) * state.frameInterval <= state.real ||
               frameHidden(static_cast<double>(frame) * state.frameInterval))
            ++frame;
        state.real = static_cast<double>(frame) * state.frameInterval;
        ++state.framesWaited;
        if (wakeResumes(thePacer(), state.real)) return;
    }
}

// What the desktop would know of its input now: a scripted event or a repeat that has arrived by
// real time and waits for game time to act, and an input that acted whose picture is not shown.
InputNow inputNow() {
    const long long real = toMicros(state.real);
    const bool arrived = (!state.events.empty() && state.events.front().at <= real) ||
                         std::any_of(state.heldKeys.begin(), state.heldKeys.end(),
                                     [&](const HeldKey& k) { return k.nextRepeat <= real; });
    return {arrived, state.answered};
}

// The desktop's wait after a pass: the picture is shown if it changed, once its time has come (a
// long pause's was shown as it began), and it waits until the deadline or the next input,
// whichever comes first, until a wake lets the game go on.
void waitForInput() {
    Pacer& pacer = thePacer();
    for (;;) {
        const InputNow input = inputNow();
        const double showAt = showDeadline(state.drawnAt, input, state.real, state.frameInterval);
        if (!pacer.longPause && showAt <= state.real) show();
        const double lead = answerLead(input, state.real, state.frameInterval);
        const double deadline = waitDeadline(pacer, input, state.real, state.frameInterval);
        double wake = deadline;
        if (state.dirty && !pacer.longPause) wake = std::min(wake, std::max(showAt, state.real));
        const long long real = toMicros(state.real);
        long long next = LLONG_MAX;  // the next input to arrive
        for (const KeyEvent& e : state.events)
            if (e.at > real) {
                next = e.at;
                break;
            }
        for (const HeldKey& k : state.heldKeys)
            if (k.nextRepeat > real) next = std::min(next, k.nextRepeat);
        if (next != LLONG_MAX) wake = std::min(wake, static_cast<double>(next) / 1e6);
        for (const auto& [from, to] : state.hidden)
            if (wake >= from && wake < to) wake = to;  // a suspended machine wakes late
        state.real = std::max(state.real, wake);
        ++state.framesWaited;
        if (wakeResumes(pacer, state.real + lead, deadline)) return;
    }
}

// The time by which scripted events have arrived: real time when paced by frames, as in a browser;
// paced by input, what has arrived by real time acts once game time reaches it; unpaced, game time.
long long arrivedBy() {
    const double clock = thePacer().clock;
    switch (state.pacing) {
    case HeadlessState::Pacing::ByInput: return toMicros(std::min(state.real, clock));
    case HeadlessState::Pacing::ByFrames: return toMicros(state.real);
    case HeadlessState::Pacing::None: break;
    }
    return toMicros(clock);
}

void freeScreen() {
    state.screen.reset();
    state.window.reset();
}

}  // namespace

void headlessReset(Desktop desktop) {
    freeScreen();
    state = HeadlessState{};
    state.desktop = desktop;
    startPacer(0, false);
    keyboardReset();
}

void headlessFailPresentation(bool windowedFails, bool fullscreenFails) {
    state.windowedFails = windowedFails;
    state.fullscreenFails = fullscreenFails;
}

void headlessProgramFolder(const std::string& folder) { state.programFolder = folder; }
std::string programFolder() { return state.programFolder; }
// Tests and tools keep their files in their working folder.
std::string userFolder() { return {}; }
void keepSavedFile(const std::string&) {}
void keepUpdatedFile(const std::string&, std::size_t, const FileChange&) {}

void headlessPressKey(double at, int scancode) { schedule({toMicros(at), KeyEventKind::Press, scancode, {}}); }
void headlessReleaseKey(double at, int scancode) { schedule({toMicros(at), KeyEventKind::Release, scancode, {}}); }
void headlessTypeText(double at, std::string_view text) {
    schedule({toMicros(at), KeyEventKind::Text, 0, std::string(text)});
}
void headlessClickClose(double at) { schedule({toMicros(at), KeyEventKind::Close, 0, {}}); }
void headlessTypeKey(double at, int scancode, std::string_view windows1252, double heldSeconds) {
    schedule({toMicros(at), KeyEventKind::Press, scancode, std::string(windows1252)});
    schedule({toMicros(at + heldSeconds), KeyEventKind::Release, scancode, {}});
}
void headlessPressStart(double at) { schedule({toMicros(at), KeyEventKind::Start, 0, {}}); }
void headlessPickerStep(double at, PickerStep step, double heldSeconds) {
    schedule({toMicros(at), KeyEventKind::Picker, static_cast<int>(step), {}});
    schedule({toMicros(at + heldSeconds), KeyEventKind::PickerRelease, static_cast<int>(step), {}});
}
void headlessKeyRepeat(double delaySeconds, double intervalSeconds) {
    state.repeatDelay = toMicros(delaySeconds);
    state.repeatInterval = std::max(toMicros(intervalSeconds), 1LL);
}

void beginTextEntry() {
    state.textEntry = true;
    keyboardTextEntry(true);
}
void endTextEntry() {
    state.textEntry = false;
    keyboardTextEntry(false);
}
bool headlessTextEntry() { return state.textEntry; }

bool headlessFullscreen() { return state.fullscreen; }
PixelRect headlessLastFrameArea() { return state.lastFrame; }
const Image* headlessWindow() {
    // Made on first asking, as the Screen is then: from there on every frame sends its part.
    if (!state.window && state.screen) {
        state.window = allocateImage(state.screen->width, state.screen->height, BLACK);
        std::copy(state.screen->pixels,
                  state.screen->pixels + static_cast<std::size_t>(state.screen->width) * state.screen->height,
                  state.window->pixels);
    }
    return state.window.get();
}
std::string headlessWindowTitle() { return state.windowTitle; }
int headlessFramesShown() { return state.framesShown; }
void headlessOnPause(std::function<void(int)> observer) { state.onPause = std::move(observer); }

void headlessPaceByFrames(double frameSeconds, double passSeconds) {
    state.pacing = HeadlessState::Pacing::ByFrames;
    state.real = timerSeconds();
    startPacer(state.real, true);
    state.frameInterval = frameSeconds;
    state.passSeconds = passSeconds;
    state.framesWaited = 0;
}
void headlessPaceByInput(double refreshSeconds, double passSeconds) {
    headlessPaceByFrames(refreshSeconds, passSeconds);
    state.pacing = HeadlessState::Pacing::ByInput;
}
void headlessHideFrames(double fromSeconds, double toSeconds) { state.hidden.emplace_back(fromSeconds, toSeconds); }
double headlessRealSeconds() { return state.real; }
int headlessFramesWaited() { return state.framesWaited; }

void initGraphics() {}
Desktop queryDesktop() { return state.desktop; }
void setWindowTitle(std::string_view title) {
    state.title = title;
    if (state.screen) state.windowTitle = state.title;
}

void openScreen(int width, int height, bool fullscreen) {
    // Like the real window: when the chosen presentation fails, the other one is tried.
    const bool chosenFails = fullscreen ? state.fullscreenFails : state.windowedFails;
    const bool otherFails = fullscreen ? state.windowedFails : state.fullscreenFails;
    if (chosenFails && otherFails) {
        state.failure = "neither a window nor fullscreen could be opened (video driver: headless)";
        return;
    }
    state.fullscreen = chosenFails ? !fullscreen : fullscreen;
    freeScreen();
    state.screen = allocateImage(width, height, BLACK);
    state.windowTitle = state.title;
}

bool screenReady() { return state.screen != nullptr; }
Image* Screen() { return state.screen.get(); }
void closeScreen() { freeScreen(); }
std::string displayFailure() { return state.failure; }

void lockScreen() { state.locked = true; }
void unlockScreen() {
    state.locked = false;
    state.dirty = true;
    state.drawnAt = std::max(state.drawnAt, timerSeconds());
    if (state.pacing == HeadlessState::Pacing::None) show();  // paced: as the page or the process waits
}

void screenDrawn(const PixelRect& area) {
    state.dirty = true;
    state.drawn = unite(state.drawn, area);
    state.drawnAt = std::max(state.drawnAt, timerSeconds());
}

void imageCountChanged(int delta) { liveImages += delta; }
void headlessUserFilesSettled(bool settled) { state.userFilesSettled = settled; }
bool userFilesSettled() { return state.userFilesSettled; }
int liveImageCount() { return liveImages; }

void headlessDiskRoom(std::size_t bytes) { state.diskRoom = bytes; }
std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size) {
    if (size > state.diskRoom) errno = ENOSPC;  // what a full disk says
    return std::fwrite(bytes, 1, std::min(size, state.diskRoom), file);
}

void headlessFailReads(bool fail) { state.readsFail = fail; }
std::optional<std::size_t> readFromDisk(std::FILE* file, void* bytes, std::size_t size) {
    if (state.readsFail) {
        errno = EIO;
        return std::nullopt;
    }
    const std::size_t count = std::fread(bytes, 1, size, file);
    if (std::ferror(file)) return std::nullopt;
    return count;
}

// Everything that has happened by now, in time order, the system's repeats among the scripted events.
void pumpKeyEvents() {
    size_t done = 0;
    for (;;) {
        const long long by = arrivedBy();
        const bool scripted = done < state.events.size() && state.events[done].at <= by;
        HeldKey* repeat = nextRepeat(scripted ? state.events[done].at - 1 : by);
        if (repeat) {
            keyboardPress(repeat->scancode, !repeat->text.empty(), true);
            keyboardText(repeat->text);
            if (state.pacing == HeadlessState::Pacing::ByInput)
                state.answered = static_cast<double>(repeat->nextRepeat) / 1e6;
            repeat->nextRepeat += state.repeatInterval;
        } else if (scripted) {
            if (state.pacing == HeadlessState::Pacing::ByInput)
                state.answered = static_cast<double>(state.events[done].at) / 1e6;
            deliver(state.events[done++]);
        } else {
            break;
        }
    }
    state.events.erase(state.events.begin(), state.events.begin() + static_cast<long>(done));
}

void pauseBegins(int milliseconds) {
    switch (state.pacing) {
    case HeadlessState::Pacing::None: show(); break;
    case HeadlessState::Pacing::ByInput:
        if (milliseconds >= LONG_PAUSE_MS) show();
        break;
    case HeadlessState::Pacing::ByFrames: break;
    }
    if (state.onPause) state.onPause(milliseconds);
    state.real += state.passSeconds;  // the pass, up to this pause
}

// Unpaced the passes run back to back on game time alone; paced, each is followed by the page's or
// the desktop's wait, when game time is ahead of real time.
void runPasses(bool (*pass)()) {
    for (;;) {
        const bool goOn = pass();
        Pacer& pacer = thePacer();
        switch (state.pacing) {
        case HeadlessState::Pacing::ByFrames:
            if (passesWait(pacer, state.real)) waitForFrame();
            break;
        case HeadlessState::Pacing::ByInput:
            if (passesWait(pacer, state.real + answerLead(inputNow(), state.real, state.frameInterval))) waitForInput();
            break;
        case HeadlessState::Pacing::None: break;
        }
        passWaited(pacer);
        if (!goOn) return;
    }
}
