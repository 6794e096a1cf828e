// What the shared platform code and the two backends tell each other; nothing outside
// src/platform includes this.
#pragma once
#include <string>
#include <string_view>

#include "platform/graphics.h"

// Images outside the live-image count (the Screen itself).
Image* allocateImage(int width, int height, Colour fill);
void freeImage(Image* image);

// Called by every primitive that drew on the Screen; the backend decides when to show it.
void screenDrawn();

// The keyboard state and press buffer, fed by a backend's events.
void keyboardReset();
// A press of a set-1 scancode; keys that produce text are buffered by keyboardText instead.
void keyboardPress(int scancode, bool producesText);
void keyboardRelease(int scancode);
void keyboardText(std::string_view windows1252);
void keyboardClose();
bool keyboardIsDown(int scancode);
std::string keyboardRead();
bool keyboardHasPress();

// UTF-8 to Windows-1252; characters outside that set are dropped.
std::string utf8ToWindows1252(std::string_view utf8);
