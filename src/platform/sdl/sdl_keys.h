// The keyboard as the game sees it: SDL's scancodes mapped to the set-1 scancodes the game
// tests keys by, which presses arrive as text, and the window's key events into the keyboard. Only
// the two SDL backends (the desktop's and the page's) and their tests include it.
#pragma once
#include <SDL.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/backend.h"
#include "platform/core/graphics.h"

// The main block's rows as they are printed on a US keyboard: set-1 numbers each row's keys in
// order from its first scancode on.
struct KeyRow {
    std::string_view keys;
    int firstScancode;
};
inline constexpr KeyRow KEY_ROWS[] = {
    {"1234567890-=", 2},
    {"QWERTYUIOP[]", 16},
    {"ASDFGHJKL;'`", 30},
    {"\\ZXCVBNM,./", 43},
};

// The SDL scancode of a key of those rows.
constexpr SDL_Scancode sdlScancodeOf(char key) {
    if (key >= 'A' && key <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'));
    if (key >= '1' && key <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - '1'));
    switch (key) {
    case '0': return SDL_SCANCODE_0;
    case '-': return SDL_SCANCODE_MINUS;
    case '=': return SDL_SCANCODE_EQUALS;
    case '[': return SDL_SCANCODE_LEFTBRACKET;
    case ']': return SDL_SCANCODE_RIGHTBRACKET;
    case ';': return SDL_SCANCODE_SEMICOLON;
    case '\'': return SDL_SCANCODE_APOSTROPHE;
    case '`': return SDL_SCANCODE_GRAVE;
    case '\\': return SDL_SCANCODE_BACKSLASH;
    case ',': return SDL_SCANCODE_COMMA;
    case '.': return SDL_SCANCODE_PERIOD;
    case '/': return SDL_SCANCODE_SLASH;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

// SDL scancodes (positions on the keyboard) to set-1 scancodes.
constexpr std::array<int, SDL_NUM_SCANCODES> makeSet1Table() {
    std::array<int, SDL_NUM_SCANCODES> t{};
    for (const KeyRow& row : KEY_ROWS)
        for (std::size_t i = 0; i < row.keys.size(); ++i)
            t[sdlScancodeOf(row.keys[i])] = row.firstScancode + static_cast<int>(i);
    // The keys the game reads, with their twins on the keypad.
    t[SDL_SCANCODE_ESCAPE] = KEY_ESCAPE;
    t[SDL_SCANCODE_BACKSPACE] = KEY_BACKSPACE;
    t[SDL_SCANCODE_TAB] = KEY_TAB;
    t[SDL_SCANCODE_RETURN] = KEY_ENTER;
    t[SDL_SCANCODE_KP_ENTER] = KEY_ENTER;
    t[SDL_SCANCODE_SPACE] = KEY_SPACE;
    t[SDL_SCANCODE_UP] = KEY_UP;
    t[SDL_SCANCODE_KP_8] = KEY_UP;
    t[SDL_SCANCODE_LEFT] = KEY_LEFT;
    t[SDL_SCANCODE_KP_4] = KEY_LEFT;
    t[SDL_SCANCODE_RIGHT] = KEY_RIGHT;
    t[SDL_SCANCODE_KP_6] = KEY_RIGHT;
    t[SDL_SCANCODE_DOWN] = KEY_DOWN;
    t[SDL_SCANCODE_KP_2] = KEY_DOWN;
    // The others, so that every key of a PC keyboard reads as itself.
    t[SDL_SCANCODE_LCTRL] = 29;
    t[SDL_SCANCODE_RCTRL] = 29;
    t[SDL_SCANCODE_LSHIFT] = 42;
    t[SDL_SCANCODE_NONUSHASH] = 43;
    t[SDL_SCANCODE_KP_DIVIDE] = 53;
    t[SDL_SCANCODE_RSHIFT] = 54;
    t[SDL_SCANCODE_KP_MULTIPLY] = 55;
    t[SDL_SCANCODE_LALT] = 56;
    t[SDL_SCANCODE_RALT] = 56;
    t[SDL_SCANCODE_CAPSLOCK] = 58;
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = 59 + i;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 69;
    t[SDL_SCANCODE_SCROLLLOCK] = 70;
    t[SDL_SCANCODE_KP_7] = 71;
    t[SDL_SCANCODE_HOME] = 71;
    t[SDL_SCANCODE_KP_9] = 73;
    t[SDL_SCANCODE_PAGEUP] = 73;
    t[SDL_SCANCODE_KP_MINUS] = 74;
    t[SDL_SCANCODE_KP_5] = 76;
    t[SDL_SCANCODE_KP_PLUS] = 78;
    t[SDL_SCANCODE_KP_1] = 79;
    t[SDL_SCANCODE_END] = 79;
    t[SDL_SCANCODE_KP_3] = 81;
    t[SDL_SCANCODE_PAGEDOWN] = 81;
    t[SDL_SCANCODE_KP_0] = 82;
    t[SDL_SCANCODE_INSERT] = 82;
    t[SDL_SCANCODE_KP_PERIOD] = 83;
    t[SDL_SCANCODE_DELETE] = 83;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 86;
    t[SDL_SCANCODE_F11] = 87;
    t[SDL_SCANCODE_F12] = 88;
    return t;
}
inline constexpr auto SDL_TO_SET1 = makeSet1Table();
// The rows and the game's own key names agree.
static_assert(SDL_TO_SET1[SDL_SCANCODE_P] == KEY_P && SDL_TO_SET1[SDL_SCANCODE_S] == KEY_S &&
              SDL_TO_SET1[SDL_SCANCODE_M] == KEY_M);

// Whether a key press also arrives as text input (then the text is what gets buffered).
inline bool producesText(const SDL_Keysym& key) {
    if (key.mod & (KMOD_CTRL | KMOD_GUI)) return false;
    if (key.sym >= 32 && key.sym != 127 && !(key.sym & SDLK_SCANCODE_MASK)) return true;
    switch (key.scancode) {
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: return true;
    default: break;
    }
    const bool digitPad = key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_PERIOD;
    return digitPad && (key.mod & KMOD_NUM);
}

// Alt+Enter switches fullscreen, the window's business (or the page's), never the game's.
inline bool isAltEnter(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT);
}

// A key's press or release, typed text or the close button into the keyboard; false for any other
// event.
inline bool takeKeyEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: keyboardClose(); return true;
    case SDL_KEYDOWN:
        keyboardPress(SDL_TO_SET1[event.key.keysym.scancode], producesText(event.key.keysym), event.key.repeat != 0);
        return true;
    case SDL_KEYUP: keyboardRelease(SDL_TO_SET1[event.key.keysym.scancode]); return true;
    case SDL_TEXTINPUT: keyboardText(utf8ToWindows1252(event.text.text)); return true;
    default: return false;
    }
}
