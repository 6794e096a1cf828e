// Controls of the headless backend for tests and tools: a virtual clock that only sleepFor
// advances, keys scripted at virtual times, a chosen desktop, and PNG snapshots.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/graphics.h"

// Back to the start: clock 0, no keys, no Screen, the given desktop, both presentations working.
void headlessReset(Desktop desktop = {1024, 768, 32});
// Which presentations openScreen fails to open.
void headlessFailPresentation(bool windowedFails, bool fullscreenFails);

// Scripted input at virtual times in seconds; events at or before the current time apply.
void headlessPressKey(double at, int scancode);
void headlessReleaseKey(double at, int scancode);
void headlessTypeText(double at, std::string_view windows1252);
void headlessClickClose(double at);

// What the backend did.
bool headlessFullscreen();
std::string headlessWindowTitle();  // the title the window was opened with
int headlessFramesShown();
// Called at the start of every sleepFor, once what was drawn is shown: tests look at the Screen.
void headlessOnPause(std::function<void(int milliseconds)> observer);

bool savePng(const Image* image, const std::string& path);
