// Key state by set-1 scancode and the buffer of the last 15 presses, shared by both backends,
// so the headless tests exercise the same latching and buffering as the real window.
#include <array>
#include <deque>

#include "platform/backend.h"

namespace {

constexpr size_t KEPT_PRESSES = 15;

std::array<bool, 128> held{};
std::array<bool, 128> latched{};  // pressed since the last isKeyDown, so quick taps are not lost
std::deque<std::string> presses;

void buffer(std::string press) {
    if (presses.size() == KEPT_PRESSES) presses.pop_front();
    presses.push_back(std::move(press));
}

bool valid(int scancode) { return scancode >= 0 && scancode < 128; }

// Windows-1252 bytes 0x80..0x9F; 0 marks the five codes the set leaves unassigned.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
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

void keyboardReset() {
    held.fill(false);
    latched.fill(false);
    presses.clear();
}

void keyboardPress(int scancode, bool producesText) {
    if (!valid(scancode)) return;
    held[scancode] = true;
    latched[scancode] = true;
    switch (scancode) {
    case KEY_ENTER: buffer("\r"); return;
    case KEY_BACKSPACE: buffer("\b"); return;
    case KEY_TAB: buffer("\t"); return;
    case KEY_ESCAPE: buffer("\x1B"); return;
    default: break;
    }
    if (!producesText) buffer(std::string{'\xFF', static_cast<char>(scancode)});
}

void keyboardRelease(int scancode) {
    if (valid(scancode)) held[scancode] = false;
}

void keyboardText(std::string_view windows1252) {
    for (const char c : windows1252) buffer(std::string(1, c));
}

void keyboardClose() { buffer("\xFFk"); }

bool keyboardIsDown(int scancode) {
    if (!valid(scancode)) return false;
    const bool down = held[scancode] || latched[scancode];
    latched[scancode] = false;
    return down;
}

std::string keyboardRead() {
    if (presses.empty()) return {};
    std::string press = std::move(presses.front());
    presses.pop_front();
    return press;
}

bool keyboardHasPress() { return !presses.empty(); }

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
