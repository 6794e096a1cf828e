// What the shared platform code and the two backends tell each other; nothing outside
// src/platform includes this.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/picture.h"

// Images outside the live-image count (the Screen itself).
Image* allocateImage(int width, int height, Colour fill);
void freeImage(Image* image);

// Called by every primitive that drew on the Screen with the part it changed; the backend decides
// when to show it.
void screenDrawn(const PixelRect& area);
// Called by createImage (+1) and destroyImage (-1): the headless backend counts live images.
void imageCountChanged(int delta);
// Writes bytes to an open file, returning how many were written; the headless backend can play
// a disk that fills up.
std::size_t writeToDisk(std::FILE* file, const void* bytes, std::size_t size);
// Reads up to `size` bytes of an open file: how many, or nothing when reading failed (errno says
// why; the file's end is no failure). The headless backend can play a disk whose reads fail.
std::optional<std::size_t> readFromDisk(std::FILE* file, void* bytes, std::size_t size);

// The keyboard state and press buffer (keyboard.cpp), fed by a backend's events. Events are queued
// as they arrive and take effect as one batch at the next key query after a pause.
void keyboardReset();
// A press of a set-1 scancode; `repeat` marks the system's auto-repeat of a held key. Keys that
// produce text are buffered by keyboardText instead.
void keyboardPress(int scancode, bool producesText, bool repeat = false);
void keyboardRelease(int scancode);
void keyboardText(std::string_view windows1252);
void keyboardClose();
// A press of Start; a picker step from a pad or the page, pressed or let go (kept only during a
// name entry; Next and Previous repeat while held).
void keyboardStart();
void keyboardPickerStep(PickerStep step, bool down = true);
// Called by beginTextEntry and endTextEntry of both backends.
void keyboardTextEntry(bool on);
// Every sleepFor ends with this: the next key query takes a new batch; a long pause takes what
// arrived during it at once.
void keyboardPaused(int milliseconds);
// Nothing held, tapped, kept or arrived and not yet taken, no picker step waiting: a pass that reads
// the keys' state now reads what it would read later, unless an input comes.
bool keyboardIdle();
inline constexpr int LONG_PAUSE_MS = 10;
// Defined by each backend: moves the window's (or the script's) events that have arrived into the
// keyboard's queue.
void pumpKeyEvents();

// The folder the running program lies in, from the system (/proc/self/exe, GetModuleFileName);
// empty where it cannot be known (files.cpp).
std::string executableFolder();
// The folder beside the program where a build that is not installed looks for its sound files
// after the working directory. Defined by each backend: the game's own folder; none for the
// headless one unless a test sets it, so tests and tools see only their working folder.
std::string programFolder();

// The page's backend alone: hands a change that updateFile made to the game's file in memory to the
// browser's storage, which makes it again on the file it keeps and gives the result to the page's
// other tabs (web/storage.js).
void keepUpdatedFile(const std::string& path, std::size_t limit, const FileChange& change);

// UTF-8 to Windows-1252; characters outside that set are dropped.
std::string utf8ToWindows1252(std::string_view utf8);
// One character to Windows-1252; "" when the set has no such character.
std::string windows1252Of(char32_t c);
