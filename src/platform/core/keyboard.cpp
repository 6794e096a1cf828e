// Key state by set-1 scancode and the buffer of the last 15 presses, shared by both backends, so
// the headless tests see the same batches, taps and repeats as the real window.
//
// A backend queues the window's key events as they arrive; they change what the game sees only
// when a batch is taken: at the first key query after a pause, and at the end of a long pause.
// So every key query of one pass sees the same keys, a tap shorter than a pass is seen for that
// one pass and never later, and nothing pressed on one screen is left over for the next.
// Beside the keys: the kept Start of a pad or the page, and the name entry's picker steps.
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr size_t KEPT_PRESSES = 15;

enum class EventKind { Press, Repeat, Release, Text, Close, Start, Picker, PickerRelease };

struct KeyEvent {
    EventKind kind;
    int scancode = 0;  // for Picker: the step
    bool producesText = false;
    std::string text;
};

// A stepping control of the picker held steps again, as a held key types again: after the delay,
// then at the interval, and only once the step before has been taken, so none pile up.
constexpr double STEP_REPEAT_DELAY = 0.4, STEP_REPEAT_INTERVAL = 0.12;

struct Stepper {
    int holders = 0;  // controls holding it: pads' and the page's
    double nextRepeat = 0;
};

// What a kept Start reads as.
constexpr int START_KEYS[] = {KEY_SPACE, KEY_P, KEY_ENTER};

struct Keyboard {
    std::array<bool, 128> held{};
    std::array<bool, 128> tapped{};  // pressed and released within the last batch taken
    std::vector<KeyEvent> queued;    // arrived, not yet taken
    std::deque<std::string> presses;
    bool batchDue = true;
    bool startKept = false;
    bool textEntry = false;
    std::deque<PickerStep> steps;
    std::array<Stepper, 2> steppers{};  // Next, Previous
};

Keyboard keyboard;

void buffer(std::string press) {
    if (keyboard.presses.size() == KEPT_PRESSES) keyboard.presses.pop_front();
    keyboard.presses.push_back(std::move(press));
}

bool valid(int scancode) { return scancode >= 0 && scancode < 128; }

// What a press puts into the buffer; keys that type a character arrive as text instead.
void bufferPress(int scancode, bool producesText) {
    switch (scancode) {
    case KEY_ENTER: buffer("\r"); return;
    case KEY_BACKSPACE: buffer("\b"); return;
    case KEY_TAB: buffer("\t"); return;
    case KEY_ESCAPE: buffer("\x1B"); return;
    default: break;
    }
    if (!producesText) buffer(std::string{'\xFF', static_cast<char>(scancode)});
}

Stepper* stepper(PickerStep step) {
    if (step == PickerStep::Next) return &keyboard.steppers[0];
    if (step == PickerStep::Previous) return &keyboard.steppers[1];
    return nullptr;
}

void keepStep(PickerStep step) {
    if (keyboard.steps.size() == KEPT_PRESSES) keyboard.steps.pop_front();
    keyboard.steps.push_back(step);
}

void repeatSteps() {
    if (!keyboard.textEntry) return;
    const double now = timerSeconds();
    for (const PickerStep step : {PickerStep::Next, PickerStep::Previous}) {
        Stepper& s = *stepper(step);
        if (s.holders == 0 || now < s.nextRepeat || !keyboard.steps.empty()) continue;
        keepStep(step);
        s.nextRepeat = now + STEP_REPEAT_INTERVAL;
    }
}

void takeBatch() {
    pumpKeyEvents();
    std::array<bool, 128> pressedNow{};
    keyboard.tapped.fill(false);
    for (KeyEvent& e : keyboard.queued) {
        switch (e.kind) {
        case EventKind::Press:
            keyboard.held[e.scancode] = true;
            pressedNow[e.scancode] = true;
            bufferPress(e.scancode, e.producesText);
            break;
        case EventKind::Repeat:  // the system's repeat types again but is no new press of the key
            bufferPress(e.scancode, e.producesText);
            break;
        case EventKind::Release:
            if (pressedNow[e.scancode]) keyboard.tapped[e.scancode] = true;
            keyboard.held[e.scancode] = false;
            break;
        case EventKind::Text:
            for (const char c : e.text) buffer(std::string(1, c));
            break;
        case EventKind::Close: buffer("\xFFk"); break;
        case EventKind::Start: keyboard.startKept = true; break;
        case EventKind::Picker:
            if (!keyboard.textEntry) break;  // outside a name entry a step means nothing
            keepStep(static_cast<PickerStep>(e.scancode));
            if (Stepper* s = stepper(static_cast<PickerStep>(e.scancode))) {
                ++s->holders;
                s->nextRepeat = timerSeconds() + STEP_REPEAT_DELAY;
            }
            break;
        case EventKind::PickerRelease:
            if (Stepper* s = stepper(static_cast<PickerStep>(e.scancode)); s && s->holders > 0) --s->holders;
            break;
        }
    }
    keyboard.queued.clear();
    keyboard.batchDue = false;
    repeatSteps();
}

void takeBatchIfDue() {
    if (keyboard.batchDue) takeBatch();
}

// Forgets events of a kind that have arrived but were not yet taken, so that they never act later.
void dropArrived(EventKind kind) {
    pumpKeyEvents();
    std::erase_if(keyboard.queued, [&](const KeyEvent& e) { return e.kind == kind; });
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five codes the set leaves unassigned.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int toWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

void keyboardReset() { keyboard = Keyboard{}; }

void keyboardPress(int scancode, bool producesText, bool repeat) {
    if (!valid(scancode)) return;
    keyboard.queued.push_back({repeat ? EventKind::Repeat : EventKind::Press, scancode, producesText, {}});
}

void keyboardRelease(int scancode) {
    if (valid(scancode)) keyboard.queued.push_back({EventKind::Release, scancode, false, {}});
}

void keyboardText(std::string_view windows1252) {
    if (!windows1252.empty()) keyboard.queued.push_back({EventKind::Text, 0, false, std::string(windows1252)});
}

void keyboardClose() { keyboard.queued.push_back({EventKind::Close, 0, false, {}}); }

void keyboardStart() { keyboard.queued.push_back({EventKind::Start, 0, false, {}}); }

void keyboardPickerStep(PickerStep step, bool down) {
    if (step == PickerStep::None) return;
    keyboard.queued.push_back({down ? EventKind::Picker : EventKind::PickerRelease, static_cast<int>(step), false, {}});
}

void keyboardTextEntry(bool on) {
    dropArrived(EventKind::Picker);
    keyboard.steps.clear();
    keyboard.steppers = {};
    keyboard.textEntry = on;
    dropStart();
}

void dropStart() {
    dropArrived(EventKind::Start);
    keyboard.startKept = false;
}

PickerStep readPickerStep() {
    takeBatchIfDue();
    if (keyboard.steps.empty()) return PickerStep::None;
    const PickerStep step = keyboard.steps.front();
    keyboard.steps.pop_front();
    return step;
}

void keyboardPaused() { keyboard.batchDue = true; }

void keyboardPauseEnded() {
    // What arrived during a long pause (a row's flash, the wait before the name entry) is taken
    // with it: a key still held is seen afterwards, a tap made while the game was busy is not.
    takeBatch();
    keyboard.batchDue = true;
}

bool keyboardIdle() {
    const auto held = [](const std::array<bool, 128>& keys) {
        return std::find(keys.begin(), keys.end(), true) != keys.end();
    };
    const bool stepping =
        std::any_of(keyboard.steppers.begin(), keyboard.steppers.end(), [](const Stepper& s) { return s.holders > 0; });
    return !held(keyboard.held) && !held(keyboard.tapped) && !keyboard.startKept && keyboard.queued.empty() &&
           keyboard.steps.empty() && !stepping;
}

bool isKeyDown(int scancode) {
    if (!valid(scancode)) return false;
    takeBatchIfDue();
    if (keyboard.startKept && std::find(std::begin(START_KEYS), std::end(START_KEYS), scancode) != std::end(START_KEYS))
        return true;
    return keyboard.held[scancode] || keyboard.tapped[scancode];
}

std::string readKey() {
    takeBatchIfDue();
    if (keyboard.presses.empty()) return {};
    std::string press = std::move(keyboard.presses.front());
    keyboard.presses.pop_front();
    return press;
}

std::string windows1252Of(char32_t c) {
    const int code = toWindows1252(c);
    return code > 0 ? std::string(1, static_cast<char>(code)) : std::string();
}

std::string utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            ++i;  // a stray byte: skip it
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const int code = toWindows1252(c);
        if (code >= 0) out.push_back(static_cast<char>(code));
    }
    return out;
}
