// Gamepads and the page's controls (web/touch.js) as the game's keys and the name picker's steps,
// for both SDL backends: the SDL events of pads and of the page, into the keyboard.
#pragma once
#include <SDL.h>

// Takes a pad's or the page's event; false for any other event.
bool takeControlEvent(const SDL_Event& event);
// Whether a pad is open: its state is then read by the backend, which SDL would otherwise poll.
bool padsOpen();
// The page's controls arrive as SDL events of a type of their own, in order with the rest; until
// it is registered, pushing them does nothing.
void registerPageEvents();
// A control of the page, by its number in web/touch.js, pressed or let go.
void pushPageControl(int control, bool down);
// A character from the page's text field, as a soft keyboard types it: text without a key.
void pushPageText(int codePoint);
