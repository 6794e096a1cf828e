// Controls of the headless backend for tests and tools: a virtual clock that only the game's pauses
// advance, keys scripted at virtual times, a chosen desktop, and PNG snapshots.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/graphics.h"
#include "platform/core/picture.h"

// Back to the start: clock 0, no keys, no Screen, the given desktop, both presentations working.
void headlessReset(Desktop desktop = {1024, 768, 32});
// Which presentations openScreen fails to open.
void headlessFailPresentation(bool windowedFails, bool fullscreenFails);
// The folder beside the program where sound files are looked for after the working directory;
// none after headlessReset.
void headlessProgramFolder(const std::string& folder);

// Scripted input at virtual times in seconds. Like a real window's events, they arrive at their
// time and are taken in batches: at the first key query after a pause, and at a long pause's end.
void headlessPressKey(double at, int scancode);
void headlessReleaseKey(double at, int scancode);
// Text alone, as an input method delivers it.
void headlessTypeText(double at, std::string_view windows1252);
// A key that types: its press with the text it produces, and its release `heldSeconds` later.
void headlessTypeKey(double at, int scancode, std::string_view windows1252, double heldSeconds = 0.05);
void headlessClickClose(double at);
// A press of a gamepad's Start, and a picker control (a pad's or the page's) held for so long.
void headlessPressStart(double at);
void headlessPickerStep(double at, PickerStep step, double heldSeconds = 0.05);
// The system's auto-repeat of held keys: the first repeat `delaySeconds` after the press, then one
// every `intervalSeconds`; a delay of 0 switches it off. After headlessReset: 0.66 s and 0.04 s.
void headlessKeyRepeat(double delaySeconds, double intervalSeconds);

// Images created and not yet destroyed, to prove that every screen releases what it made.
int liveImageCount();
// A disk that is full after so many bytes of each file the game writes; SIZE_MAX for no limit, as
// after headlessReset.
void headlessDiskRoom(std::size_t bytes);
// A disk whose reads all fail with an I/O error while `fail` holds (off after headlessReset):
// files open, but nothing can be read from them.
void headlessFailReads(bool fail);

// Whether the files the game replaced are kept yet, as a browser's storage may take its time to say
// (userFilesSettled); true after headlessReset.
void headlessUserFilesSettled(bool settled);

// What the backend did.
bool headlessFullscreen();
bool headlessTextEntry();           // between beginTextEntry and endTextEntry
std::string headlessWindowTitle();  // the title the window was opened with
int headlessFramesShown();
// The part of the Screen the last frame shown had changed: all a window would have to send.
PixelRect headlessLastFrameArea();
// The picture a window shows that was sent only those parts, frame by frame, from the first call
// on (it starts as the Screen is then). Equal to the Screen once a frame is shown, unless some
// drawing did not say what it changed.
const Image* headlessWindow();
// Called at the start of every pause, once what was drawn is shown: tests look at the Screen.
void headlessOnPause(std::function<void(int milliseconds)> observer);

// The browser's pacing (platform/core/pacer.h) on a scripted real clock, from now on: the display's
// frames come every `frameSeconds` of real time, counted from real time 0, and each pass (from one
// pause to the next) takes `passSeconds`. Real time and game time start at timerSeconds(); game
// time then moves only by pauses and skips, and the scripted keys arrive by real time. After each
// pass of runPasses the page waits for a frame, when game time is ahead, and shows its picture.
void headlessPaceByFrames(double frameSeconds, double passSeconds = 0);
// The desktop's pacing (platform/core/pacer.h) on a scripted real clock, from now on: as
// headlessPaceByFrames, but the process waits until the next refresh or the next scripted input,
// whichever comes first, and an input acts once game time has reached its time. The picture is
// shown, when it changed, as the process waits, and as a long pause begins.
void headlessPaceByInput(double refreshSeconds, double passSeconds = 0);
// No frames from `fromSeconds` to `toSeconds` of real time, as for a tab in the background; paced
// by input, no wake then either, as for a suspended machine.
void headlessHideFrames(double fromSeconds, double toSeconds);
double headlessRealSeconds();
// The frames the page waited for, resuming or not; paced by input, the process's waits.
int headlessFramesWaited();

bool savePng(const Image* image, const std::string& path);
// The same with transparency: pixels of the mask colour become fully transparent.
bool saveTransparentPng(const Image* image, const std::string& path);
