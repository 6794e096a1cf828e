// The keyboard as the game sees it: SDL's scancodes mapped to the set-1 scancodes the game
// tests keys by, and which presses arrive as text. Only the SDL backend and its tests include it.
#pragma once
#include <SDL.h>

#include <array>

// SDL scancodes (positions on the keyboard) to set-1 scancodes.
constexpr std::array<int, SDL_NUM_SCANCODES> makeSet1Table() {
    std::array<int, SDL_NUM_SCANCODES> t{};
    const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = 2 + i;
    t[SDL_SCANCODE_0] = 11;
    t[SDL_SCANCODE_ESCAPE] = 1;
    t[SDL_SCANCODE_MINUS] = 12;
    t[SDL_SCANCODE_EQUALS] = 13;
    t[SDL_SCANCODE_BACKSPACE] = 14;
    t[SDL_SCANCODE_TAB] = 15;
    t[SDL_SCANCODE_LEFTBRACKET] = 26;
    t[SDL_SCANCODE_RIGHTBRACKET] = 27;
    t[SDL_SCANCODE_RETURN] = 28;
    t[SDL_SCANCODE_KP_ENTER] = 28;
    t[SDL_SCANCODE_LCTRL] = 29;
    t[SDL_SCANCODE_RCTRL] = 29;
    t[SDL_SCANCODE_SEMICOLON] = 39;
    t[SDL_SCANCODE_APOSTROPHE] = 40;
    t[SDL_SCANCODE_GRAVE] = 41;
    t[SDL_SCANCODE_LSHIFT] = 42;
    t[SDL_SCANCODE_BACKSLASH] = 43;
    t[SDL_SCANCODE_NONUSHASH] = 43;
    t[SDL_SCANCODE_COMMA] = 51;
    t[SDL_SCANCODE_PERIOD] = 52;
    t[SDL_SCANCODE_SLASH] = 53;
    t[SDL_SCANCODE_KP_DIVIDE] = 53;
    t[SDL_SCANCODE_RSHIFT] = 54;
    t[SDL_SCANCODE_KP_MULTIPLY] = 55;
    t[SDL_SCANCODE_LALT] = 56;
    t[SDL_SCANCODE_RALT] = 56;
    t[SDL_SCANCODE_SPACE] = 57;
    t[SDL_SCANCODE_CAPSLOCK] = 58;
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = 59 + i;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 69;
    t[SDL_SCANCODE_SCROLLLOCK] = 70;
    t[SDL_SCANCODE_KP_7] = 71;
    t[SDL_SCANCODE_HOME] = 71;
    t[SDL_SCANCODE_KP_8] = 72;
    t[SDL_SCANCODE_UP] = 72;
    t[SDL_SCANCODE_KP_9] = 73;
    t[SDL_SCANCODE_PAGEUP] = 73;
    t[SDL_SCANCODE_KP_MINUS] = 74;
    t[SDL_SCANCODE_KP_4] = 75;
    t[SDL_SCANCODE_LEFT] = 75;
    t[SDL_SCANCODE_KP_5] = 76;
    t[SDL_SCANCODE_KP_6] = 77;
    t[SDL_SCANCODE_RIGHT] = 77;
    t[SDL_SCANCODE_KP_PLUS] = 78;
    t[SDL_SCANCODE_KP_1] = 79;
    t[SDL_SCANCODE_END] = 79;
    t[SDL_SCANCODE_KP_2] = 80;
    t[SDL_SCANCODE_DOWN] = 80;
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
